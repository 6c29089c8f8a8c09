/*
 * Turns text styles, cell colours and layout heights into QFont and QColor values. styleFont
 * chooses weight and underline and builds the font through layoutFont; styleColour and cellColour
 * pick from the constants in the header. In the switches the plain cases break out to the return
 * at the end. Only installFontSubstitutes changes shared state, Qt's font substitution table.
 */
#include "ui/Styles.h"

#include <QFontDatabase>

using namespace Qt::StringLiterals;

namespace dirdesk {

void installFontSubstitutes()
{
    // fontconfig already maps Times New Roman to Liberation Serif (metric aliases); MS Sans Serif is a bitmap
    // font it knows nothing of, and its nearest relative with Cyrillic is Liberation Sans.
    const QString sans = titleFamily();
    // The table belongs to the whole process, so a repeat call finds the entry and leaves it
    // alone.
    if (!QFont::substitutes(sans).contains(u"Liberation Sans"_s))
        QFont::insertSubstitution(sans, u"Liberation Sans"_s);
}

QString textFamily()
{
    return u"Times New Roman"_s;
}

QString titleFamily()
{
    return u"MS Sans Serif"_s;
}

QFont layoutFont(const QString& family, int height, bool bold, bool underline)
{
    QFont font(family);
    // setPixelSize takes only sizes above zero, so the sign is dropped: -16 and 16 both give 16
    // pixels.
    font.setPixelSize(height < 0 ? -height : height);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

QFont styleFont(TextStyle style, int height)
{
    switch (style) {
    case TextStyle::Hint:
    case TextStyle::Notice:
        return layoutFont(textFamily(), height);
    case TextStyle::Heading:
    case TextStyle::CountCaption:
        return layoutFont(textFamily(), height, true, true);
    case TextStyle::Field:
    case TextStyle::FieldLabel:
    case TextStyle::Data:
    case TextStyle::DataMaroon:
    case TextStyle::Button:
        break;
    }
    // Field, label, data and button texts all end here: bold, not underlined.
    return layoutFont(textFamily(), height, true);
}

QColor styleColour(TextStyle style)
{
    switch (style) {
    case TextStyle::FieldLabel:
        return colours::green;
    case TextStyle::Hint:
    case TextStyle::Notice:
        return colours::red;
    case TextStyle::Heading:
        return colours::purple;
    case TextStyle::CountCaption:
    case TextStyle::DataMaroon:
        return colours::maroon;
    case TextStyle::Data:
        return colours::navy;
    case TextStyle::Field:
    case TextStyle::Button:
        break;
    }
    return colours::windowText;
}

QColor cellColour(CellColour colour)
{
    switch (colour) {
    case CellColour::Red:
        return colours::red;
    case CellColour::Maroon:
        return colours::maroon;
    case CellColour::WindowText:
        break;
    }
    return colours::windowText;
}

} // namespace dirdesk
