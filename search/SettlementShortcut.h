#pragma once
// The settlement field's shortcuts, which differ per edition: edition A cuts a few well-known prefixes short,
// edition B expands two abbreviations and always searches anywhere in the settlement name.

#include "editions/Edition.h"

#include <QString>

namespace dirdesk {

// The text handed on to the pattern rules; empty means no settlement condition.
QString applySettlementShortcut(const QString& text, const SettlementShortcutRules& rules, DirectoryWindow window);

} // namespace dirdesk
