#pragma once
// The description of a directory window as data: every control with its name, kind, places in both editions
// side by side, text style, text or bound field and tab order; the grid's columns; and which controls play the
// roles that the window's behaviour refers to. One factory builds a window from it.

#include "editions/Edition.h"
#include "present/DisplayScale.h"

#include <QStringView>
#include <Qt>

#include <span>

namespace dirdesk {

// Left, top, width, height in pixels, relative to the window's client area.
struct Place {
    int left;
    int top;
    int width;
    int height;
};

inline Place scaled(const Place& p, const DisplayScale& scale)
{
    return {scale(p.left), scale(p.top), scale(p.width), scale(p.height)};
}

enum class ControlKind {
    Label, // static text
    SearchField, // the operator types a search text into it
    PhoneBox, // a plain edit box that only the detail refresh writes
    BoundBox, // shows a field of its data source's current row; read-only
    Button,
};

enum class TextStyle {
    Field, // search fields and the phone box: bold, window text
    FieldLabel, // bold green
    Hint, // function-key hints: regular red
    Heading, // bold underlined purple
    CountCaption, // bold underlined maroon
    Data, // detail and count boxes: bold navy
    DataMaroon, // the one detail box in maroon
    Button, // bold, window text
    Notice, // regular red
};

struct ControlEntry {
    QStringView name; // objectName, the name the window's behaviour and the tests use
    ControlKind kind;
    Place place[2]; // edition A, edition B
    TextStyle style;
    int fontHeight; // negative: the character height in pixels
    int fontHeightB = 0; // edition B, where it differs
    QStringView text = {}; // the caption, or for a bound box the field it shows
    QStringView source = {}; // a bound box's data source
    int tabOrder = -1; // position in the window's tab order; -1: none
    bool tabStop = false;
    bool hiddenAtStart = false;
};

enum class CellColour { WindowText, Red, Maroon };

struct GridColumnEntry {
    QStringView field;
    QStringView title;
    Qt::Alignment titleAlignment;
    Qt::Alignment cellAlignment[2]; // edition A, edition B
    int width[2]; // 0: the width that the field gives
    CellColour colour = CellColour::WindowText;
};

struct GridLayout {
    Place place[2];
    int bodyFontHeight; // the grid's own font (MS Sans Serif); the columns draw their cells in their own
    int titleFontHeight; // the column titles (MS Sans Serif, bold, navy)
    int cellFontHeight; // every column's cells (Times New Roman, bold)
    std::span<const GridColumnEntry> columns;
};

// The controls that play a role in the window's behaviour, by name.
struct FormRoles {
    QStringView rowQuery;
    QStringView countQuery;
    QStringView rowSource;
    QStringView countSource;
    QStringView defaultButton;
    QStringView switchButton;
    QStringView firstSearchField;
    QStringView bodyBox;
    QStringView flatBox;
    QStringView countBox;
    QStringView permissionBox;
    QStringView phoneBox;
    QStringView notice;
};

struct FormLayout {
    DirectoryWindow window;
    QStringView objectName;
    QStringView caption;
    QStringView phoneBoxStartText; // what the phone box holds before the first refresh writes it
    GridLayout grid;
    std::span<const ControlEntry> controls;
    FormRoles roles;
};

const FormLayout& form1Layout();
const FormLayout& form2Layout();

} // namespace dirdesk
