#pragma once
// The layout rule of the key-release handlers: an active US English layout gives way to Russian. The first
// character of the name is not looked at, so any layout named like ?0000409 switches as well.

#include "input/KeyboardLayout.h"

#include <QString>

namespace dirdesk {

// "00000419", the layout the show handlers and the rule make active.
QString russianLayoutName();

// True when the rule switches away from the named layout.
bool layoutRuleSwitches(const QString& activeLayoutName);

// Reads the active layout and activates Russian when the rule says so.
void applyLayoutRule(KeyboardLayout& layout);

} // namespace dirdesk
