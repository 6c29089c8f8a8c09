/*
 * Tests a field's text against its rule and cuts off the last character, treating a surrogate pair
 * as one character throughout. The tables give each field's rule, fieldRuleRejects judges a text
 * by it, and withoutLastCharacter builds the shortened text. No state is kept between calls.
 */
#include "input/FieldFilter.h"

namespace dirdesk {

namespace {

// The operator types the text in a single-byte code page, where a digit is one of "0" to "9" and nothing else.
bool isAsciiDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

// Where the last character starts: a surrogate pair is one character.
qsizetype lastCharacterStart(QStringView text)
{
    // The text must not be empty, or the result would be -1; both callers check this first.
    const qsizetype n = text.size();
    if (n >= 2 && text[n - 1].isLowSurrogate() && text[n - 2].isHighSurrogate())
        return n - 2;
    return n - 1;
}

} // namespace

const std::array<FilteredField, 4>& filteredFields(DirectoryWindow window)
{
    static const std::array<FilteredField, 4> persons {{
        {u"Edit1", FieldRule::Digits},
        {u"Edit4", FieldRule::AtMostTwo},
        {u"Edit5", FieldRule::Digits},
        {u"Edit9", FieldRule::PhoneDigits},
    }};
    static const std::array<FilteredField, 4> enterprises {{
        {u"Edit1", FieldRule::Digits},
        {u"Edit4", FieldRule::AtMostTwo},
        {u"Edit5", FieldRule::Digits},
        {u"Edit6", FieldRule::PhoneDigits},
    }};
    return window == DirectoryWindow::Persons ? persons : enterprises;
}

qsizetype characterCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A low surrogate is skipped only right after a high one; a lone half counts as a
        // character.
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
            ++count;
    }
    return count;
}

bool fieldRuleRejects(FieldRule rule, QStringView text)
{
    const qsizetype n = characterCount(text);
    // Empty text passes every rule, so a field can be cleared.
    if (n == 0)
        return false;
    const QStringView last = text.sliced(lastCharacterStart(text));
    const bool lastIsDigit = last.size() == 1 && isAsciiDigit(last[0].unicode());
    switch (rule) {
    case FieldRule::Digits:
        // Earlier characters are not looked at: "1a2" passes, "12a" is rejected.
        return !lastIsDigit;
    case FieldRule::AtMostTwo:
        return n > 2;
    case FieldRule::PhoneDigits:
        // "1234567" ends in a digit but is rejected, since n is 7.
        return !lastIsDigit || n > 6;
    }
    return false;
}

QString withoutLastCharacter(QStringView text)
{
    if (text.isEmpty())
        return QString();
    return text.first(lastCharacterStart(text)).toString();
}

} // namespace dirdesk
