#pragma once
// The dot language of the free-text search fields: a leading dot asks for a contains match, a trailing dot is
// ignored, every other dot stands for any run of characters. The operator's own % and _ stay wildcards.

#include "editions/Edition.h"

#include <QString>

#include <optional>

namespace dirdesk {

// The LIKE pattern for an operator text, or nothing when the text holds no character but dots (such a text
// asks for nothing, so the field adds no condition). fixedHead puts one "%" in front (street, department).
std::optional<QString> likePattern(const QString& text, PatternVariant variant, bool fixedHead);

} // namespace dirdesk
