// The private persons window as its layout gives it: places of edition A and edition B side by side.

#include "ui/LayoutTable.h"

namespace dirdesk {

namespace {

using K = ControlKind;
using S = TextStyle;
// The one-letter aliases keep a grid column's entry on a line or two. Each carries a horizontal
// flag only, so no vertical alignment is given here. In a cellAlignment pair the first value is
// edition A and the second edition B: {L, R} on `house` means left in A and right in B. A title
// has a single alignment for both editions.
constexpr Qt::Alignment L = Qt::AlignLeft;
// Most titles of this grid are centred, but `hidden` is the one column whose cells are centred
// too, in both editions. Its mark stands in a column 13 pixels wide.
constexpr Qt::Alignment C = Qt::AlignHCenter;
// Used for cells and not for titles: `body` and `phone` are right-aligned in both editions,
// `house` and `flat` in edition B alone. The unnamed namespace keeps these aliases and the tables
// below local, so the enterprise window can define the same names with other contents.
constexpr Qt::Alignment R = Qt::AlignRight;

// The order of the entries is the order of the columns in the layout. A width of 0 leaves the
// column to its field, so only five columns have a width of their own: 13 + 21 + 26 + 29 + 58 =
// 147 pixels in edition A and 162 in B, where `house` grows from 21 to 36. An entry without
// .colour keeps CellColour::WindowText. The designators must stay in the order in which
// GridColumnEntry declares its members, or the table does not compile.
constexpr GridColumnEntry kColumns[] = {
    {.field = u"hidden", .title = u"!", .titleAlignment = C, .cellAlignment = {C, C}, .width = {13, 13},
     .colour = CellColour::Red},
    {.field = u"name", .title = u"Абонент", .titleAlignment = C, .cellAlignment = {L, L}, .width = {0, 0}},
    {.field = u"street", .title = u"Улица", .titleAlignment = C, .cellAlignment = {L, L}, .width = {0, 0}},
    {.field = u"house", .title = u"Д", .titleAlignment = C, .cellAlignment = {L, R}, .width = {21, 36}},
    {.field = u"body", .title = u"Кор", .titleAlignment = L, .cellAlignment = {R, R}, .width = {26, 26}},
    {.field = u"flat", .title = u"Кв", .titleAlignment = L, .cellAlignment = {L, R}, .width = {29, 29}},
    {.field = u"phone", .title = u"Телефон", .titleAlignment = L, .cellAlignment = {R, R}, .width = {58, 58},
     .colour = CellColour::Maroon},
    {.field = u"settlement", .title = u"Нас.Пункт", .titleAlignment = C, .cellAlignment = {L, L},
     .width = {0, 0}},
};

// Moving one control usually means moving its neighbours. Edition B's grid is 32 pixels taller
// (345 against 313), so the search fields, their labels and the detail panel stand 32 lower there:
// Edit2 goes from 385 to 417. The bottom row drops by only 8 or 9. For a BoundBox .text is a field
// name, not a caption, so it must not be reworded like one. Tab positions run from 1 to 21 without
// a gap or duplicate and do not follow the table's order. Label23 alone sets fontHeightB; the
// other entries leave it at 0, meaning no difference.
constexpr ControlEntry kControls[] = {
    // The count row and the headings.
    {.name = u"Label14", .kind = K::Label, .place = {{174, 331, 525, 23}, {141, 361, 525, 23}},
     .style = S::CountCaption, .fontHeight = -20, .text = u"Количество записей удовлетворяющих условиям запроса"},
    {.name = u"DBEdit3", .kind = K::BoundBox, .place = {{722, 325, 57, 27}, {718, 360, 57, 27}}, .style = S::Data,
     .fontHeight = -16, .text = u"COUNT OF phone", .source = u"DataSource2", .tabOrder = 20, .tabStop = true},
    {.name = u"Button3", .kind = K::Button, .place = {{807, 328, 110, 24}, {788, 362, 110, 24}},
     .style = S::Button, .fontHeight = -15, .text = u"Рекомендации", .tabOrder = 10, .tabStop = true},
    {.name = u"Label8", .kind = K::Label, .place = {{932, 330, 78, 23}, {929, 361, 78, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"Ctrl + F1"},
    {.name = u"Label22", .kind = K::Label, .place = {{6, 357, 269, 23}, {6, 389, 269, 23}}, .style = S::Heading,
     .fontHeight = -20, .text = u"Поля ввода условий поиска..."},
    {.name = u"Label23", .kind = K::Label, .place = {{467, 357, 545, 23}, {443, 389, 566, 24}},
     .style = S::Heading, .fontHeight = -20, .fontHeightB = -21,
     .text = u"Отображение результатов поиска позиционно, по строчно..."},

    // Search fields.
    {.name = u"Edit2", .kind = K::SearchField, .place = {{5, 385, 263, 35}, {5, 417, 263, 35}}, .style = S::Field,
     .fontHeight = -27, .tabOrder = 1, .tabStop = true},
    {.name = u"Edit3", .kind = K::SearchField, .place = {{5, 424, 263, 27}, {5, 456, 263, 27}}, .style = S::Field,
     .fontHeight = -20, .tabOrder = 2, .tabStop = true},
    {.name = u"Edit1", .kind = K::SearchField, .place = {{5, 452, 63, 29}, {5, 484, 63, 29}}, .style = S::Field,
     .fontHeight = -20, .tabOrder = 3, .tabStop = true},
    {.name = u"Edit4", .kind = K::SearchField, .place = {{5, 482, 63, 29}, {5, 514, 63, 29}}, .style = S::Field,
     .fontHeight = -20, .tabOrder = 4, .tabStop = true},
    {.name = u"Edit5", .kind = K::SearchField, .place = {{5, 514, 63, 27}, {5, 546, 63, 27}}, .style = S::Field,
     .fontHeight = -20, .tabOrder = 5, .tabStop = true},
    {.name = u"Edit9", .kind = K::SearchField, .place = {{5, 545, 102, 32}, {5, 577, 102, 32}}, .style = S::Field,
     .fontHeight = -25, .tabOrder = 6, .tabStop = true},
    {.name = u"Edit7", .kind = K::SearchField, .place = {{4, 580, 262, 28}, {4, 612, 262, 28}}, .style = S::Field,
     .fontHeight = -20, .tabOrder = 7, .tabStop = true},

    // Field labels.
    {.name = u"Label1", .kind = K::Label, .place = {{274, 388, 78, 22}, {274, 420, 78, 22}},
     .style = S::FieldLabel, .fontHeight = -19, .text = u"\"Ф.И.О\""},
    {.name = u"Label2", .kind = K::Label, .place = {{273, 426, 167, 22}, {273, 458, 167, 22}},
     .style = S::FieldLabel, .fontHeight = -19, .text = u"\"Название улицы\""},
    {.name = u"Label3", .kind = K::Label, .place = {{274, 458, 89, 22}, {274, 490, 89, 22}},
     .style = S::FieldLabel, .fontHeight = -19, .text = u"\"№ дома\""},
    {.name = u"Label4", .kind = K::Label, .place = {{274, 488, 85, 22}, {274, 520, 85, 22}},
     .style = S::FieldLabel, .fontHeight = -19, .text = u"\"Корпус\""},
    {.name = u"Label5", .kind = K::Label, .place = {{275, 521, 127, 22}, {275, 553, 127, 22}},
     .style = S::FieldLabel, .fontHeight = -19, .text = u"\"№ квартира\""},
    {.name = u"Label10", .kind = K::Label, .place = {{273, 551, 128, 22}, {273, 583, 128, 22}},
     .style = S::FieldLabel, .fontHeight = -19, .text = u"\"№ телефона\""},
    {.name = u"Label7", .kind = K::Label, .place = {{271, 583, 188, 22}, {271, 615, 188, 22}},
     .style = S::FieldLabel, .fontHeight = -19, .text = u"\"Населённый пункт\""},
    {.name = u"Label6", .kind = K::Label, .place = {{273, 617, 126, 22}, {273, 649, 126, 22}},
     .style = S::FieldLabel, .fontHeight = -19, .text = u"\"Разрешение\""},

    // Key hints.
    {.name = u"Label20", .kind = K::Label, .place = {{468, 393, 23, 23}, {478, 425, 23, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"F1"},
    {.name = u"Label19", .kind = K::Label, .place = {{470, 429, 23, 23}, {480, 461, 23, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"F2"},
    {.name = u"Label18", .kind = K::Label, .place = {{470, 459, 23, 23}, {480, 491, 23, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"F3"},
    {.name = u"Label17", .kind = K::Label, .place = {{470, 492, 23, 23}, {480, 524, 23, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"F4"},
    {.name = u"Label16", .kind = K::Label, .place = {{470, 522, 23, 23}, {480, 554, 23, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"F5"},
    {.name = u"Label15", .kind = K::Label, .place = {{470, 553, 23, 23}, {480, 585, 23, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"F6"},
    {.name = u"Label72", .kind = K::Label, .place = {{468, 586, 23, 23}, {478, 618, 23, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"F7"},
    {.name = u"Label13", .kind = K::Label, .place = {{470, 617, 23, 23}, {480, 649, 23, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"F8"},
    {.name = u"Label27", .kind = K::Label, .place = {{152, 672, 45, 23}, {152, 681, 45, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"Enter"},
    {.name = u"Label26", .kind = K::Label, .place = {{343, 671, 34, 23}, {343, 680, 34, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"F11"},
    {.name = u"Label24", .kind = K::Label, .place = {{568, 672, 38, 23}, {568, 681, 38, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"ESC"},

    // The detail panel and the notice.
    {.name = u"DBEdit5", .kind = K::BoundBox, .place = {{498, 385, 515, 37}, {508, 417, 501, 37}},
     .style = S::DataMaroon, .fontHeight = -27, .text = u"name", .source = u"DataSource1", .tabOrder = 13},
    {.name = u"DBEdit6", .kind = K::BoundBox, .place = {{498, 425, 299, 30}, {508, 457, 299, 30}},
     .style = S::Data, .fontHeight = -20, .text = u"street", .source = u"DataSource1", .tabOrder = 14},
    {.name = u"DBEdit11", .kind = K::BoundBox, .place = {{498, 455, 64, 28}, {508, 487, 64, 28}},
     .style = S::Data, .fontHeight = -20, .text = u"house", .source = u"DataSource1", .tabOrder = 17},
    {.name = u"DBEdit12", .kind = K::BoundBox, .place = {{498, 487, 64, 29}, {508, 519, 64, 29}},
     .style = S::Data, .fontHeight = -20, .text = u"body", .source = u"DataSource1", .tabOrder = 18},
    {.name = u"DBEdit7", .kind = K::BoundBox, .place = {{498, 518, 64, 27}, {508, 550, 64, 27}},
     .style = S::Data, .fontHeight = -20, .text = u"flat", .source = u"DataSource1", .tabOrder = 15},
    {.name = u"Edit6", .kind = K::PhoneBox, .place = {{497, 548, 90, 32}, {507, 580, 90, 32}}, .style = S::Field,
     .fontHeight = -25, .tabOrder = 21, .tabStop = true},
    {.name = u"DBEdit8", .kind = K::BoundBox, .place = {{496, 583, 298, 29}, {506, 615, 298, 29}},
     .style = S::Data, .fontHeight = -20, .text = u"settlement", .source = u"DataSource1", .tabOrder = 16},
    {.name = u"DBEdit2", .kind = K::BoundBox, .place = {{496, 615, 96, 27}, {506, 647, 96, 27}},
     .style = S::Data, .fontHeight = -20, .text = u"hidden", .source = u"DataSource1", .tabOrder = 19},
    {.name = u"Label12", .kind = K::Label, .place = {{600, 620, 147, 22}, {610, 652, 147, 22}},
     .style = S::Notice, .fontHeight = -20, .text = u"Информации нет", .hiddenAtStart = true},

    // Command buttons (the help button stands in the count row above).
    {.name = u"Button2", .kind = K::Button, .place = {{7, 669, 127, 26}, {7, 678, 127, 26}}, .style = S::Button,
     .fontHeight = -15, .text = u"Провести поиск", .tabOrder = 8, .tabStop = true},
    {.name = u"Button4", .kind = K::Button, .place = {{215, 671, 119, 25}, {215, 680, 119, 25}},
     .style = S::Button, .fontHeight = -15, .text = u"Предприятия", .tabOrder = 9, .tabStop = true},
    {.name = u"Button1", .kind = K::Button, .place = {{405, 671, 153, 25}, {405, 680, 153, 25}},
     .style = S::Button, .fontHeight = -15, .text = u"Очистить поля ввода", .tabOrder = 11, .tabStop = true},
    {.name = u"Button5", .kind = K::Button, .place = {{752, 671, 157, 24}, {849, 679, 157, 24}},
     .style = S::Button, .fontHeight = -15, .text = u"Завершение работы", .tabOrder = 12, .tabStop = true},
};

} // namespace

// This function is the only way to the two tables above from outside. It joins them with the
// grid's place and the role names into one description, built on the first call and shared by
// every later one. A change to a table therefore needs no change here, unless it renames a control
// that plays a role.
const FormLayout& form1Layout()
{
    // The layout holds views, not copies: the spans point into kColumns and kControls, and the
    // names into string literals, all of which last as long as the program. The spans take their
    // lengths from the arrays, so a new row is counted by itself. The roles are plain strings that
    // the compiler does not compare with the table: renaming Edit6 above means renaming .phoneBox
    // too. Here DataSource1 carries the rows and DataSource2 the count, matching .source of the
    // bound boxes.
    static const FormLayout layout{
        .window = DirectoryWindow::Persons,
        .objectName = u"Form1",
        .caption = u"Справочная служба - частные лица",
        .phoneBoxStartText = {},
        .grid = {.place = {{5, 8, 1004, 313}, {5, 8, 1004, 345}},
                 .bodyFontHeight = -13,
                 .titleFontHeight = -11,
                 .cellFontHeight = -15,
                 .columns = kColumns},
        .controls = kControls,
        .roles = {.rowQuery = u"Query2",
                  .countQuery = u"Query3",
                  .rowSource = u"DataSource1",
                  .countSource = u"DataSource2",
                  .defaultButton = u"Button2",
                  .switchButton = u"Button4",
                  .firstSearchField = u"Edit2",
                  .bodyBox = u"DBEdit12",
                  .flatBox = u"DBEdit7",
                  .countBox = u"DBEdit3",
                  .permissionBox = u"DBEdit2",
                  .phoneBox = u"Edit6",
                  .notice = u"Label12"},
    };
    // Returning a reference is possible because the object is static; a plain local would be gone
    // by the time the caller read it. It is const, so one user cannot alter the layout for
    // another.
    return layout;
}

} // namespace dirdesk
