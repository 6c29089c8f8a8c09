#include "data/PhoneCursor.h"

namespace dirdesk {

void moveToTypedPhone(RowQuery& rows, const QString& typedPhone)
{
    const QString phone = QStringLiteral("phone");
    // The number is compared as the search compared it, ё as е when the search takes them as one letter.
    const bool sameYo = rows.statement().query.yo == YoLetters::Same;
    const QString wanted = sameYo ? yoAsYe(typedPhone) : typedPhone;
    rows.first();
    while (!rows.atEnd()) {
        const QVariant value = rows.fieldValue(phone);
        if (!value.isNull() && (sameYo ? yoAsYe(value.toString()) : value.toString()) == wanted)
            return;
        rows.next();
    }
}

} // namespace dirdesk
