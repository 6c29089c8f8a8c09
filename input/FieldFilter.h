#pragma once
// The filters of the house, body, flat and phone fields of both windows: after each change only the last
// character and the length of the text are looked at, and a change that breaks the field's rule loses its
// last character.

#include "editions/Edition.h"

#include <QString>
#include <QStringView>

#include <array>

namespace dirdesk {

enum class FieldRule {
    Digits, // house, flat: the last character is a digit
    AtMostTwo, // body: at most two characters of any kind
    PhoneDigits, // phone: the last character is a digit and there are at most six
};

struct FilteredField {
    QStringView name; // the field's control
    FieldRule rule;
};

// The four filtered fields of a window in the order of its FilterArmed flags: house, body, flat, phone.
const std::array<FilteredField, 4>& filteredFields(DirectoryWindow window);

// Length in characters; a character outside the BMP (two UTF-16 units) counts as one.
qsizetype characterCount(QStringView text);

// Whether the text a change left breaks the rule.
bool fieldRuleRejects(FieldRule rule, QStringView text);

// The text without its last character (both halves of a surrogate pair go together).
QString withoutLastCharacter(QStringView text);

} // namespace dirdesk
