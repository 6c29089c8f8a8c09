/*
 * Scans the rows linearly and reports the result only through the cursor's position.
 */
#include "data/PhoneCursor.h"

namespace dirdesk {

void moveToTypedPhone(RowQuery& rows, const QString& typedPhone)
{
    const QString phone = QStringLiteral("phone");
    rows.first();
    while (!rows.atEnd()) {
        const QVariant value = rows.fieldValue(phone);
        // A null phone converts to empty text, which would otherwise match an empty typedPhone.
        if (!value.isNull() && value.toString() == typedPhone)
            return;
        rows.next();
    }
}

} // namespace dirdesk
