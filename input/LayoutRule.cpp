/*
 * Decides from the active layout's name whether Russian should replace it, and makes the switch
 * through the adapter it is handed.
 */
#include "input/LayoutRule.h"

namespace dirdesk {

QString russianLayoutName()
{
    return QStringLiteral("00000419");
}

bool layoutRuleSwitches(const QString& activeLayoutName)
{
    // The emptiness test must come first, because sliced(1) requires at least one character.
    return !activeLayoutName.isEmpty() && QStringView(activeLayoutName).sliced(1) == u"0000409";
}

void applyLayoutRule(KeyboardLayout& layout)
{
    if (layoutRuleSwitches(layout.activeLayoutName()))
        layout.activate(russianLayoutName());
}

} // namespace dirdesk
