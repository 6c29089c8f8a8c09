// The operator's keyboard on both windows: the field filters typed, pasted and deleted into the real edit
// boxes, the key map with its modifiers as the window sees key releases, ClearFields and its button, the grid's
// Tab, and the help viewer on Ctrl+F1 and on the buttons.

#include "tests/ui/Controls.h"
#include "tests/ui/DeskFixture.h"
#include "tests/ui/Typing.h"
#include "tests/ui/UiFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextBrowser>
#include <QWindow>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

namespace {

// Runs the operator's steps on a field: "type:TEXT", "paste:TEXT", "backspace", "caret:N", "clear".
void operate(QLineEdit* field, const QStringList& steps)
{
    // The steps run strictly in order on the one field, and each acts on the text and caret the
    // previous step left.
    for (const QString& step : steps) {
        // Everything after the first colon is the argument, so "type: " yields a single space and
        // "type:a:b" yields "a:b". A step without a colon yields an empty string.
        const QString arg = step.section(u':', 1);
        if (step.startsWith(u"type:")) {
            typeText(field, arg);
        } else if (step.startsWith(u"paste:")) {
            // A paste reaches the field as one change, while typing makes one change per
            // character. The filter rows depend on this: eight pasted digits and eight typed
            // digits end differently.
            QGuiApplication::clipboard()->setText(arg);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        } else if (step == u"backspace") {
            QTest::keyClick(field, Qt::Key_Backspace);
        } else if (step.startsWith(u"caret:")) {
            // Moving the caret leaves the text alone, so no text change is signalled. The next
            // typed character then lands inside the text.
            field->setCursorPosition(arg.toInt());
        } else if (step == u"clear") {
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Delete);
        } else {
            // Ends the whole run, so a misspelt step cannot pass as a step that did nothing.
            qFatal("unknown step %s", qPrintable(step));
        }
    }
}

} // namespace

// Each test that opens windows makes a fresh Desk for every data row, so field texts, filter
// flags, focus and query do not carry over. The directory, the current directory and the clipboard
// are shared by the whole run.
class OperatorInputTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed before the temporary folder with its files is
    // removed. The desks take it by reference and are local to the tests, so it outlives them all.
    std::unique_ptr<Directory> m_directory;
    QString m_startDir;

    // The name must be one that Edition::byName finds, since the result is dereferenced at once.
    // The first window is shown and waited for here; the second appears only when a test asks
    // activeWindow() for it.
    std::unique_ptr<Desk> started(const QString& edition = u"B"_s)
    {
        auto desk = std::make_unique<Desk>(*Edition::byName(edition), *m_directory);
        desk->start();
        return desk;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The files must be written before the Directory is made on the same folder.
        writeSqliteDirectory(m_dir.filePath(u"data"_s), windowRows());
        m_directory = std::make_unique<Directory>(sqliteAlias(m_dir.filePath(u"data"_s)));
        // The help file is named relative to the current directory.
        QFile help(m_dir.filePath(HelpViewer::applicationHelpFile()));
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.write(testHelpText().toUtf8());
        help.close();
        // Taken before the change below, because cleanupTestCase() can only go back to what was
        // recorded here.
        m_startDir = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }

    // Leaves the temporary folder before m_dir's destructor removes it; some platforms refuse to
    // delete the directory a process stands in.
    void cleanupTestCase() { QDir::setCurrent(m_startDir); }

    void filters_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret"); // -1: at the end

        // Rows that leave out the caret get -1, which filters() turns into the length of the text
        // it finds.
        const auto row
            = [](const char* name, int window, const QString& field, const QStringList& steps, const QString& text,
                  int caret = -1) { QTest::newRow(name) << window << field << steps << text << caret; };
        // The house rows expect only the end of the text to matter. "12а" ends in a letter and
        // becomes "12", while "12а4" and "1а4" end in a digit and stay whole, letter included.
        row("house: letter after digits", 1, u"Edit1"_s, {u"type:12а"_s}, u"12"_s);
        row("house: Latin letter and space", 2, u"Edit1"_s, {u"type:7b"_s, u"type: "_s}, u"7"_s);
        row("house: pasted 12а4 kept", 1, u"Edit1"_s, {u"paste:12а4"_s}, u"12а4"_s);
        row("house: pasted 12а", 2, u"Edit1"_s, {u"paste:12а"_s}, u"12"_s);
        // Typing "а" at caret 1 of "14" gives "1а4". Nothing is removed, so the caret stays behind
        // the new letter, at 2.
        row("house: letter between digits", 1, u"Edit1"_s, {u"type:14"_s, u"caret:1"_s, u"type:а"_s}, u"1а4"_s, 2);
        // Backspace leaves "12а", which now ends in a letter, so the same change loses that too:
        // one keystroke takes two characters and leaves "12".
        row("house: deleting the 4 of 12а4", 1, u"Edit1"_s, {u"paste:12а4"_s, u"backspace"_s}, u"12"_s);
        row("flat: letter", 2, u"Edit5"_s, {u"type:3к"_s}, u"3"_s);
        row("phone: seventh digit", 1, u"Edit9"_s, {u"type:1234567"_s}, u"123456"_s);
        row("phone: seventh digit, enterprise", 2, u"Edit6"_s, {u"type:1234567"_s}, u"123456"_s);
        row("phone: letter", 2, u"Edit6"_s, {u"type:42x"_s}, u"42"_s);
        // One change removes one character, not the whole excess: eight pasted digits become
        // seven, not six. In the next row the typed 9 makes eight again and is removed, which
        // leaves the seven as they were.
        row("phone: eight pasted leave seven", 1, u"Edit9"_s, {u"paste:12345678"_s}, u"1234567"_s);
        row("phone: and the next is removed", 1, u"Edit9"_s, {u"paste:12345678"_s, u"type:9"_s}, u"1234567"_s);
        // The 9 makes "1239456", seven digits, and the last one goes rather than the one just
        // typed, which leaves "123945". The caret is expected at the end here, unlike in the house
        // row where nothing was removed.
        row("phone: digit into the middle of six", 1, u"Edit9"_s, {u"type:123456"_s, u"caret:3"_s, u"type:9"_s},
            u"123945"_s);
        row("body: digit and Cyrillic letter", 1, u"Edit4"_s, {u"type:1б"_s}, u"1б"_s);
        row("body: third character", 2, u"Edit4"_s, {u"type:аб"_s, u"type:в"_s}, u"аб"_s);
        // The same single removal applies at the limit of two characters: "1234" becomes "123",
        // and "123" becomes "12".
        row("body: pasted 1234", 1, u"Edit4"_s, {u"paste:1234"_s}, u"123"_s);
        row("body: pasted 123", 2, u"Edit4"_s, {u"paste:123"_s}, u"12"_s);
        // U+1F600 takes two UTF-16 units, so this text has a size of 3 but only two characters,
        // and it stays. The typed 2 is the third character and goes.
        row("body: a character beyond the BMP counts once", 1, u"Edit4"_s, {u"paste:1\U0001F600"_s, u"type:2"_s},
            u"1\U0001F600"_s);
        // Both halves of the surrogate pair must go together. Removing a single unit would leave
        // "1" followed by a lone surrogate.
        row("house: a character beyond the BMP goes whole", 1, u"Edit1"_s, {u"paste:1\U0001F600"_s}, u"1"_s);
        // An empty text has no last character to examine, and the filter must accept it.
        row("emptied", 1, u"Edit1"_s, {u"type:12"_s, u"clear"_s}, QString());
        row("name field is not filtered", 1, u"Edit2"_s, {u"type:ab12345678"_s}, u"ab12345678"_s);
    }

    void filters()
    {
        QFETCH(int, window);
        QFETCH(QString, field);
        QFETCH(QStringList, steps);
        QFETCH(QString, text);
        QFETCH(int, caret);
        auto desk = started();
        DirectoryForm* form = desk->activeWindow(window);
        auto* edit = child<QLineEdit>(form, field);
        edit->setFocus();
        operate(edit, steps);
        QCOMPARE(edit->text(), text);
        // With -1 the expected caret is the end of the actual text, for example 2 for "12".
        QCOMPARE(edit->cursorPosition(), caret < 0 ? int(edit->text().size()) : caret);
        // Whatever the steps did, and whether or not a character was removed, all four flags must
        // be armed again afterwards.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(form->FilterArmed[i], 1);
    }

    // A disarmed flag lets one change through unexamined and arms itself; the next change is examined.
    void disarmedFilterPassesOneChange()
    {
        auto desk = started();
        TForm1& f1 = *desk->form1;
        // Flag 0 belongs to the house field Edit1. With it armed, the "а" typed next would be
        // removed, as the filter rows show.
        f1.FilterArmed[0] = 0;
        typeText(f1.Edit1, u"а"_s);
        QCOMPARE(f1.Edit1->text(), u"а"_s);
        QCOMPARE(f1.FilterArmed[0], 1);
        // The text becomes "аб" and only its last letter goes. The "а" that was let through is not
        // looked at again, so it remains.
        typeText(f1.Edit1, u"б"_s);
        QCOMPARE(f1.Edit1->text(), u"а"_s);
    }

    // Keys released in the window, whichever control has the focus; the modifiers never change the action,
    // and Ctrl alone adds help.
    void keyMap_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("focus"); // empty: the focus stays where it was
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("switches");

        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        struct Key {
            int key;
            const char* form1;
            const char* form2;
        };
        // One entry holds the target field of each window, and an empty name means that the key
        // moves nothing there. F8, for instance, leads to a field in window 2 only. F11 is left
        // out because it switches windows and needs rows of its own.
        const Key keys[] = {
            {Qt::Key_F1, "Edit2", "Edit9"},
            {Qt::Key_F2, "Edit3", "Edit3"},
            {Qt::Key_F3, "Edit1", "Edit1"},
            {Qt::Key_F4, "Edit4", "Edit4"},
            {Qt::Key_F5, "Edit5", "Edit5"},
            {Qt::Key_F6, "Edit9", "Edit6"},
            {Qt::Key_F7, "Edit7", "Edit8"},
            {Qt::Key_F8, "", "Edit2"},
            {Qt::Key_F9, "", ""},
            {Qt::Key_F10, "", ""},
            {Qt::Key_A, "", ""},
            {Qt::Key_Home, "", ""},
        };
        // Twelve keys in two windows give 24 rows without modifiers, none of which opens the help
        // or switches windows.
        for (const Key& k : keys) {
            for (int window : {1, 2}) {
                QTest::addRow("Form%d %s", window, qPrintable(QKeySequence(k.key).toString()))
                    << window << k.key << none << QString::fromLatin1(window == 1 ? k.form1 : k.form2) << false
                    << false;
            }
        }
        // Help comes on top of the key's usual action: the focus still moves to the first search
        // field.
        QTest::newRow("Form1 Ctrl+F1") << 1 << int(Qt::Key_F1) << ctrl << u"Edit2"_s << true << false;
        QTest::newRow("Form2 Ctrl+F1") << 2 << int(Qt::Key_F1) << ctrl << u"Edit9"_s << true << false;
        QTest::newRow("Form1 Ctrl+Shift+F1")
            << 1 << int(Qt::Key_F1) << int(Qt::ControlModifier | Qt::ShiftModifier) << u"Edit2"_s << true << false;
        QTest::newRow("Form2 Ctrl+Alt+F1")
            << 2 << int(Qt::Key_F1) << int(Qt::ControlModifier | Qt::AltModifier) << u"Edit9"_s << true << false;
        QTest::newRow("Form1 Shift+F1") << 1 << int(Qt::Key_F1) << int(Qt::ShiftModifier) << u"Edit2"_s << false
                                        << false;
        // Ctrl adds help to F1 alone; with F2 here, and with F11 below, it changes nothing.
        QTest::newRow("Form1 Ctrl+F2") << 1 << int(Qt::Key_F2) << ctrl << u"Edit3"_s << false << false;
        QTest::newRow("Form2 Shift+F5") << 2 << int(Qt::Key_F5) << int(Qt::ShiftModifier) << u"Edit5"_s << false
                                        << false;
        // QTest hands the key to Qt's window and not to the platform, so Alt+F4 arrives as F4 with
        // a modifier and does not close the window.
        QTest::newRow("Form1 Alt+F4") << 1 << int(Qt::Key_F4) << int(Qt::AltModifier) << u"Edit4"_s << false << false;
        QTest::newRow("Form1 F11") << 1 << int(Qt::Key_F11) << none << QString() << false << true;
        QTest::newRow("Form2 F11") << 2 << int(Qt::Key_F11) << none << QString() << false << true;
        QTest::newRow("Form1 Ctrl+F11") << 1 << int(Qt::Key_F11) << ctrl << QString() << false << true;
        QTest::newRow("Form2 Shift+F11") << 2 << int(Qt::Key_F11) << int(Qt::ShiftModifier) << QString() << false
                                         << true;
    }

    void keyMap()
    {
        QFETCH(int, window);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, focus);
        QFETCH(bool, help);
        QFETCH(bool, switches);
        auto desk = started();
        DirectoryForm* form = desk->activeWindow(window);
        DirectoryForm* other = window == 1 ? static_cast<DirectoryForm*>(desk->form2.get()) : desk->form1.get();
        // The focus starts in a field that no key of the map leads to, the street box of the detail panel.
        QWidget* start = child(form, u"DBEdit6"_s);
        start->setFocus();
        QCOMPARE(QApplication::focusWidget(), start);
        const QString before = child<QLineEdit>(form, u"Edit3"_s)->text();

        // Sent to the window and not to a widget, so that the key takes the usual route through
        // the window to the focused control, press first and then release.
        QTest::keyClick(form->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        // The form's own focusWidget() is asked because the help viewer or the other window may be
        // active by now. A window remembers its focused control even while it is inactive.
        QCOMPARE(form->focusWidget()->objectName(), focus.isEmpty() ? start->objectName() : focus);
        QCOMPARE(desk->help.isVisible(), help);
        if (switches) {
            QVERIFY(QTest::qWaitForWindowActive(other));
            // F11 brings the other window forward without hiding this one.
            QVERIFY(form->isVisible());
        } else {
            QCOMPARE(QApplication::activeWindow(), help ? static_cast<QWidget*>(&desk->help) : form);
        }
        QCOMPARE(child<QLineEdit>(form, u"Edit3"_s)->text(), before);
    }

    // Up and Down refresh the detail panel from the row the grid stands on, wherever the focus is.
    void arrowsRefreshDetails_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("phoneBox");
        QTest::addColumn<QString>("phone");
        QTest::newRow("Form1 Up") << 1 << int(Qt::Key_Up) << u"Edit6"_s << u"4212345678"_s;
        QTest::newRow("Form2 Down") << 2 << int(Qt::Key_Down) << u"Edit7"_s << u"4212345678"_s;
    }

    void arrowsRefreshDetails()
    {
        QFETCH(int, window);
        QFETCH(int, key);
        QFETCH(QString, phoneBox);
        QFETCH(QString, phone);
        auto desk = started();
        DirectoryForm* form = desk->activeWindow(window);
        auto* name = searchField(form, window, u"name");
        name->setText(window == 1 ? u"Белова"_s : u"Библиотека"_s);
        form->Button2Click();
        auto* box = child<QLineEdit>(form, phoneBox);
        QCOMPARE(box->text(), phone);
        // A text the search cannot have put there. Without it the last check would pass even if
        // the key did nothing.
        box->setText(u"?"_s);
        name->setFocus();
        QTest::keyClick(form->windowHandle(), Qt::Key(key));
        QCOMPARE(box->text(), phone);
    }

    // Esc and "Очистить поля ввода" empty the fields and boxes in the window's own order and put the focus into
    // the first search field; the phone box, the count box and the grid stay as they were.
    void clearFields_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("button");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("permission");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("phoneBox");
        // A plain name stands for a box becoming empty, and "focus X" for the focus arriving at X.
        // The two windows differ in when the focus moves: window 1 empties Edit9 and Edit2 first,
        // window 2 only Edit9.
        const QStringList form1 {u"Edit9"_s, u"Edit2"_s, u"focus Edit2"_s, u"Edit3"_s, u"Edit1"_s, u"Edit4"_s,
            u"Edit5"_s, u"Edit7"_s, u"DBEdit5"_s, u"DBEdit6"_s, u"DBEdit11"_s, u"DBEdit12"_s, u"DBEdit7"_s,
            u"DBEdit8"_s, u"DBEdit2"_s};
        const QStringList form2 {u"Edit9"_s, u"focus Edit9"_s, u"Edit2"_s, u"Edit3"_s, u"Edit1"_s, u"Edit4"_s,
            u"Edit5"_s, u"Edit6"_s, u"Edit8"_s, u"DBEdit1"_s, u"DBEdit6"_s, u"DBEdit11"_s, u"DBEdit12"_s, u"DBEdit7"_s,
            u"DBEdit9"_s, u"DBEdit5"_s, u"DBEdit8"_s};
        QTest::newRow("Form1 Esc") << 1 << false << form1 << u"DBEdit2"_s << u"Label12"_s << u"Edit6"_s;
        QTest::newRow("Form1 button") << 1 << true << form1 << u"DBEdit2"_s << u"Label12"_s << u"Edit6"_s;
        QTest::newRow("Form2 Esc") << 2 << false << form2 << u"DBEdit8"_s << u"Label21"_s << u"Edit7"_s;
        QTest::newRow("Form2 button") << 2 << true << form2 << u"DBEdit8"_s << u"Label21"_s << u"Edit7"_s;
    }

    void clearFields()
    {
        QFETCH(int, window);
        QFETCH(bool, button);
        QFETCH(QStringList, order);
        QFETCH(QString, permission);
        QFETCH(QString, notice);
        QFETCH(QString, phoneBox);
        auto desk = started();
        DirectoryForm* form = desk->activeWindow(window);
        // A search that finds a marked row: red verdict, phone shown, grid and count filled.
        auto* name = searchField(form, window, u"name");
        name->setText(window == 1 ? u"Абрамов"_s : u"Библиотека"_s);
        form->Button2Click();
        auto* permissionBox = child<QLineEdit>(form, permission);
        QCOMPARE(permissionBox->text(), u"Не давать"_s);
        QVERIFY(permissionBox->palette().color(QPalette::Base) != form->windowColour());
        // Shown by hand, because the desk has stopped the timers; otherwise the later check for a
        // hidden notice would prove nothing.
        child(form, notice)->show();
        // Every field and box of the order holds a text, so that emptying each one shows.
        for (const QString& control : order) {
            if (!control.startsWith(u"focus"))
                child<QLineEdit>(form, control)->setText(u"1"_s);
        }
        const QString phone = child<QLineEdit>(form, phoneBox)->text();
        const QString count = child<QLineEdit>(form, u"DBEdit3"_s)->text();
        const int rows = form->DBGrid2->model()->rowCount();
        const int current = form->Query2->currentRow();
        // The focus must start away from the first search field for its arrival there to be
        // logged. It is moved before the connections are made, so this step stays out of the log.
        form->DBGrid2->setFocus();

        QStringList log;
        QList<QMetaObject::Connection> connections;
        // Every line edit of the form is watched, not only the expected ones, so that a box
        // emptied by mistake adds an entry and fails the comparison.
        for (QLineEdit* edit : form->findChildren<QLineEdit*>()) {
            connections << connect(edit, &QLineEdit::textChanged, this, [&log, edit](const QString& text) {
                if (text.isEmpty())
                    log << edit->objectName();
            });
        }
        connections << connect(qApp, &QApplication::focusChanged, this,
            [&log](QWidget*, QWidget* now) { log << u"focus "_s + now->objectName(); });
        // click() presses the button without giving it the focus, so both ways of clearing can be
        // held to the same list.
        if (button)
            child<QPushButton>(form, u"Button1"_s)->click();
        else
            QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
        // The lambdas refer to the local log, which is destroyed before desk. A connection still
        // alive while the windows go down could write into a dead list.
        for (const QMetaObject::Connection& c : connections)
            disconnect(c);

        // Compares the entries, their number and their order, so an extra, missing or swapped step
        // fails.
        QCOMPARE(log, order);
        QCOMPARE(form->focusWidget(), name);
        QCOMPARE(permissionBox->palette().color(QPalette::Base), form->windowColour());
        QVERIFY(child(form, notice)->isHidden());
        QCOMPARE(child<QLineEdit>(form, phoneBox)->text(), phone);
        QCOMPARE(child<QLineEdit>(form, u"DBEdit3"_s)->text(), count);
        QCOMPARE(form->DBGrid2->model()->rowCount(), rows);
        QCOMPARE(form->Query2->currentRow(), current);
        QVERIFY(form->Query2->isOpen());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(form->FilterArmed[i], 1);
    }

    // Tab in the grid leads to the first search field and refreshes the details before the grid acts.
    void gridTab_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("phoneBox");
        QTest::newRow("Form1") << 1 << u"Edit2"_s << u"Edit6"_s;
        QTest::newRow("Form2") << 2 << u"Edit9"_s << u"Edit7"_s;
    }

    void gridTab()
    {
        QFETCH(int, window);
        QFETCH(QString, first);
        QFETCH(QString, phoneBox);
        auto desk = started();
        DirectoryForm* form = desk->activeWindow(window);
        child<QLineEdit>(form, first)->setText(window == 1 ? u"Белова"_s : u"Библиотека"_s);
        form->Button2Click();
        // The search itself leaves the focus in the grid, which the Tab below relies on.
        QCOMPARE(QApplication::focusWidget(), form->DBGrid2);
        auto* box = child<QLineEdit>(form, phoneBox);
        const QString phone = box->text();
        box->setText(u"?"_s);
        QTest::keyClick(form->windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), first);
        QCOMPARE(box->text(), phone);
    }

    // "Рекомендации" opens the help at its contents and leaves the focus where it was.
    void helpButton_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("button");
        QTest::newRow("Form1 Button3") << 1 << u"Button3"_s;
        QTest::newRow("Form2 Button5") << 2 << u"Button5"_s;
    }

    void helpButton()
    {
        QFETCH(int, window);
        QFETCH(QString, button);
        auto desk = started();
        DirectoryForm* form = desk->activeWindow(window);
        auto* street = child<QLineEdit>(form, u"Edit3"_s);
        street->setFocus();
        // Checked first, so that the visible viewer below can only be the button's doing.
        QVERIFY(!desk->help.isVisible());
        child<QPushButton>(form, button)->click();
        QVERIFY(desk->help.isVisible());
        QVERIFY(desk->help.findChild<QTextBrowser*>()->toPlainText().contains(testHelpText()));
        QCOMPARE(form->focusWidget(), street);
    }

    // A release is a command only when the same window received its press. Esc pressed in the help viewer
    // closes the viewer, and its release then arrives over the desk: the search on screen must stay. The same
    // for a key pressed in any other window and let go over the desk. Pressed and released in the desk, the
    // key still acts.
    void releaseWithoutPressIsNoCommand_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("inHelp"); // pressed in the help viewer; otherwise in a window of another kind
        QTest::newRow("Form1 Esc in the help") << 1 << int(Qt::Key_Escape) << true;
        QTest::newRow("Form2 Esc in the help") << 2 << int(Qt::Key_Escape) << true;
        QTest::newRow("Form1 F2 in another window") << 1 << int(Qt::Key_F2) << false;
        QTest::newRow("Form2 Esc in another window") << 2 << int(Qt::Key_Escape) << false;
    }

    void releaseWithoutPressIsNoCommand()
    {
        QFETCH(int, window);
        QFETCH(int, key);
        QFETCH(bool, inHelp);
        auto desk = started();
        DirectoryForm* form = desk->activeWindow(window);
        auto* name = searchField(form, window, u"name");
        auto* nameBox = child<QLineEdit>(form, window == 1 ? u"DBEdit5"_s : u"DBEdit1"_s);
        name->setText(window == 1 ? u"Белова"_s : u"Библиотека"_s);
        form->Button2Click();
        const QString found = nameBox->text();
        // If the search had found nothing, a panel left alone and a panel cleared would look the
        // same.
        QVERIFY(!found.isEmpty());

        QWidget elsewhere;
        QWindow* pressedIn = nullptr;
        if (inHelp) {
            QTest::keyClick(form->windowHandle(), Qt::Key_F1, Qt::ControlModifier);
            QVERIFY(QTest::qWaitForWindowActive(&desk->help));
            // Read only after the window is up, since windowHandle() is null until the native
            // window exists.
            pressedIn = desk->help.windowHandle();
        } else {
            elsewhere.show();
            elsewhere.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
            pressedIn = elsewhere.windowHandle();
        }
        // Read after the help was opened, because Ctrl+F1 moves the focus to the first search
        // field as well.
        QWidget* focus = form->focusWidget();
        // Only the press goes to this window; the matching release is sent to the desk below.
        QTest::keyPress(pressedIn, Qt::Key(key));
        if (inHelp)
            QVERIFY(!desk->help.isVisible()); // Esc closes the viewer on its press
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTest::keyRelease(form->windowHandle(), Qt::Key(key));

        // Esc taken as a command would have emptied both boxes, and F2 would have moved the focus
        // to Edit3.
        QCOMPARE(name->text(), window == 1 ? u"Белова"_s : u"Библиотека"_s);
        QCOMPARE(nameBox->text(), found);
        QCOMPARE(form->focusWidget(), focus);

        // Pressed and released in the desk window, the same key is a command.
        QTest::keyClick(form->windowHandle(), Qt::Key(key));
        // Shows that the key works in this very state, so the silence above was due to the missing
        // press.
        if (key == Qt::Key_Escape)
            QCOMPARE(name->text(), QString());
        else
            QCOMPARE(form->focusWidget()->objectName(), u"Edit3"_s);
    }
};

// Makes a QApplication, which widgets, focus and the clipboard need.
QTEST_MAIN(OperatorInputTest)
#include "tst_operator_input.moc"
