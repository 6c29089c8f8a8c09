// The two directory windows driven as an operator drives them, by control name: searches typed and run with
// Enter, the detail panel after each entry point, the notice, the grid and its query, tab order and a few
// places, fonts and texts of the layouts of both editions.

#include "data/Directory.h"
#include "data/Error.h"
#include "input/HelpViewer.h"
#include "input/KeyboardLayout.h"
#include "present/DisplayScale.h"
#include "tests/ui/Controls.h"
#include "tests/ui/Typing.h"
#include "tests/ui/UiFixture.h"
#include "ui/FittingEdit.h"
#include "ui/Styles.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"

#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStyleOptionFrame>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

namespace {

// The result of byName is dereferenced straight away, so name has to be one it knows; the data
// tables use "A" and "B".
const Edition& editionNamed(const QString& name)
{
    return *Edition::byName(name);
}

// One adapter serves the windows made here through services(). At namespace scope it outlives
// them, as they are locals of the test functions.
NoKeyboardLayout g_keyboard;

// The first call makes the help viewer and later calls hand out the same one. A scale of 1.0 keeps
// the places and fonts of the layout as they are written in its tables.
DeskServices services(double scale = 1.0)
{
    // Lives to the end of the process: a widget must not outlive the application object as a static would.
    static HelpViewer* help = new HelpViewer(HelpViewer::applicationHelpFile());
    return {g_keyboard, *help, scale};
}

// Builds a window without showing it and without calling FormCreate, which the Desk fixture does
// as a separate step. Window 1 is the private persons window, and any other number gives the
// enterprise window.
std::unique_ptr<DirectoryForm> makeForm(int window, const Edition& edition, Directory& directory, double scale = 1.0)
{
    std::unique_ptr<DirectoryForm> form;
    if (window == 1)
        form = std::make_unique<TForm1>(edition, directory, services(scale));
    else
        form = std::make_unique<TForm2>(edition, directory, services(scale));
    // A running timer would add ticks of its own whenever a test waits or processes events, and
    // the exact NoticeTicks values checked in notice() would depend on timing.
    form->Timer1->stop(); // the tests drive the notice's ticks themselves
    return form;
}

// Types text into the named search field and presses Enter there.
void runSearch(DirectoryForm& form, const QString& field, const QString& text, Qt::Key key = Qt::Key_Return)
{
    // A field name the window lacks ends the run here with a message, because child() calls
    // qFatal.
    auto* edit = child<QLineEdit>(&form, field);
    edit->setFocus();
    // Several tests search twice in the same window; without this the second text would be
    // appended to the first.
    edit->clear();
    typeText(edit, text);
    // Qt tells the two Enter keys apart: Key_Return is the main one, Key_Enter the one on the
    // number pad, which arrives with the keypad modifier. The event is built the same way here.
    QTest::keyClick(edit, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
}

// Base is the palette role an edit box fills its background with, so this is the colour an
// operator sees behind the verdict.
QColor baseColour(const QWidget* w)
{
    return w->palette().color(QPalette::Base);
}

// The width an edit box has for its text, worked out from the style as the box itself draws: the contents
// rectangle of its frame, less its text margins and the two pixels the edit box keeps free on each side.
int textRoom(const QLineEdit* box)
{
    QStyleOptionFrame frame;
    frame.initFrom(box);
    frame.rect = box->rect();
    // A box without a frame gets a line width of 0, otherwise the style would take a border off
    // the room that is not drawn.
    frame.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box) : 0;
    frame.midLineWidth = 0;
    // QLineEdit draws its frame sunken, and a style may choose its contents rectangle by that
    // state.
    frame.state |= QStyle::State_Sunken;
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &frame, box);
    return contents.width() - box->textMargins().left() - box->textMargins().right() - 4;
}

// The whole text is drawn in the box: its advance, and the caret after it, within the room.
bool showsWhole(const QLineEdit* box)
{
    return QFontMetrics(box->font()).horizontalAdvance(box->text()) + 1 <= textRoom(box);
}

// The screens the desk is run on, with the factor the layouts are drawn at there.
const struct {
    // Goes into the names of the data rows, so that a failure tells the screen it happened on.
    const char* name;
    int width;
    int height;
} kScreens[] = {{"1024x768", 1024, 768}, {"1280x1024", 1280, 1024}, {"1920x1080", 1920, 1080}};

// The background expected behind the verdict "Не давать". For other verdicts, and for an empty
// panel, the box is expected to have the window's own colour.
const QColor kWarning(255, 106, 106);

} // namespace

// QtTest runs each private slot as a test, once for each row of the matching _data slot if there
// is one. initTestCase writes one SQLite directory, and the tests share it through m_directory
// unless they make a directory of their own. They only search it, and each test makes its own
// window, so no query, focus or notice carries over from one test to the next.
class FormsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed before the temporary directory that holds its
    // database is removed. It is a pointer because it can be made only once initTestCase has
    // written that database.
    std::unique_ptr<Directory> m_directory;

    // Returns a window ready for keyboard tests: focus and key events go where an operator's would
    // only while the window is active.
    std::unique_ptr<DirectoryForm> shown(int window, const QString& edition = u"A"_s)
    {
        auto form = makeForm(window, editionNamed(edition), *m_directory);
        form->show();
        // QVERIFY cannot stand here, as it returns without a value and this function has to return
        // one. The test goes on after the warning, and its own focus checks then tell what went
        // wrong.
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("window did not become active");
        return form;
    }

private Q_SLOTS:
    // Runs once, before the other tests; if it fails, QtTest skips them. The rows are written
    // before the Directory is made on the same path.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        writeSqliteDirectory(m_dir.path(), windowRows());
        m_directory = std::make_unique<Directory>(sqliteAlias(m_dir.path()));
    }

    // A row name gives the edition and the window, so "B1" is window 1 of edition B. Places and
    // font sizes are pixels at scale 1.0. The same control often has a row for both editions
    // because its place differs: DBGrid2 of window 1 is 313 high in A and 345 in B.
    void layout_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QColor>("colour"); // invalid: not checked
        QTest::addColumn<QString>("text"); // null: not checked

        // A default QColor is invalid, and layout() takes that as a colour not to check.
        const QColor none;
        QTest::newRow("A1 DBGrid2") << u"A"_s << 1 << u"DBGrid2"_s << QRect(5, 8, 1004, 313) << 13 << false << none
                                    << QString();
        QTest::newRow("B1 DBGrid2") << u"B"_s << 1 << u"DBGrid2"_s << QRect(5, 8, 1004, 345) << 13 << false << none
                                    << QString();
        QTest::newRow("A1 Edit2") << u"A"_s << 1 << u"Edit2"_s << QRect(5, 385, 263, 35) << 27 << true
                                  << colours::windowText << QString();
        QTest::newRow("B1 Edit2") << u"B"_s << 1 << u"Edit2"_s << QRect(5, 417, 263, 35) << 27 << true
                                  << colours::windowText << QString();
        QTest::newRow("A1 Label1") << u"A"_s << 1 << u"Label1"_s << QRect(274, 388, 78, 22) << 19 << true
                                   << colours::green << u"\"Ф.И.О\""_s;
        QTest::newRow("A1 Label23") << u"A"_s << 1 << u"Label23"_s << QRect(467, 357, 545, 23) << 20 << true
                                    << colours::purple << u"Отображение результатов поиска позиционно, по строчно..."_s;
        QTest::newRow("B1 Label23") << u"B"_s << 1 << u"Label23"_s << QRect(443, 389, 566, 24) << 21 << true
                                    << colours::purple << QString();
        QTest::newRow("A1 DBEdit5") << u"A"_s << 1 << u"DBEdit5"_s << QRect(498, 385, 515, 37) << 27 << true
                                    << colours::maroon << QString();
        QTest::newRow("B1 DBEdit5") << u"B"_s << 1 << u"DBEdit5"_s << QRect(508, 417, 501, 37) << 27 << true
                                    << colours::maroon << QString();
        QTest::newRow("B1 Label14") << u"B"_s << 1 << u"Label14"_s << QRect(141, 361, 525, 23) << 20 << true
                                    << colours::maroon << u"Количество записей удовлетворяющих условиям запроса"_s;
        QTest::newRow("A1 Label13") << u"A"_s << 1 << u"Label13"_s << QRect(470, 617, 23, 23) << 21 << false
                                    << colours::red << u"F8"_s;
        QTest::newRow("A1 Button5") << u"A"_s << 1 << u"Button5"_s << QRect(752, 671, 157, 24) << 15 << true << none
                                    << u"Завершение работы"_s;
        QTest::newRow("B1 Button5") << u"B"_s << 1 << u"Button5"_s << QRect(849, 679, 157, 24) << 15 << true << none
                                    << u"Завершение работы"_s;
        QTest::newRow("A1 Label12") << u"A"_s << 1 << u"Label12"_s << QRect(600, 620, 147, 22) << 20 << false
                                    << colours::red << u"Информации нет"_s;
        QTest::newRow("A2 DBGrid2") << u"A"_s << 2 << u"DBGrid2"_s << QRect(8, 8, 1001, 297) << 15 << false << none
                                    << QString();
        QTest::newRow("B2 Edit8") << u"B"_s << 2 << u"Edit8"_s << QRect(4, 572, 269, 34) << 24 << true
                                  << colours::windowText << QString();
        QTest::newRow("A2 DBEdit9") << u"A"_s << 2 << u"DBEdit9"_s << QRect(480, 564, 530, 34) << 24 << true
                                    << colours::maroon << QString();
        QTest::newRow("B2 DBEdit9") << u"B"_s << 2 << u"DBEdit9"_s << QRect(480, 572, 529, 34) << 24 << true
                                    << colours::maroon << QString();
        QTest::newRow("B2 Label10") << u"B"_s << 2 << u"Label10"_s << QRect(280, 386, 83, 19) << 17 << true
                                    << colours::green << u"\"Абонент\""_s;
        QTest::newRow("A2 Button5") << u"A"_s << 2 << u"Button5"_s << QRect(797, 312, 114, 25) << 15 << true << none
                                    << u"Рекомендации"_s;
        QTest::newRow("B2 Button3") << u"B"_s << 2 << u"Button3"_s << QRect(846, 681, 159, 25) << 15 << true << none
                                    << u"Завершение работы"_s;
        QTest::newRow("B2 DBEdit3") << u"B"_s << 2 << u"DBEdit3"_s << QRect(718, 318, 57, 27) << 16 << true
                                    << colours::navy << QString();
        QTest::newRow("A2 Label13") << u"A"_s << 2 << u"Label13"_s << QRect(452, 637, 23, 23) << 21 << false
                                    << colours::red << u"F9"_s;
    }

    void layout()
    {
        QFETCH(QString, edition);
        QFETCH(int, window);
        QFETCH(QString, control);
        QFETCH(QRect, place);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFETCH(QColor, colour);
        QFETCH(QString, text);

        // The window is never shown here, so the places compared are those its construction sets,
        // before any resizing by the window system.
        auto form = makeForm(window, editionNamed(edition), *m_directory);
        // Looked up as a plain QWidget, since the table mixes grids, edit boxes, labels and
        // buttons.
        QWidget* w = child(form.get(), control);
        QCOMPARE(w->geometry(), place);
        QCOMPARE(w->font().pixelSize(), pixelSize);
        QCOMPARE(w->font().bold(), bold);
        if (colour.isValid()) {
            // A label draws its text in the WindowText role and an edit box in Text, so the role
            // to compare depends on the type of the control.
            const bool isLabel = qobject_cast<QLabel*>(w) != nullptr;
            QCOMPARE(w->palette().color(isLabel ? QPalette::WindowText : QPalette::Text), colour);
        }
        if (!text.isNull()) {
            // A text can be given for labels and push buttons only. For any other control the
            // lookup as QPushButton would find nothing and end the run.
            if (auto* label = qobject_cast<QLabel*>(w))
                QCOMPARE(label->text(), text);
            else
                QCOMPARE(child<QPushButton>(form.get(), control)->text(), text);
        }
    }

    // Columns count from 0, and a width of -1 means that the width is not checked. The editions
    // differ here too: the house column of window 1 is 21 wide and left-aligned in A, 36 wide and
    // right-aligned in B.
    void gridColumns_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("cellAlignment");
        QTest::newRow("A1 marker") << u"A"_s << 1 << 0 << u"!"_s << 13 << int(Qt::AlignHCenter);
        QTest::newRow("B1 marker") << u"B"_s << 1 << 0 << u"!"_s << 13 << int(Qt::AlignHCenter);
        QTest::newRow("A2 marker") << u"A"_s << 2 << 0 << u"!"_s << 13 << int(Qt::AlignHCenter);
        QTest::newRow("B2 marker") << u"B"_s << 2 << 0 << u"!"_s << 13 << int(Qt::AlignHCenter);
        QTest::newRow("A1 house") << u"A"_s << 1 << 3 << u"Д"_s << 21 << int(Qt::AlignLeft);
        QTest::newRow("B1 house") << u"B"_s << 1 << 3 << u"Д"_s << 36 << int(Qt::AlignRight);
        QTest::newRow("B1 flat") << u"B"_s << 1 << 5 << u"Кв"_s << 29 << int(Qt::AlignRight);
        QTest::newRow("A1 phone") << u"A"_s << 1 << 6 << u"Телефон"_s << 58 << int(Qt::AlignRight);
        QTest::newRow("A2 street") << u"A"_s << 2 << 2 << u"Улица"_s << 153 << int(Qt::AlignLeft);
        QTest::newRow("B2 body") << u"B"_s << 2 << 4 << u"Кр"_s << 19 << int(Qt::AlignRight);
        QTest::newRow("A2 flat") << u"A"_s << 2 << 8 << u"Квартира"_s << -1 << int(Qt::AlignLeft);
    }

    void gridColumns()
    {
        QFETCH(QString, edition);
        QFETCH(int, window);
        QFETCH(int, column);
        QFETCH(QString, title);
        QFETCH(int, width);
        QFETCH(int, cellAlignment);
        auto form = makeForm(window, editionNamed(edition), *m_directory);
        const GridModel* model = form->DBGrid2->gridModel();
        // The enterprise grid has one column more, so column 8, used by the row "A2 flat", exists
        // in window 2 only.
        QCOMPARE(model->columnCount(), window == 1 ? 8 : 9);
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), title);
        if (width >= 0)
            QCOMPARE(form->DBGrid2->columnWidth(column), width);
        if (column == 0) // the columns after the marker start where its width ends
            QCOMPARE(form->DBGrid2->columnViewportPosition(1), width);
        // The mask drops the vertical flags, so a cell that is also centred vertically still
        // compares equal to a plain AlignLeft, AlignRight or AlignHCenter.
        QCOMPARE(int(model->gridColumns()[column].cellAlignment & Qt::AlignHorizontal_Mask), cellAlignment);
        QCOMPARE(form->DBGrid2->horizontalHeader()->font().pixelSize(), 11);
        QVERIFY(form->DBGrid2->horizontalHeader()->font().bold());
        QCOMPARE(form->DBGrid2->horizontalHeader()->palette().color(QPalette::ButtonText), colours::navy);
    }

    // The last value is the place of the window with its frame once it is no longer maximized. It
    // differs between the editions and between the windows.
    void window_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("normal");
        QTest::newRow("A1") << u"A"_s << 1 << u"Справочная служба - частные лица"_s << QRect(0, 11, 1023, 730);
        QTest::newRow("B1") << u"B"_s << 1 << u"Справочная служба - частные лица"_s << QRect(0, 0, 1024, 740);
        QTest::newRow("A2") << u"A"_s << 2 << u"Справочная служба - предприятия"_s << QRect(1, 0, 1023, 738);
        QTest::newRow("B2") << u"B"_s << 2 << u"Справочная служба - предприятия"_s << QRect(0, 0, 1024, 740);
    }

    void window()
    {
        QFETCH(QString, edition);
        QFETCH(int, window);
        QFETCH(QString, caption);
        QFETCH(QRect, normal);
        auto form = makeForm(window, editionNamed(edition), *m_directory);
        QCOMPARE(form->objectName(), window == 1 ? u"Form1"_s : u"Form2"_s);
        QCOMPARE(form->windowTitle(), caption);
        // Checked before show(), so the window itself has to ask for the maximized state; no later
        // call of the test brings it about.
        QVERIFY(form->windowState() & Qt::WindowMaximized);
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        // The window opens maximized but offers no button for it, while the minimize button and
        // the system menu stay.
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(form->palette().color(QPalette::Window), form->palette().color(QPalette::Button));
        // One tick a second: the ticks that notice() sends by hand each stand for a second of the
        // running program. Stopping the timer in makeForm leaves its interval as it was.
        QCOMPARE(form->Timer1->interval(), 1000);

        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(form->isMaximized());
        form->showNormal();
        // The window system carries out showNormal() in its own time, so the comparison is
        // repeated until it holds or times out. frameGeometry() includes the title bar and
        // borders, as the expected places do.
        QTRY_COMPARE(form->frameGeometry(), normal);
    }

    void fontsHaveCyrillic()
    {
        auto form = makeForm(1, Edition::a(), *m_directory);
        const QFont text = child(form.get(), u"Edit2"_s)->font();
        // QFontInfo names the font that was really matched, while QFont only repeats the request.
        // With the family missing on the machine, the font's own name would still look right.
        QCOMPARE(QFontInfo(text).family(), u"Liberation Serif"_s);
        const QFont titles = form->DBGrid2->horizontalHeader()->font();
        QCOMPARE(QFontInfo(titles).family(), u"Liberation Sans"_s);
        // inFont() tells whether the font has the character itself. Ё and ё are worth testing
        // because they lie outside the run from А to я in Unicode, so a font may have the other
        // letters and lack these two.
        for (const QFont& font : {text, titles}) {
            const QFontMetrics metrics(font);
            for (QChar ch : u"ЖЁжёЩщ"_s)
                QVERIFY2(metrics.inFont(ch), qPrintable(QFontInfo(font).family() + u' ' + ch));
        }
    }

    // The grid has its titles before there is any query. The count box is empty, not "0": a zero
    // appears only after a search that counted nothing, as notice() checks, and the notice stays
    // hidden until then.
    void beforeFirstSearch()
    {
        auto form = shown(1);
        QCOMPARE(form->DBGrid2->model()->rowCount(), 0);
        QCOMPARE(form->DBGrid2->model()->headerData(1, Qt::Horizontal).toString(), u"Абонент"_s);
        QCOMPARE(child<QLineEdit>(form.get(), u"DBEdit3"_s)->text(), QString());
        QVERIFY(child(form.get(), u"Label12"_s)->isHidden());
        QVERIFY(!form->Query2->isOpen());
    }

    // A search typed and run with Enter: rows, count, verdict on its colour, blanked zeros and the phone box
    // after the search and after a click on the row.
    void search_data()
    {
        // The expected phones agree with one rule: if "42" stands at the position of the refresh,
        // counted from 1, the first five characters are dropped. 1421234567 has it at position 2,
        // so the search shows 34567 and a click, with position 1, the whole number. For 4212345678
        // it is the other way round: whole after the search, 45678 after a click.
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("flat");
        QTest::addColumn<QString>("phoneAfterSearch");
        QTest::addColumn<QString>("phoneAfterClick");

        // Private persons: the search ends with position 2, a click shows position 1.
        QTest::newRow("A1 1421234567") << u"A"_s << 1 << u"Абрамов"_s << u"Не давать"_s << true << QString() << u"5"_s
                                       << u"34567"_s << u"1421234567"_s;
        QTest::newRow("A1 4212345678") << u"A"_s << 1 << u"Белова"_s << u"Давать"_s << false << u"1"_s << QString()
                                       << u"4212345678"_s << u"45678"_s;
        // Three edge cases in one row. The marker "!!" does not withhold the phone, as only a
        // single "!" does in these tables; the body "00" is shown, as only "0" is blanked; and
        // 342000, cut by five characters at position 2, leaves "0".
        QTest::newRow("A1 342000") << u"A"_s << 1 << u"Васин"_s << u"Давать"_s << false << u"00"_s << u"10"_s << u"0"_s
                                   << u"342000"_s;
        // The phone is shorter than the five characters to drop: with "42" at position 1, a click
        // leaves the box empty instead of failing.
        QTest::newRow("A1 425") << u"A"_s << 1 << u"Гусев"_s << u"Давать"_s << false << QString() << QString()
                                << u"425"_s << QString();
        // No "42" at either position, so the number stays whole in both refreshes.
        QTest::newRow("A1 123456") << u"A"_s << 1 << u"Дмитриева"_s << u"Давать"_s << false << u"2"_s << u"8"_s
                                   << u"123456"_s << u"123456"_s;
        QTest::newRow("B1 4212345678") << u"B"_s << 1 << u"Белова"_s << u"Давать"_s << false << u"1"_s << QString()
                                       << u"4212345678"_s << u"45678"_s;
        // Enterprises: position 2 for both.
        QTest::newRow("A2 1421234567") << u"A"_s << 2 << u"Аптека"_s << u"Давать"_s << false << QString() << QString()
                                       << u"34567"_s << u"34567"_s;
        QTest::newRow("A2 4212345678") << u"A"_s << 2 << u"Библиотека"_s << u"Не давать"_s << true << u"1"_s
                                       << QString() << u"4212345678"_s << u"4212345678"_s;
        QTest::newRow("A2 342000") << u"A"_s << 2 << u"Вокзал"_s << u"Давать"_s << false << QString() << u"2"_s
                                   << u"0"_s << u"0"_s;
        QTest::newRow("A2 425") << u"A"_s << 2 << u"Гараж"_s << u"Давать"_s << false << QString() << QString()
                                << u"425"_s << u"425"_s;
        QTest::newRow("B2 123456") << u"B"_s << 2 << u"Детский"_s << u"Давать"_s << false << u"2"_s << QString()
                                   << u"123456"_s << u"123456"_s;
    }

    void search()
    {
        QFETCH(QString, edition);
        QFETCH(int, window);
        QFETCH(QString, text);
        QFETCH(QString, verdict);
        QFETCH(bool, warning);
        QFETCH(QString, body);
        QFETCH(QString, flat);
        QFETCH(QString, phoneAfterSearch);
        QFETCH(QString, phoneAfterClick);

        auto form = shown(window, edition);
        // The role "name" leads to the name field of either window, so the data rows need no
        // control names.
        const QString nameField = searchField(form.get(), window, u"name")->objectName();
        const QString permissionBox = window == 1 ? u"DBEdit2"_s : u"DBEdit8"_s;
        const QString phoneBox = window == 1 ? u"Edit6"_s : u"Edit7"_s;
        // Window 1 is searched with the main Enter key and window 2 with the one on the number
        // pad, so both have to start a search.
        runSearch(*form, nameField, text, window == 1 ? Qt::Key_Return : Qt::Key_Enter);

        QAbstractItemModel* rows = form->DBGrid2->model();
        QCOMPARE(rows->rowCount(), 1);
        QVERIFY(rows->data(rows->index(0, 1)).toString().startsWith(text));
        QCOMPARE(child<QLineEdit>(form.get(), u"DBEdit3"_s)->text(), u"1"_s);
        // A search moves the focus from the field to the grid, so the arrow keys work on the
        // result at once.
        QCOMPARE(QApplication::focusWidget(), form->DBGrid2);
        auto* permission = child<QLineEdit>(form.get(), permissionBox);
        QCOMPARE(permission->text(), verdict);
        // The background goes with the verdict: the warning colour for "Не давать", the window's
        // colour for "Давать".
        QCOMPARE(baseColour(permission), warning ? kWarning : form->windowColour());
        QCOMPARE(child<QLineEdit>(form.get(), u"DBEdit12"_s)->text(), body);
        QCOMPARE(child<QLineEdit>(form.get(), u"DBEdit7"_s)->text(), flat);
        auto* phone = child<QLineEdit>(form.get(), phoneBox);
        QCOMPARE(phone->text(), phoneAfterSearch);

        // The click falls on the row that is already current, so a refresh must follow from the
        // click itself and not from a change of row. visualRect() is in viewport coordinates,
        // hence the click on viewport().
        const QRect cell = form->DBGrid2->visualRect(rows->index(0, 2));
        QTest::mouseClick(form->DBGrid2->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(phone->text(), phoneAfterClick);
        QCOMPARE(permission->text(), verdict);
    }

    // The private persons window writes the phone box twice: the scroll refresh on opening (position 1), then
    // the search's own refresh (position 2).
    void personsPhoneBoxWrittenTwice()
    {
        auto form = shown(1);
        // textChanged is sent only when the text differs from the one before, so the number has to
        // look different at each step. Белова's does: empty, then 45678, then 4212345678. With
        // 123456 the second write would go unseen and the count would be 1.
        QSignalSpy writes(child<QLineEdit>(form.get(), u"Edit6"_s), &QLineEdit::textChanged);
        runSearch(*form, u"Edit2"_s, u"Белова"_s);
        QCOMPARE(writes.size(), 2);
        QCOMPARE(writes.at(0).at(0).toString(), u"45678"_s);
        QCOMPARE(writes.at(1).at(0).toString(), u"4212345678"_s);
    }

    void notice_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("nameField");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("found");
        QTest::newRow("Form1") << 1 << u"Edit2"_s << u"Label12"_s << u"Абрамов"_s;
        QTest::newRow("Form2") << 2 << u"Edit9"_s << u"Label21"_s << u"Аптека"_s;
    }

    void notice()
    {
        QFETCH(int, window);
        QFETCH(QString, nameField);
        QFETCH(QString, notice);
        QFETCH(QString, found);
        auto form = shown(window);
        QWidget* label = child(form.get(), notice);
        // A value that no tick of this test could reach, so the 0 found after the search can only
        // come from the search resetting it.
        form->NoticeTicks = 500;
        runSearch(*form, nameField, u"Яяя"_s);
        QCOMPARE(child<QLineEdit>(form.get(), u"DBEdit3"_s)->text(), u"0"_s);
        QCOMPARE(form->DBGrid2->model()->rowCount(), 0);
        QVERIFY(!label->isHidden());
        QCOMPARE(form->NoticeTicks, 0);

        // A search that finds rows leaves the notice up and starts its time afresh.
        for (int i = 0; i < 5; ++i)
            form->Timer1Timer();
        // The five ticks before this search make the reset visible: without it NoticeTicks would
        // still be 5.
        runSearch(*form, nameField, found);
        QCOMPARE(form->DBGrid2->model()->rowCount(), 1);
        QVERIFY(!label->isHidden());
        QCOMPARE(form->NoticeTicks, 0);

        // Counted from the reset, the notice stays up for ten ticks. The eleventh hides it and
        // sets the counter back to 0.
        for (int i = 1; i <= 10; ++i) {
            form->Timer1Timer();
            QVERIFY2(!label->isHidden(), qPrintable(QString::number(i)));
        }
        form->Timer1Timer();
        QVERIFY(label->isHidden());
        QCOMPARE(form->NoticeTicks, 0);
        // The counter goes on while the notice is hidden: the twelfth tick takes it from 0 to 1. A
        // search that shows the notice therefore has to reset it, or the notice would stay up for
        // less than its full time.
        form->Timer1Timer();
        QCOMPARE(form->NoticeTicks, 1);
    }

    // A first row without a phone is no error: the search completes with the new count and its refresh.
    void absentPhoneCompletesSearch()
    {
        auto form = shown(1);
        auto* phone = child<QLineEdit>(form.get(), u"Edit6"_s);
        auto* count = child<QLineEdit>(form.get(), u"DBEdit3"_s);
        runSearch(*form, u"Edit2"_s, u"Абрамов"_s);
        // Fills the phone box first. The next search has to empty it, and a number left over from
        // Абрамов would show up there.
        QCOMPARE(phone->text(), u"34567"_s);

        runSearch(*form, u"Edit2"_s, u"Е"_s); // Егоров (no phone), then Ежова
        QCOMPARE(form->DBGrid2->model()->rowCount(), 2);
        // Two rows but a count of 1: the count leaves out the row whose phone is null, while the
        // grid still lists it. The row without a phone is also the current one, so its empty phone
        // is what the panel shows.
        QCOMPARE(count->text(), u"1"_s);
        QCOMPARE(form->Query2->currentRow(), 0);
        QCOMPARE(phone->text(), QString());
        QCOMPARE(child<QLineEdit>(form.get(), u"DBEdit2"_s)->text(), u"Давать"_s);
        QVERIFY(child(form.get(), u"Label12"_s)->isHidden());

        runSearch(*form, u"Edit2"_s, u"Егоров"_s); // its one row has no phone: nothing counted
        QCOMPARE(form->DBGrid2->model()->rowCount(), 1);
        QCOMPARE(count->text(), u"0"_s);
        // The notice goes by the count and not by the rows: the grid has a row here, yet the count
        // is 0 and the notice comes up.
        QVERIFY(!child(form.get(), u"Label12"_s)->isHidden());
    }

    // Each row searches for one of the three numbers of the same enterprise. The result is the
    // same three rows, and only the current row differs.
    void enterprisePhonePath_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("first") << u"421111"_s << 0 << u"Приёмная"_s << u"Давать"_s;
        QTest::newRow("middle") << u"422222"_s << 1 << u"Бухгалтерия"_s << u"Давать"_s;
        QTest::newRow("last, marked") << u"423333"_s << 2 << u"Директор"_s << u"Не давать"_s;
    }

    void enterprisePhonePath()
    {
        QFETCH(QString, phone);
        QFETCH(int, row);
        QFETCH(QString, department);
        QFETCH(QString, verdict);
        auto form = shown(2);
        // Typed without Enter, and no enterprise has such a name. If the phone search also used
        // this field, it would find nothing and the row count below would fail.
        typeText(child(form.get(), u"Edit9"_s), u"Ничто"_s); // ignored on the phone path
        runSearch(*form, u"Edit6"_s, phone);
        // A search by phone brings the whole enterprise: 422222 belongs to one row, but all three
        // are listed, and row 1 becomes the current one.
        QCOMPARE(form->DBGrid2->model()->rowCount(), 3);
        QCOMPARE(child<QLineEdit>(form.get(), u"DBEdit3"_s)->text(), u"3"_s);
        QCOMPARE(form->Query2->currentRow(), row);
        QCOMPARE(form->DBGrid2->currentIndex().row(), row);
        // The department and verdict boxes are bound to the current row, so they show that the
        // panel was refreshed for the row of the phone and not for the first row.
        QCOMPARE(child<QLineEdit>(form.get(), u"DBEdit9"_s)->text(), department);
        QCOMPARE(child<QLineEdit>(form.get(), u"DBEdit8"_s)->text(), verdict);
        QCOMPARE(child<QLineEdit>(form.get(), u"Edit7"_s)->text(), phone);
    }

    // The grid's current row and the query's are one: each follows the other, and the grid's key handler
    // refreshes the row it leaves before the move.
    void gridAndQueryShareCurrentRow()
    {
        auto form = shown(1);
        auto* name = child<QLineEdit>(form.get(), u"DBEdit5"_s);
        auto* phone = child<QLineEdit>(form.get(), u"Edit6"_s);
        runSearch(*form, u"Edit3"_s, u"Ленина"_s); // Абрамов, Егоров
        QCOMPARE(form->DBGrid2->model()->rowCount(), 2);

        // First direction: the query moves and the grid has to follow.
        form->Query2->next();
        QCOMPARE(form->DBGrid2->currentIndex().row(), 1);
        QVERIFY(name->text().startsWith(u"Егоров"_s));

        // Second direction: the grid moves and the query has to follow, together with the name box
        // bound to it.
        form->DBGrid2->setCurrentIndex(form->DBGrid2->model()->index(0, 1));
        QCOMPARE(form->Query2->currentRow(), 0);
        QVERIFY(name->text().startsWith(u"Абрамов"_s));
        QCOMPARE(phone->text(), u"1421234567"_s); // the scroll refresh, position 1

        // Made only now, so that writes of the search and of the two moves above are not counted.
        QSignalSpy writes(phone, &QLineEdit::textChanged);
        QTest::keyClick(form->DBGrid2, Qt::Key_Down);
        QCOMPARE(form->Query2->currentRow(), 1);
        QVERIFY(name->text().startsWith(u"Егоров"_s));
        // Both writes change the text and so are seen: the box goes from 1421234567 to 34567 for
        // the row being left, then to empty, as Егоров has no phone.
        QCOMPARE(writes.size(), 2);
        QCOMPARE(writes.at(0).at(0).toString(), u"34567"_s); // key down: the old row, position 2
        QCOMPARE(writes.at(1).at(0).toString(), QString()); // the scroll refresh of the new row

        // Typing a letter in the grid moves nowhere, not even to the name it begins.
        typeText(form->DBGrid2, u"А"_s);
        // Item views in Qt look up typed letters by default. "А" would match Абрамов in row 0, so
        // staying on row 1 shows that the grid does not do this.
        QCOMPARE(form->Query2->currentRow(), 1);
    }

    // The phone box shows every digit the phone step writes, at every screen size: in the layout's font and
    // place while the number fits, in a smaller font (never below the grid's type) or a wider box otherwise.
    void phoneBoxShowsWhole_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("edition");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("phone");
        // Twenty digits, the longest length in the table; shorter phones are cut from the left end
        // of this one.
        const QString digits = u"42123456789012345678"_s;
        for (const auto& screen : kScreens) {
            const double scale = scaleForScreen(screen.width, screen.height);
            for (int window : {1, 2}) {
                for (int length : {6, 7, 10, 12, 16, 20}) {
                    // Spreads the editions over the lengths without doubling the table: 12, 16 and
                    // 20 digits run in edition B, and 6, 7 and 10 in A.
                    const QString edition = length % 4 == 0 ? u"B"_s : u"A"_s;
                    QTest::addRow("%s Form%d %s %d digits", screen.name, window, qPrintable(edition), length)
                        << window << edition << scale << digits.left(length);
                }
            }
        }
    }

    void phoneBoxShowsWhole()
    {
        QFETCH(int, window);
        QFETCH(QString, edition);
        QFETCH(double, scale);
        QFETCH(QString, phone);
        auto form = makeForm(window, editionNamed(edition), *m_directory, scale);
        const DisplayScale s {scale};
        auto* box = child<FittingEdit>(form.get(), window == 1 ? u"Edit6"_s : u"Edit7"_s);
        // Taken before any text is set, so it is the place given by the layout, against which the
        // later places are compared.
        const QRect place = box->geometry();
        const int layoutSize = s.font(25);
        QCOMPARE(box->font().pixelSize(), layoutSize);

        box->setText(phone);
        // Measured by showsWhole() from the style and not by asking the box, so a mistake in the
        // box's own reckoning is not repeated in the check. isElided() is asked separately below.
        QVERIFY2(showsWhole(box), qPrintable(u"%1 px in a box of %2"_s.arg(box->font().pixelSize()).arg(box->width())));
        QVERIFY(!box->isElided());
        QVERIFY(box->font().pixelSize() >= s.font(15));
        // A box that needs more room may grow to the right only: its upper left corner and its
        // height stay where the layout put them.
        QCOMPARE(box->geometry().topLeft(), place.topLeft());
        QCOMPARE(box->height(), place.height());
        // Six digits have to fit as the layout stands, so neither the font nor the width may
        // change for them.
        if (phone.size() <= 6) {
            QCOMPARE(box->font().pixelSize(), layoutSize);
            QCOMPARE(box->geometry(), place);
        }
        // A shorter number afterwards gets the layout's font and place back where it fits.
        box->setText(phone.left(6));
        // Shrinking must not stick. If the box started from its last size instead of the layout's,
        // one long number would leave the following ones small.
        QCOMPARE(box->font().pixelSize(), layoutSize);
        QCOMPARE(box->geometry(), place);
    }

    // The grid's phone column is as wide as the longest phone of the rows in view needs, and keeps its layout
    // width while the phones fit.
    void gridPhoneColumnShowsWhole_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("name");
        // The names lead to one row each: Абрамов and Аптека have ten-digit phones, which need a
        // wider column, Дмитриева and Детский six-digit ones.
        QTest::addColumn<bool>("fits"); // the phones of the result fit the layout's width
        for (const auto& screen : kScreens) {
            const double scale = scaleForScreen(screen.width, screen.height);
            QTest::addRow("%s Form1 ten digits", screen.name) << 1 << scale << u"Абрамов"_s << false;
            QTest::addRow("%s Form2 ten digits", screen.name) << 2 << scale << u"Аптека"_s << false;
            QTest::addRow("%s Form1 six digits", screen.name) << 1 << scale << u"Дмитриева"_s << true;
            QTest::addRow("%s Form2 six digits", screen.name) << 2 << scale << u"Детский"_s << true;
        }
    }

    void gridPhoneColumnShowsWhole()
    {
        QFETCH(int, window);
        QFETCH(double, scale);
        QFETCH(QString, name);
        QFETCH(bool, fits);
        auto form = makeForm(window, Edition::a(), *m_directory, scale);
        // The width depends on the rows in view, so the grid has to be on screen with its real
        // height before the search fills it.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        runSearch(*form, searchField(form.get(), window, u"name")->objectName(), name);
        DBGrid* grid = form->DBGrid2;
        const int column = grid->phoneColumn();
        QCOMPARE(grid->model()->headerData(column, Qt::Horizontal).toString(), u"Телефон"_s);
        const QString phone = grid->model()->index(0, column).data().toString();
        QVERIFY(!phone.isEmpty());

        // The cell's text, its margins on both sides and the grid line.
        QStyleOptionViewItem option;
        option.initFrom(grid);
        // The focus frame margin plus one pixel is what the common Qt styles leave free on each
        // side of a cell's text. If the style gives 2, the margin is 3, and a text 50 wide needs
        // 50 + 6 + 1 = 57 pixels.
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, grid) + 1;
        const QFontMetrics cells(layoutFont(textFamily(), DisplayScale {scale}.font(15), true));
        const int needed = cells.horizontalAdvance(phone) + 2 * margin + 1;
        QVERIFY2(grid->columnWidth(column) >= needed,
            qPrintable(u"%1 of %2 needed"_s.arg(grid->columnWidth(column)).arg(needed)));
        // The lower bound above would also accept a column that is too wide. For phones that fit,
        // the width has to be exactly that of the layout.
        if (fits)
            QCOMPARE(grid->columnWidth(column), DisplayScale {scale}(window == 1 ? 58 : 57));
    }

    // A detail box whose value is too long even in the smallest font shows an elision mark and the whole value
    // as its tooltip; a value that fits has no tooltip.
    void detailBoxElidesWithTooltip()
    {
        auto form = makeForm(2, Edition::a(), *m_directory);
        auto* street = child<FittingEdit>(form.get(), u"DBEdit6"_s);
        const QString longStreet = u"Улица имени Героев Советского Союза лётчиков-испытателей Дальнего Востока"_s;
        street->setText(longStreet);
        QVERIFY(street->isElided());
        QCOMPARE(street->toolTip(), longStreet);
        // Only the drawing is shortened. text() keeps the whole value, so code that reads the box
        // never gets the elision mark.
        QCOMPARE(street->text(), longStreet);
        QVERIFY(street->font().pixelSize() >= 15);
        street->setText(u"Мира пр."_s);
        QVERIFY(!street->isElided());
        QCOMPARE(street->toolTip(), QString());
        // The short value gets the layout's size back; the smaller font of the long street must
        // not remain.
        QCOMPARE(street->font().pixelSize(), 19);
    }

    // On a larger screen the whole window grows by one factor: every place and font of the layout multiplied.
    void scaledLayout_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<double>("factor");
        // Matched to kScreens by index, so both have to keep the same order. Each is the smaller
        // of width / 1024 and height / 768, so the window fits both ways: 1280x1024 gives 1.25 and
        // 1.333, hence 1.25; 1920x1080 gives 1.875 and 1.40625, hence 1.40625.
        const double factors[] = {1.0, 1.25, 1.40625};
        for (int i = 0; i < 3; ++i) {
            for (int window : {1, 2}) {
                for (const QString& edition : {u"A"_s, u"B"_s}) {
                    QTest::addRow("%s Form%d %s", kScreens[i].name, window, qPrintable(edition))
                        << window << edition << kScreens[i].width << kScreens[i].height << factors[i];
                }
            }
        }
    }

    void scaledLayout()
    {
        QFETCH(int, window);
        QFETCH(QString, edition);
        QFETCH(int, screenWidth);
        QFETCH(int, screenHeight);
        QFETCH(double, factor);
        // No factor is passed in, so the screen size alone decides it.
        const DisplayScale scale = displayScale(std::nullopt, screenWidth, screenHeight);
        QCOMPARE(scale.factor, factor);
        const Edition& e = editionNamed(edition);
        auto form = makeForm(window, e, *m_directory, scale.factor);
        const FormLayout& layout = window == 1 ? form1Layout() : form2Layout();
        // The layout tables hold the places of both editions side by side, and this index picks
        // the one for the edition under test.
        const int column = e.layoutColumn;
        // The four numbers are rounded one by one, and the expected place has to do the same to
        // match to the pixel. At 1.25 the grid of window 1 in edition A goes from 5, 8, 1004, 313
        // to 6, 10, 1255, 391.
        const auto multiplied = [&](const Place& p) {
            return QRect(
                qRound(p.left * factor), qRound(p.top * factor), qRound(p.width * factor), qRound(p.height * factor));
        };
        QCOMPARE(form->DBGrid2->geometry(), multiplied(layout.grid.place[column]));
        for (const ControlEntry& c : layout.controls) {
            QWidget* w = child(form.get(), c.name.toString());
            QCOMPARE(w->geometry(), multiplied(c.place[column]));
            // Edition B has a font height of its own only where it differs; 0 means that the
            // common one holds for both.
            const int height = column == 1 && c.fontHeightB != 0 ? c.fontHeightB : c.fontHeight;
            // Heights are stored as negative numbers, hence the minus. A height of -27 at 1.25 is
            // 33.75 and gives 33 pixels, where rounding to the nearest would give 34.
            QCOMPARE(w->font().pixelSize(), int(-height * factor)); // type rounded down, never outgrowing its place
        }
        const WindowPlace& normal = e.windowPlace(layout.window);
        // The place of the window when not maximized grows by the same factor as the controls in
        // it.
        QCOMPARE(form->normalPlace(), multiplied({normal.left, normal.top, normal.width, normal.height}));
        // Widths are rounded to the nearest and type is rounded down. At 1.40625 the marker column
        // is 18.28, so 18, and the title font 15.47, so 15.
        QCOMPARE(form->DBGrid2->columnWidth(0), qRound(13 * factor));
        QCOMPARE(form->DBGrid2->horizontalHeader()->font().pixelSize(), int(11 * factor));
    }

    // A search that finds nothing leaves no phone and no warning colour of the last subscriber beside the empty
    // panel, a "Не давать" one least of all.
    void emptyResultAfterWithheldRow_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("withheld");
        QTest::newRow("Form1") << 1 << u"Абрамов"_s;
        QTest::newRow("Form2") << 2 << u"Библиотека"_s;
    }

    void emptyResultAfterWithheldRow()
    {
        QFETCH(int, window);
        QFETCH(QString, withheld);
        auto form = shown(window);
        const QString nameField = searchField(form.get(), window, u"name")->objectName();
        auto* permission = child<QLineEdit>(form.get(), window == 1 ? u"DBEdit2"_s : u"DBEdit8"_s);
        auto* phone = child<QLineEdit>(form.get(), window == 1 ? u"Edit6"_s : u"Edit7"_s);
        // Puts a withheld subscriber into the panel. The three checks that follow make sure that
        // there is a verdict, a colour and a phone to be cleared by the empty search.
        runSearch(*form, nameField, withheld);
        QCOMPARE(permission->text(), u"Не давать"_s);
        QCOMPARE(baseColour(permission), kWarning);
        QVERIFY(!phone->text().isEmpty());

        runSearch(*form, nameField, u"Яяя"_s);
        QCOMPARE(child<QLineEdit>(form.get(), u"DBEdit3"_s)->text(), u"0"_s);
        QCOMPARE(phone->text(), QString());
        QCOMPARE(permission->text(), QString());
        // The colour has to be reset together with the text, since an empty box still in the
        // warning colour would look like a verdict.
        QCOMPARE(baseColour(permission), form->windowColour());
    }

    // In the enterprise window every move of the current row ends with the panel of the new row, also after the
    // keys that move the row without a refresh of their own.
    void enterpriseMoveRefreshes_data()
    {
        // Keys are separated by blanks and pressed one after another. The rows that go down and up
        // again end where they began, so they show a missing refresh on the way back: the panel
        // would still hold the last row, 423333 with its warning.
        QTest::addColumn<QString>("move");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("warning");
        QTest::newRow("Page Down") << u"PageDown"_s << 2 << u"423333"_s << true;
        QTest::newRow("Ctrl+End") << u"Ctrl+End"_s << 2 << u"423333"_s << true;
        QTest::newRow("Page Down, Page Up") << u"PageDown PageUp"_s << 0 << u"421111"_s << false;
        QTest::newRow("Ctrl+End, Ctrl+Home") << u"Ctrl+End Ctrl+Home"_s << 0 << u"421111"_s << false;
    }

    void enterpriseMoveRefreshes()
    {
        QFETCH(QString, move);
        QFETCH(int, row);
        QFETCH(QString, phone);
        QFETCH(bool, warning);
        auto form = shown(2);
        // Finds the three rows of one enterprise with the first one current. They all fit on one
        // page, so Page Down goes to the last row, just as Ctrl+End does.
        runSearch(*form, u"Edit6"_s, u"421111"_s);
        auto* phoneBox = child<QLineEdit>(form.get(), u"Edit7"_s);
        auto* permission = child<QLineEdit>(form.get(), u"DBEdit8"_s);
        QCOMPARE(form->Query2->currentRow(), 0);
        QCOMPARE(phoneBox->text(), u"421111"_s);

        for (const QString& step : move.split(u' ')) {
            {
                const bool ctrl = step.startsWith(u"Ctrl+");
                // "Ctrl+" has five characters, so "Ctrl+End" leaves "End".
                const QString name = ctrl ? step.mid(5) : step;
                // Home is the fallback, so a misspelt key in the data table would be pressed as
                // Home and not reported.
                const Qt::Key key = name == u"PageDown" ? Qt::Key_PageDown
                    : name == u"PageUp"                 ? Qt::Key_PageUp
                    : name == u"End"                    ? Qt::Key_End
                                                        : Qt::Key_Home;
                QTest::keyClick(form->DBGrid2, key, ctrl ? Qt::ControlModifier : Qt::NoModifier);
            }
            // Lets anything the move has queued run before the next key and before the panel is
            // checked.
            QCoreApplication::processEvents();
        }
        QCOMPARE(form->Query2->currentRow(), row);
        QCOMPARE(phoneBox->text(), phone);
        QCOMPARE(permission->text(), warning ? u"Не давать"_s : u"Давать"_s);
        QCOMPARE(baseColour(permission), warning ? kWarning : form->windowColour());
        // The department is compared with the query's own value for the current row, so the panel
        // and the query must agree and not just both have moved.
        QCOMPARE(child<QLineEdit>(form.get(), u"DBEdit9"_s)->text(), form->Query2->fieldValue(u"comment"_s).toString());
    }

    // The private persons window keeps its own order: a move in the grid ends with the record-scroll refresh
    // (position 1), and no later refresh rewrites it with position 2.
    void personsMoveKeepsScrollRefresh()
    {
        auto form = shown(1);
        runSearch(*form, u"Edit3"_s, u"Мира"_s); // Белова, Ежова
        auto* phone = child<QLineEdit>(form.get(), u"Edit6"_s);
        // Goes to Ежова first, so that Page Up really changes the row when it returns to Белова.
        form->DBGrid2->setCurrentIndex(form->DBGrid2->model()->index(1, 1));
        QTest::keyClick(form->DBGrid2, Qt::Key_PageUp);
        // Gives a refresh that came late the chance to run. With position 2 it would replace 45678
        // by the whole 4212345678, and the check below would fail.
        QCoreApplication::processEvents();
        QCOMPARE(form->Query2->currentRow(), 0);
        QCOMPARE(phone->text(), u"45678"_s);
    }

    void boundBoxShowsOnly()
    {
        auto form = shown(1);
        runSearch(*form, u"Edit3"_s, u"Ленина"_s);
        auto* name = child<QLineEdit>(form.get(), u"DBEdit5"_s);
        QVERIFY(name->isReadOnly());
        // Read-only holds back the operator's typing but not setText(), so the text can be changed
        // from here to see whether it reaches the query.
        name->setText(u"Другое имя"_s);
        QCOMPARE(form->Query2->fieldValue(u"name"_s).toString(), u"Абрамов Иван Петрович"_s);
        // Leaving the row and coming back makes the box load its value again, and the stored name
        // replaces the text set by hand.
        form->Query2->next();
        form->Query2->first();
        QCOMPARE(name->text(), u"Абрамов Иван Петрович"_s);
    }

    // Both orders end with DBGrid2, where the walk starts, so each list is a full circle. A
    // control that took the focus without being listed would shift the rest and fail the test.
    void tabOrder_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("Form1") << 1
                               << QStringList {u"Edit2"_s, u"Edit3"_s, u"Edit1"_s, u"Edit4"_s, u"Edit5"_s, u"Edit9"_s,
                                      u"Edit7"_s, u"Button2"_s, u"Button4"_s, u"Button3"_s, u"Button1"_s, u"Button5"_s,
                                      u"DBEdit3"_s, u"Edit6"_s, u"DBGrid2"_s};
        QTest::newRow("Form2") << 2
                               << QStringList {u"Edit9"_s, u"Edit3"_s, u"Edit1"_s, u"Edit4"_s, u"Edit5"_s, u"Edit6"_s,
                                      u"Edit8"_s, u"Edit2"_s, u"Button2"_s, u"Button4"_s, u"Button5"_s, u"Button1"_s,
                                      u"Button3"_s, u"Edit7"_s, u"DBGrid2"_s};
    }

    void tabOrder()
    {
        QFETCH(int, window);
        QFETCH(QStringList, order);
        auto form = shown(window);
        form->DBGrid2->setFocus();
        QStringList visited;
        for (int i = 0; i < order.size(); ++i) {
            // The key goes to whatever has the focus at that moment, so each step goes on from the
            // control the last one reached. The first press also shows that the grid passes Tab on
            // instead of moving from cell to cell.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, order);
    }

    // Enter presses the default button, or a push button that has the focus.
    void enterOnFocusedButton()
    {
        auto form1 = makeForm(1, Edition::a(), *m_directory);
        auto form2 = makeForm(2, Edition::a(), *m_directory);
        // Button4 opens the other window, so the two have to be linked before it is pressed.
        form1->setOtherWindow(form2.get());
        form1->show();
        QVERIFY(QTest::qWaitForWindowActive(form1.get()));
        form1->Button4->setFocus();
        QTest::keyClick(form1->Button4, Qt::Key_Return);
        QVERIFY(form2->isVisible());
        // In a search field Enter runs the search. The query still being closed shows that the
        // focused button was pressed instead, and not both.
        QVERIFY(!form1->Query2->isOpen());
    }

    void errorReachesCaller()
    {
        // Nothing exists at this path. Making the Directory and the window on it is expected to
        // succeed, and the error comes only when the search needs the database.
        Directory nowhere(sqliteAlias(m_dir.filePath(u"missing"_s)));
        TForm1 form(Edition::a(), nowhere, services());
        // The handler is called directly and not through a key press, because an exception must
        // not pass through Qt's event handling. Here it comes straight back to the caller.
        QVERIFY_THROWS_EXCEPTION(Error, form.Button2Click());
        QCOMPARE(form.DBGrid2->model()->rowCount(), 0);
    }

    // Repeats one search on PostgreSQL with the same rows, to show that the window behaves alike
    // on both databases. Without a test server it is skipped and not failed.
    void onPostgres()
    {
        const std::optional<PostgresServer> server = postgresServer();
        if (!server)
            QSKIP("no PostgreSQL test server (run through ctest)");
        createPostgresDatabase(*server, u"dirdesk_ui"_s);
        writePostgresDirectory(server->conninfo(u"dirdesk_ui"_s), windowRows());
        // Declared before the window, so it is still there when the window that uses it is
        // destroyed.
        Directory directory(postgresAlias(*server, u"dirdesk_ui"_s));
        TForm1 form(Edition::a(), directory, services());
        form.Timer1->stop();
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QSignalSpy writes(form.Edit6, &QLineEdit::textChanged);
        // Typed in lower case while the rows have "Ленина", so the search must ignore case for
        // Cyrillic letters too.
        runSearch(form, u"Edit3"_s, u"ленина"_s);
        QCOMPARE(form.DBGrid2->model()->rowCount(), 2);
        // Two rows but a count of 1, as on SQLite: Абрамов is counted, Егоров has no phone.
        QCOMPARE(form.DBEdit3->text(), u"1"_s);
        QCOMPARE(child<QLineEdit>(&form, u"DBEdit2"_s)->text(), u"Не давать"_s);
        // The two refreshes of a search again: 1421234567 with position 1, then 34567 with
        // position 2, which is what remains in the box.
        QCOMPARE(writes.size(), 2);
        QCOMPARE(form.Edit6->text(), u"34567"_s);
    }
};

// Supplies main() with an application object and runs the slots of FormsTest. The moc output is
// included after it because a class with Q_OBJECT that is defined in a source file needs its
// generated code in the same translation unit.
QTEST_MAIN(FormsTest)
#include "tst_forms.moc"
