// What helps the operator beyond the search itself, on both windows and editions: the names offered after a name
// that found nothing, reached and taken from the keyboard.

#include "tests/ui/Controls.h"
#include "tests/ui/DeskFixture.h"
#include "tests/ui/Typing.h"
#include "tests/ui/UiFixture.h"

#include <QListWidget>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

namespace {

QListWidget* offered(const DirectoryForm* form)
{
    return child<QListWidget>(form, u"SuggestionList"_s);
}

QString countText(const DirectoryForm* form)
{
    return child<QLineEdit>(form, u"DBEdit3"_s)->text();
}

// A key as the operator presses it: through the window, to whichever control has the focus, the window's key
// commands included.
void press(const QWidget* form, Qt::Key key)
{
    QTest::keyClick(form->window()->windowHandle(), key);
}

// Types the text into the field, after emptying it, and presses Enter there.
void search(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->clear();
    typeText(field, text);
    press(field, Qt::Key_Return);
}

} // namespace

class SearchAidsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Directory> m_directory;

    // The window, shown and active (the enterprise window through F11).
    DirectoryForm* activeWindow(Desk& desk, int window)
    {
        if (window == 1)
            return desk.form1.get();
        QTest::keyClick(desk.form1->windowHandle(), Qt::Key_F11);
        if (!QTest::qWaitForWindowActive(desk.form2.get()))
            qWarning("the enterprise window did not become active");
        return desk.form2.get();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        writeSqliteDirectory(m_dir.filePath(u"data"_s), windowRows(), Structures::Built);
        m_directory = std::make_unique<Directory>(sqliteAlias(m_dir.filePath(u"data"_s)));
    }

    // A name that found nothing: its near names in the empty grid, reached with Down from the grid the search left
    // the focus on, taken with Enter: the name field holds it and the search has run with it.
    void nearNamesTakenWithEnter_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("found");
        for (const QString& edition : {u"A"_s, u"B"_s}) {
            QTest::newRow(qPrintable(u"persons, by ear, "_s + edition))
                << edition << 1 << u"Абрамоф"_s << u"абрамов"_s << u"1"_s;
            QTest::newRow(qPrintable(u"persons, a letter other, the rest kept, "_s + edition))
                << edition << 1 << u"гушев п"_s << u"гусев п"_s << u"1"_s;
            QTest::newRow(qPrintable(u"enterprises, by ear, "_s + edition))
                << edition << 2 << u"вакзал"_s << u"вокзал"_s << u"1"_s;
            QTest::newRow(qPrintable(u"enterprises, voiceless end, "_s + edition))
                << edition << 2 << u"Завот"_s << u"завод"_s << u"3"_s;
        }
    }

    void nearNamesTakenWithEnter()
    {
        QFETCH(QString, edition);
        QFETCH(int, window);
        QFETCH(QString, typed);
        QFETCH(QString, first);
        QFETCH(QString, found);
        Desk desk(*Edition::byName(edition), *m_directory);
        desk.start();
        DirectoryForm* form = activeWindow(desk, window);
        QLineEdit* name = searchField(form, window, u"name");
        search(name, typed);
        QCOMPARE(countText(form), u"0"_s);
        QListWidget* list = offered(form);
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), first);
        QVERIFY(form->DBGrid2->hasFocus());
        press(form, Qt::Key_Down);
        QVERIFY(list->hasFocus());
        QCOMPARE(list->currentRow(), 0);
        press(form, Qt::Key_Return);
        QCOMPARE(name->text(), first);
        QCOMPARE(countText(form), found);
        QVERIFY(form->Query2->fetchedRowCount() > 0);
        QVERIFY(!list->isVisible());
        QVERIFY(form->DBGrid2->hasFocus());
    }

    // From the name field Down or Tab reaches the list; Up on its first name and Tab lead back; Esc clears the
    // fields as always and takes the list away with them.
    void keyboardPath()
    {
        Desk desk(Edition::a(), *m_directory);
        desk.start();
        TForm1* form = desk.form1.get();
        search(form->Edit2, u"Гусеф"_s);
        QListWidget* list = offered(form);
        QTRY_VERIFY(list->isVisible());
        press(form, Qt::Key_Tab);
        QVERIFY(form->Edit2->hasFocus());
        press(form, Qt::Key_Down);
        QVERIFY(list->hasFocus());
        press(form, Qt::Key_Up);
        QVERIFY(form->Edit2->hasFocus());
        press(form, Qt::Key_Tab);
        QVERIFY(list->hasFocus());
        press(form, Qt::Key_Tab);
        QVERIFY(form->Edit2->hasFocus());
        press(form, Qt::Key_Down);
        press(form, Qt::Key_Escape);
        QVERIFY(!list->isVisible());
        QVERIFY(form->Edit2->text().isEmpty());
        QVERIFY(form->Edit2->hasFocus());
        // With nothing offered Tab goes on along the tab order, and Down stays.
        press(form, Qt::Key_Down);
        QVERIFY(form->Edit2->hasFocus());
    }

    // Nothing is offered for a name that found rows, for a search without a name, for the phone lookup, or for a
    // name whose near names find nothing with the other fields; an edit of a field takes the offer away.
    void nothingOffered_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("otherRole");
        QTest::addColumn<QString>("otherText");
        QTest::newRow("found") << 1 << u"name"_s << u"гусев"_s << QString() << QString();
        QTest::newRow("no name") << 1 << u"street"_s << u"никакая"_s << QString() << QString();
        QTest::newRow("phone lookup") << 2 << u"phone"_s << u"999999"_s << u"name"_s << u"вакзал"_s;
        QTest::newRow("other fields") << 1 << u"name"_s << u"гусеф"_s << u"street"_s << u"мира"_s;
    }

    void nothingOffered()
    {
        QFETCH(int, window);
        QFETCH(QString, role);
        QFETCH(QString, text);
        QFETCH(QString, otherRole);
        QFETCH(QString, otherText);
        Desk desk(Edition::a(), *m_directory);
        desk.start();
        DirectoryForm* form = activeWindow(desk, window);
        if (!otherRole.isEmpty())
            searchField(form, window, otherRole)->setText(otherText);
        search(searchField(form, window, role), text);
        QVERIFY(!offered(form)->isVisible());
    }

    void editWithdraws()
    {
        Desk desk(Edition::a(), *m_directory);
        desk.start();
        TForm1* form = desk.form1.get();
        search(form->Edit2, u"Гусеф"_s);
        QTRY_VERIFY(offered(form)->isVisible());
        form->Edit3->setFocus();
        typeText(form->Edit3, u"л"_s);
        QVERIFY(!offered(form)->isVisible());
    }
};

QTEST_MAIN(SearchAidsTest)
#include "tst_search_aids.moc"
