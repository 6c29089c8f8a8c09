/*
 * Turns row values and displayed texts into what the detail boxes show, as functions without
 * state; absent values are handled before any text comparison.
 */
#include "present/DetailRules.h"

namespace dirdesk {

Verdict verdictFor(const QVariant& hidden)
{
    if (!hidden.isNull() && hidden.toString() == u"!")
        return {QStringLiteral("Не давать"), PanelColour::Warning};
    return {QStringLiteral("Давать"), PanelColour::Window};
}

bool blanksZero(const QString& displayed)
{
    return displayed == u"0";
}

QString phoneDisplay(const QString& phone, int testPosition)
{
    // Positions count from 1. At position 2, "8421234567" has "42" there and is shown as "34567";
    // a match in a phone of 5 characters or fewer leaves an empty text.
    if (QStringView(phone).mid(testPosition - 1, 2) == u"42")
        return phone.mid(5);
    return phone;
}

QString phoneBoxText(const QVariant& phone, int testPosition)
{
    if (phone.isNull())
        return QString();
    return phoneDisplay(phone.toString(), testPosition);
}

} // namespace dirdesk
