// What helps the operator beyond the search itself, on both windows and editions: the names offered after a name
// that found nothing, reached and taken from the keyboard; and with [search] live=on the result that follows the
// typing a short pause after the last keystroke, without the focus leaving the field, while a slow search never
// holds up the typing and is cancelled by the next keystroke.

#include "data/LiveSearch.h"
#include "tests/ui/Controls.h"
#include "tests/ui/DeskFixture.h"
#include "tests/ui/Typing.h"
#include "tests/ui/UiFixture.h"
#include "ui/HandlerGuard.h"

#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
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

// The name pattern of the statement a query shows, or of none.
QString shownName(const RowQuery* query)
{
    if (!query->isOpen())
        return QString();
    for (const Condition& c : query->statement().query.conditions) {
        if (c.column == u"name")
            return c.value;
    }
    return u"(no name)"_s;
}

// What a window's searches that follow the typing did, counted as the window's LiveSearch tells it.
struct Following {
    explicit Following(const DirectoryForm* form) : live(child<LiveSearch>(form, u"LiveSearch"_s))
    {
        connections << QObject::connect(live, &LiveSearch::started, live, [this] { ++started; });
        connections << QObject::connect(live, &LiveSearch::interrupted, live, [this] { ++interrupted; });
        connections << QObject::connect(
            form->Query2, &RowQuery::opened, live, [this, form] { shown << shownName(form->Query2); });
    }
    // The window outlives the count.
    ~Following()
    {
        for (const QMetaObject::Connection& c : std::as_const(connections))
            QObject::disconnect(c);
    }
    Following(const Following&) = delete;
    Following& operator=(const Following&) = delete;

    LiveSearch* live;
    QList<QMetaObject::Connection> connections;
    int started = 0;
    int interrupted = 0;
    QStringList shown; // the name pattern of each result the grid opened on
};

SearchSettings liveOn()
{
    SearchSettings settings;
    settings.live = true;
    return settings;
}

} // namespace

class SearchAidsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Directory> m_directory;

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
        DirectoryForm* form = desk.activeWindow(window);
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
        DirectoryForm* form = desk.activeWindow(window);
        if (!otherRole.isEmpty())
            searchField(form, window, otherRole)->setText(otherText);
        search(searchField(form, window, role), text);
        QVERIFY(!offered(form)->isVisible());
    }

    // Keystrokes closer together than the pause run one search, for the text as it stands at the pause; a pause
    // longer than it runs the next. The focus stays in the field, the count and the detail panel follow, the
    // window's condition state stays the last search's; Enter then searches as always.
    void liveResultsFollowTyping_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("count");
        QTest::newRow("persons A") << u"A"_s << 1 << u"гу"_s << u"с"_s << u"1"_s;
        QTest::newRow("persons B") << u"B"_s << 1 << u"гу"_s << u"с"_s << u"1"_s;
        QTest::newRow("enterprises A") << u"A"_s << 2 << u"за"_s << u"в"_s << u"3"_s;
    }

    void liveResultsFollowTyping()
    {
        QFETCH(QString, edition);
        QFETCH(int, window);
        QFETCH(QString, first);
        QFETCH(QString, then);
        QFETCH(QString, count);
        Desk desk(*Edition::byName(edition), *m_directory, liveOn());
        desk.start();
        DirectoryForm* form = desk.activeWindow(window);
        Following following(form);
        QLineEdit* name = searchField(form, window, u"name");
        name->setFocus();
        typeText(name, first);
        // Typed without a pause: nothing has run yet, and the pause is still to come.
        QCOMPARE(following.started, 0);
        QVERIFY(child<QTimer>(form, u"LiveDelay"_s)->isActive());
        QTRY_COMPARE(following.shown, QStringList {first + u'%'});
        QCOMPARE(following.started, 1);
        QVERIFY(name->hasFocus());
        QVERIFY(form->Query2->fetchedRowCount() > 0);
        // The permission box followed; the notice is the search's alone.
        QVERIFY(!child<QLineEdit>(form, form->formLayout().roles.permissionBox.toString())->text().isEmpty());
        QVERIFY(child<QLabel>(form, form->formLayout().roles.notice.toString())->isHidden());

        typeText(name, then);
        QTRY_COMPARE(following.shown, (QStringList {first + u'%', first + then + u'%'}));
        QCOMPARE(countText(form), count);
        QVERIFY(name->hasFocus());
        if (window == 1)
            QVERIFY(!desk.form1->conditions().NeedWhere || edition == u"B");

        press(form, Qt::Key_Return);
        QVERIFY(form->DBGrid2->hasFocus());
        QCOMPARE(shownName(form->Query2), first + then + u'%');
        QCOMPARE(countText(form), count);
        if (window == 1)
            QVERIFY(desk.form1->conditions().NeedWhere);
        // Esc clears the fields and nothing follows it.
        press(form, Qt::Key_Escape);
        QVERIFY(!child<QTimer>(form, u"LiveDelay"_s)->isActive());
    }

    // A failing search that follows the typing is reported once, not at every pause; Enter reports it again.
    void liveFailureReportedOnce()
    {
        QStringList reported;
        installErrorReport([&](const QString& text) { reported << text; });
        Directory nowhere(sqliteAlias(m_dir.filePath(u"missing"_s)));
        {
            Desk desk(Edition::a(), nowhere, liveOn());
            desk.start();
            TForm1* form = desk.form1.get();
            Following following(form);
            form->Edit2->setFocus();
            typeText(form->Edit2, u"гу"_s);
            QTRY_COMPARE(reported.size(), 1);
            QVERIFY2(reported.first().contains(u"не найден"_s), qPrintable(reported.first()));
            typeText(form->Edit2, u"с"_s);
            QTRY_COMPARE(following.started, 2);
            QTest::qWait(100); // its failure has come back by now, unreported
            QCOMPARE(reported.size(), 1);
            press(form, Qt::Key_Return);
            QCOMPARE(reported.size(), 2);
        }
        installErrorReport({});
    }

    // On a server that holds the search up (a table locked by a load), the typing goes on: the next keystroke
    // cancels the waiting search on the server, and only the result for the text as typed is ever shown.
    void slowSearchCancelledByNextKeystroke()
    {
        const std::optional<PostgresServer> server = postgresServer();
        if (!server)
            QSKIP("no PostgreSQL test server (run through ctest)");
        const QString dbname = u"dirdesk_live"_s;
        createPostgresDatabase(*server, dbname);
        writePostgresDirectory(server->conninfo(dbname), windowRows(), Structures::Built);
        Directory directory(postgresAlias(*server, dbname));
        {
            QSqlDatabase locker = QSqlDatabase::addDatabase(u"QPSQL"_s, u"locker"_s);
            locker.setConnectOptions(server->conninfo(dbname));
            QVERIFY2(locker.open(), qPrintable(locker.lastError().text()));
            QSqlQuery lock(locker);
            QVERIFY(lock.exec(u"BEGIN"_s));
            QVERIFY2(lock.exec(u"LOCK TABLE chast_am, chast_am_search IN ACCESS EXCLUSIVE MODE"_s),
                qPrintable(lock.lastError().text()));
            // The statistics a transaction reads stay as they were when it first read them: a fresh look each time.
            const auto waiting = [&] {
                QSqlQuery q(locker);
                q.exec(u"SELECT pg_stat_clear_snapshot()"_s);
                q.exec(u"SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
                       "datname = current_database()"_s);
                return q.next() ? q.value(0).toInt() : -1;
            };

            Desk desk(Edition::a(), directory, liveOn());
            desk.start();
            TForm1* form = desk.form1.get();
            Following following(form);
            form->Edit2->setFocus();
            typeText(form->Edit2, u"гу"_s);
            QTRY_COMPARE_WITH_TIMEOUT(waiting(), 1, 10000);
            // The keystroke is taken at once, and the search waiting in the server is cancelled there.
            typeText(form->Edit2, u"с"_s);
            QCOMPARE(form->Edit2->text(), u"гус"_s);
            QTRY_COMPARE_WITH_TIMEOUT(following.interrupted, 1, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(following.started, 2, 10000);
            QVERIFY(following.shown.isEmpty());
            QVERIFY(lock.exec(u"COMMIT"_s));
            QTRY_COMPARE_WITH_TIMEOUT(following.shown, QStringList {u"гус%"_s}, 10000);
            QCOMPARE(countText(form), u"1"_s);
            QVERIFY(form->Edit2->hasFocus());
            QCOMPARE(waiting(), 0);
            locker.close();
        }
        QSqlDatabase::removeDatabase(u"locker"_s);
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
