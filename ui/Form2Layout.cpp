// The enterprise window as its layout gives it: places of edition A and edition B side by side.

#include "ui/LayoutTable.h"

namespace dirdesk {

namespace {

using K = ControlKind;
using S = TextStyle;
// As a title alignment this serves `settlement` alone; the other titles of this grid are centred.
// Among the cells it marks `name`, `street`, `phone`, `comment` and `settlement` in both editions,
// and `body` and `flat` in edition A, where edition B turns to the right.
constexpr Qt::Alignment L = Qt::AlignLeft;
// Centres the cells of `hidden` in both editions and no other cells. All titles but one use it as
// well, whatever the alignment of the cells beneath them, so a title and its values need not line
// up.
constexpr Qt::Alignment C = Qt::AlignHCenter;
// Right alignment is for `house` in both editions and for `body` and `flat` in edition B. Unlike
// in the persons grid, `phone` does not use it: its cells are left-aligned here, so entries cannot
// be carried from one window's table to the other unchecked.
constexpr Qt::Alignment R = Qt::AlignRight;

// Nine columns, one more than the persons grid, because `comment` is added; `flat` comes last here
// instead of after `body`. Five widths are fixed: 13 + 153 + 23 + 19 + 57 = 265 pixels in edition
// A and 278 in B, the 13 extra coming from `house` (23 to 36). The other four are 0 and take the
// width their field gives. Only `hidden` and `phone` name a colour, and the rest fall back to
// CellColour::WindowText.
constexpr GridColumnEntry kColumns[] = {
    {.field = u"hidden", .title = u"!", .titleAlignment = C, .cellAlignment = {C, C}, .width = {13, 13},
     .colour = CellColour::Red},
    {.field = u"name", .title = u"Абонент", .titleAlignment = C, .cellAlignment = {L, L}, .width = {0, 0}},
    {.field = u"street", .title = u"Улица", .titleAlignment = C, .cellAlignment = {L, L}, .width = {153, 153}},
    {.field = u"house", .title = u"Д", .titleAlignment = C, .cellAlignment = {R, R}, .width = {23, 36}},
    {.field = u"body", .title = u"Кр", .titleAlignment = C, .cellAlignment = {L, R}, .width = {19, 19}},
    {.field = u"phone", .title = u"Телефон", .titleAlignment = C, .cellAlignment = {L, L}, .width = {57, 57},
     .colour = CellColour::Maroon},
    {.field = u"comment", .title = u"Отдел", .titleAlignment = C, .cellAlignment = {L, L}, .width = {0, 0}},
    {.field = u"settlement", .title = u"Нас.Пункт", .titleAlignment = L, .cellAlignment = {L, L},
     .width = {0, 0}},
    {.field = u"flat", .title = u"Квартира", .titleAlignment = C, .cellAlignment = {L, R}, .width = {0, 0}},
};

// Edition B's grid is 8 pixels taller (305 against 297), and nearly everything beneath it moves
// down by the same 8: Edit9 goes from 368 to 376. The field labels are the exception, standing 16
// lower, as Label10 does from 370 to 386, and Button3 drops by 9. The count box keeps 5 pixels
// below the grid in both: 310 after 305, and 318 after 313. Tab positions run from 1 to 23, each
// used once. The bound boxes have a position but no tabStop, the count box included, unlike the
// one in the persons window.
constexpr ControlEntry kControls[] = {
    // The count row and the headings.
    {.name = u"Label72", .kind = K::Label, .place = {{172, 317, 502, 22}, {142, 325, 502, 22}},
     .style = S::CountCaption, .fontHeight = -19, .text = u"Количество записей удовлетворяющих условиям запроса"},
    {.name = u"DBEdit3", .kind = K::BoundBox, .place = {{692, 310, 57, 27}, {718, 318, 57, 27}}, .style = S::Data,
     .fontHeight = -16, .text = u"COUNT OF phone", .source = u"DataSource1", .tabOrder = 22},
    {.name = u"Button5", .kind = K::Button, .place = {{797, 312, 114, 25}, {807, 320, 114, 25}},
     .style = S::Button, .fontHeight = -15, .text = u"Рекомендации", .tabOrder = 11, .tabStop = true},
    {.name = u"Label11", .kind = K::Label, .place = {{929, 314, 78, 23}, {931, 322, 78, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"Ctrl + F1"},
    {.name = u"Label22", .kind = K::Label, .place = {{7, 344, 258, 22}, {7, 352, 258, 22}}, .style = S::Heading,
     .fontHeight = -19, .text = u"Поля ввода условий поиска..."},
    {.name = u"Label23", .kind = K::Label, .place = {{480, 346, 524, 22}, {488, 354, 524, 22}},
     .style = S::Heading, .fontHeight = -19, .text = u"Отображение результатов поиска позиционно, по строчно..."},

    // Search fields.
    {.name = u"Edit9", .kind = K::SearchField, .place = {{6, 368, 267, 29}, {6, 376, 267, 29}}, .style = S::Field,
     .fontHeight = -19, .tabOrder = 1, .tabStop = true},
    {.name = u"Edit3", .kind = K::SearchField, .place = {{6, 400, 267, 29}, {6, 408, 267, 29}}, .style = S::Field,
     .fontHeight = -19, .tabOrder = 2, .tabStop = true},
    {.name = u"Edit1", .kind = K::SearchField, .place = {{6, 432, 65, 29}, {6, 440, 65, 29}}, .style = S::Field,
     .fontHeight = -19, .tabOrder = 3, .tabStop = true},
    {.name = u"Edit4", .kind = K::SearchField, .place = {{6, 464, 65, 29}, {6, 472, 65, 29}}, .style = S::Field,
     .fontHeight = -19, .tabOrder = 4, .tabStop = true},
    {.name = u"Edit5", .kind = K::SearchField, .place = {{6, 496, 65, 29}, {6, 504, 65, 29}}, .style = S::Field,
     .fontHeight = -19, .tabOrder = 5, .tabStop = true},
    {.name = u"Edit6", .kind = K::SearchField, .place = {{5, 528, 108, 32}, {5, 536, 108, 32}}, .style = S::Field,
     .fontHeight = -24, .tabOrder = 6, .tabStop = true},
    {.name = u"Edit8", .kind = K::SearchField, .place = {{4, 564, 269, 34}, {4, 572, 269, 34}}, .style = S::Field,
     .fontHeight = -24, .tabOrder = 7, .tabStop = true},
    {.name = u"Edit2", .kind = K::SearchField, .place = {{4, 602, 269, 29}, {4, 610, 269, 29}}, .style = S::Field,
     .fontHeight = -19, .tabOrder = 8, .tabStop = true},

    // Field labels.
    {.name = u"Label10", .kind = K::Label, .place = {{280, 370, 83, 19}, {280, 386, 83, 19}},
     .style = S::FieldLabel, .fontHeight = -17, .text = u"\"Абонент\""},
    {.name = u"Label2", .kind = K::Label, .place = {{279, 403, 146, 19}, {279, 419, 146, 19}},
     .style = S::FieldLabel, .fontHeight = -17, .text = u"\"Название улицы\""},
    {.name = u"Label3", .kind = K::Label, .place = {{279, 432, 77, 19}, {279, 448, 77, 19}},
     .style = S::FieldLabel, .fontHeight = -17, .text = u"\"№ дома\""},
    {.name = u"Label4", .kind = K::Label, .place = {{280, 464, 74, 19}, {280, 480, 74, 19}},
     .style = S::FieldLabel, .fontHeight = -17, .text = u"\"Корпус\""},
    {.name = u"Label5", .kind = K::Label, .place = {{279, 500, 115, 19}, {279, 516, 115, 19}},
     .style = S::FieldLabel, .fontHeight = -17, .text = u"\"№ квартиры\""},
    {.name = u"Label6", .kind = K::Label, .place = {{279, 533, 112, 19}, {279, 549, 112, 19}},
     .style = S::FieldLabel, .fontHeight = -17, .text = u"\"№ телефона\""},
    {.name = u"Label8", .kind = K::Label, .place = {{280, 569, 66, 19}, {280, 585, 66, 19}},
     .style = S::FieldLabel, .fontHeight = -17, .text = u"\"Отдел\""},
    {.name = u"Label1", .kind = K::Label, .place = {{278, 604, 166, 19}, {278, 620, 166, 19}},
     .style = S::FieldLabel, .fontHeight = -17, .text = u"\"Населённый пункт\""},
    {.name = u"Label7", .kind = K::Label, .place = {{279, 639, 111, 19}, {279, 655, 111, 19}},
     .style = S::FieldLabel, .fontHeight = -17, .text = u"\"Разрешение\""},

    // Key hints.
    {.name = u"Label20", .kind = K::Label, .place = {{452, 371, 23, 23}, {452, 379, 23, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"F1"},
    {.name = u"Label18", .kind = K::Label, .place = {{452, 403, 23, 23}, {452, 411, 23, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"F2"},
    {.name = u"Label17", .kind = K::Label, .place = {{452, 436, 23, 23}, {452, 444, 23, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"F3"},
    {.name = u"Label16", .kind = K::Label, .place = {{452, 465, 23, 23}, {452, 473, 23, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"F4"},
    {.name = u"Label15", .kind = K::Label, .place = {{452, 498, 23, 23}, {452, 506, 23, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"F5"},
    {.name = u"Label14", .kind = K::Label, .place = {{450, 535, 23, 23}, {450, 543, 23, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"F6"},
    {.name = u"Label12", .kind = K::Label, .place = {{452, 568, 23, 23}, {452, 576, 23, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"F7"},
    {.name = u"Label19", .kind = K::Label, .place = {{451, 604, 23, 23}, {451, 612, 23, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"F8"},
    {.name = u"Label13", .kind = K::Label, .place = {{452, 637, 23, 23}, {452, 645, 23, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"F9"},
    {.name = u"Label27", .kind = K::Label, .place = {{157, 674, 45, 23}, {157, 682, 45, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"Enter"},
    {.name = u"Label26", .kind = K::Label, .place = {{354, 674, 34, 23}, {354, 682, 34, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"F11"},
    {.name = u"Label24", .kind = K::Label, .place = {{566, 674, 38, 23}, {566, 682, 38, 23}}, .style = S::Hint,
     .fontHeight = -21, .text = u"ESC"},

    // The detail panel and the notice.
    {.name = u"DBEdit1", .kind = K::BoundBox, .place = {{480, 369, 529, 28}, {480, 377, 529, 28}},
     .style = S::Data, .fontHeight = -16, .text = u"name", .source = u"DataSource2", .tabOrder = 14},
    {.name = u"DBEdit6", .kind = K::BoundBox, .place = {{479, 400, 306, 29}, {479, 408, 306, 29}},
     .style = S::Data, .fontHeight = -19, .text = u"street", .source = u"DataSource2", .tabOrder = 16},
    {.name = u"DBEdit11", .kind = K::BoundBox, .place = {{479, 432, 65, 29}, {479, 440, 65, 29}},
     .style = S::Data, .fontHeight = -19, .text = u"house", .source = u"DataSource2", .tabOrder = 20},
    {.name = u"DBEdit12", .kind = K::BoundBox, .place = {{479, 464, 65, 29}, {479, 472, 65, 29}},
     .style = S::Data, .fontHeight = -19, .text = u"body", .source = u"DataSource2", .tabOrder = 21},
    {.name = u"DBEdit7", .kind = K::BoundBox, .place = {{479, 496, 65, 29}, {479, 504, 65, 29}},
     .style = S::Data, .fontHeight = -19, .text = u"flat", .source = u"DataSource2", .tabOrder = 17},
    {.name = u"Edit7", .kind = K::PhoneBox, .place = {{479, 528, 90, 33}, {479, 536, 90, 33}}, .style = S::Field,
     .fontHeight = -25, .tabOrder = 23, .tabStop = true},
    {.name = u"DBEdit9", .kind = K::BoundBox, .place = {{480, 564, 530, 34}, {480, 572, 529, 34}},
     .style = S::DataMaroon, .fontHeight = -24, .text = u"comment", .source = u"DataSource2", .tabOrder = 19},
    {.name = u"DBEdit5", .kind = K::BoundBox, .place = {{479, 602, 305, 29}, {479, 610, 305, 29}},
     .style = S::Data, .fontHeight = -19, .text = u"settlement", .source = u"DataSource2", .tabOrder = 15},
    {.name = u"DBEdit8", .kind = K::BoundBox, .place = {{479, 634, 106, 29}, {479, 642, 106, 29}},
     .style = S::Data, .fontHeight = -19, .text = u"hidden", .source = u"DataSource2", .tabOrder = 18},
    {.name = u"Label21", .kind = K::Label, .place = {{592, 644, 147, 22}, {592, 652, 147, 22}},
     .style = S::Notice, .fontHeight = -20, .text = u"Информации нет", .hiddenAtStart = true},

    // Command buttons (the help button stands in the count row above).
    {.name = u"Button2", .kind = K::Button, .place = {{13, 672, 130, 30}, {13, 680, 130, 30}}, .style = S::Button,
     .fontHeight = -15, .text = u"Провести поиск", .tabOrder = 9, .tabStop = true},
    {.name = u"Button4", .kind = K::Button, .place = {{226, 672, 113, 27}, {226, 680, 113, 27}},
     .style = S::Button, .fontHeight = -15, .text = u"Частные лица", .tabOrder = 10, .tabStop = true},
    {.name = u"Button1", .kind = K::Button, .place = {{402, 672, 156, 25}, {402, 680, 156, 25}},
     .style = S::Button, .fontHeight = -15, .text = u"Очистить поля ввода", .tabOrder = 12, .tabStop = true},
    {.name = u"Button3", .kind = K::Button, .place = {{758, 672, 159, 25}, {846, 681, 159, 25}},
     .style = S::Button, .fontHeight = -15, .text = u"Завершение работы", .tabOrder = 13, .tabStop = true},
};

} // namespace

// Has the same shape as form1Layout(), so one factory can build either window, but the names do
// not carry over. Button5 is the help button here and closes the program's work there; Edit6 is a
// search field here and the phone box there; Edit2 is the last search field here and the first
// there. Code shared by both windows has to go through the roles and not through a control's name.
const FormLayout& form2Layout()
{
    // The sources are the other way round from the persons window: DataSource2 carries the rows
    // and DataSource1 the count, and the count query is Query4 instead of Query3. The bound boxes
    // above follow this, with DBEdit3 alone on DataSource1, so .rowSource and .countSource have to
    // change together with their .source values. Each control named in the roles must exist in
    // kControls under exactly that name, since nothing here checks it. The spans refer to the
    // static tables without copying them, and that is why the tables are not locals of this
    // function.
    static const FormLayout layout{
        .window = DirectoryWindow::Enterprise,
        .objectName = u"Form2",
        .caption = u"Справочная служба - предприятия",
        // Left empty: a made-up number on the screen before the first search could be read out to a caller.
        .phoneBoxStartText = {},
        .grid = {.place = {{8, 8, 1001, 297}, {8, 8, 1001, 305}},
                 .bodyFontHeight = -15,
                 .titleFontHeight = -11,
                 .cellFontHeight = -15,
                 .columns = kColumns},
        .controls = kControls,
        .roles = {.rowQuery = u"Query2",
                  .countQuery = u"Query4",
                  .rowSource = u"DataSource2",
                  .countSource = u"DataSource1",
                  .defaultButton = u"Button2",
                  .switchButton = u"Button4",
                  .firstSearchField = u"Edit9",
                  .bodyBox = u"DBEdit12",
                  .flatBox = u"DBEdit7",
                  .countBox = u"DBEdit3",
                  .permissionBox = u"DBEdit8",
                  .phoneBox = u"Edit7",
                  .notice = u"Label21"},
    };
    // Every call returns this same object, so its address and the spans inside it stay the same
    // between calls. The language makes the first initialisation happen once, even if two threads
    // arrive together.
    return layout;
}

} // namespace dirdesk
