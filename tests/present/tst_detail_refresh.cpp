// The three entry points of the detail refresh as one mechanism: their guards, the order of their steps and
// their test positions, observed on a recording panel over a real row query.

#include "data/Directory.h"
#include "data/Error.h"
#include "present/DetailRefresh.h"
#include "search/DirectorySearch.h"
#include "tests/ui/UiFixture.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

namespace {

// Stands in for the window: the refresh reads the boxes from texts, and each write is logged. The
// log fixes both which boxes were written and in what order.
class RecordingPanel : public DetailPanel {
public:
    // Indexed by the integer value of DetailBox. A new box needs a longer array here and a name at
    // the same position in setText().
    QString texts[5];
    QStringList log;

    QString text(DetailBox box) const override { return texts[int(box)]; }
    void setText(DetailBox box, const QString& text) override
    {
        // The order must follow the DetailBox values, or the log would name the wrong box.
        static const char* const names[] = {"body", "flat", "count", "permission", "phone"};
        // Stored as well as logged, so a later step of the same refresh reads what an earlier one
        // wrote.
        texts[int(box)] = text;
        log << QStringLiteral("%1=%2").arg(QLatin1String(names[int(box)]), text);
    }
    void setPermissionColour(PanelColour colour) override
    {
        log << (colour == PanelColour::Warning ? u"colour=warning"_s : u"colour=window"_s);
    }
};

} // namespace

// Runs each recipe against a real SQLite directory and compares the complete log. The starting box
// texts are chosen so that a step which ought not to run would leave a trace.
class DetailRefreshTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir so that it is destroyed first, while the folder it was opened on still
    // exists.
    std::unique_ptr<Directory> m_directory;

private Q_SLOTS:
    // Runs once, and the tests below share the result. The files are written before the Directory
    // is built on them.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        writeSqliteDirectory(m_dir.path(), windowRows());
        m_directory = std::make_unique<Directory>(sqliteAlias(m_dir.path()));
    }

    void entryPoints_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name"); // the persons or enterprise name searched; empty: the query is closed
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("flat");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("log");

        const int persons = int(DirectoryWindow::Persons);
        const int enterprise = int(DirectoryWindow::Enterprise);
        const QString abramov = u"Абрамов"_s; // "!", body 0, flat 5, phone 1421234567
        const QString belova = u"Белова"_s; // no marker, body 1, flat 0, phone 4212345678

        // Body "0" is blanked and flat "5" stays; count "1" lets the refresh go on. The number
        // 1421234567 has 42 at position 2, so its first five characters are dropped and 34567 is
        // left. A warning verdict writes the text before the colour, while the window colour is
        // set before its text, as the rows for Белова show.
        QTest::newRow("refresh: zero, count guard, verdict, phone @2")
            << persons << u"refresh"_s << abramov << u"0"_s << u"5"_s << u"1"_s
            << QStringList {u"body="_s, u"permission=Не давать"_s, u"colour=warning"_s, u"phone=34567"_s};
        // Nothing of the last subscriber stays beside a result without one: no phone, no warning colour.
        QTest::newRow("refresh on count 0: zero step, then phone box emptied and window colour")
            << persons << u"refresh"_s << abramov << u"0"_s << u"0"_s << u"0"_s
            << QStringList {u"body="_s, u"flat="_s, u"phone="_s, u"colour=window"_s};
        // Neither body "1" nor flat "5" is a zero, so the log holds only the two clearing steps.
        QTest::newRow("enterprise refresh on count 0 empties the phone box too")
            << enterprise << u"refresh"_s << u"Библиотека"_s << u"1"_s << u"5"_s << u"0"_s
            << QStringList {u"phone="_s, u"colour=window"_s};
        // The guard stops on the text "0", and an empty box is not that. The phone has 42 at
        // position 1 but not at 2, so a refresh shows it whole.
        QTest::newRow("refresh goes on for an empty count box")
            << persons << u"refresh"_s << belova << u"1"_s << u"0"_s << QString()
            << QStringList {u"flat="_s, u"colour=window"_s, u"permission=Давать"_s, u"phone=4212345678"_s};
        // Body and flat are both "0", so a zero step running ahead of the open check would show up
        // in the log.
        QTest::newRow("refresh does nothing while closed")
            << persons << u"refresh"_s << QString() << u"0"_s << u"0"_s << u"1"_s << QStringList {};
        // Count is "0" here, yet the click runs to the end: it has no count guard. Testing at
        // position 1 shortens 4212345678 to 45678.
        QTest::newRow("persons click: verdict, zero, phone @1")
            << persons << u"click"_s << belova << u"1"_s << u"0"_s << u"0"_s
            << QStringList {u"colour=window"_s, u"permission=Давать"_s, u"flat="_s, u"phone=45678"_s};
        // Like the click, the scroll ignores a count of "0". The number has 14 at position 1, so
        // it is shown whole.
        QTest::newRow("persons scroll: verdict, zero, phone @1")
            << persons << u"scroll"_s << abramov << u"0"_s << u"5"_s << u"0"_s
            << QStringList {u"permission=Не давать"_s, u"colour=warning"_s, u"body="_s, u"phone=1421234567"_s};
        // The scroll checks for an open query, whereas a click on a closed one throws (see
        // clickWithoutResultFails).
        QTest::newRow("persons scroll does nothing while closed")
            << persons << u"scroll"_s << QString() << u"0"_s << u"0"_s << u"1"_s << QStringList {};
        // Same step order as the persons click, but the phone is tested at position 2.
        QTest::newRow("enterprise click: phone @2")
            << enterprise << u"click"_s << u"Аптека"_s << u"0"_s << u"0"_s << u"1"_s
            << QStringList {u"colour=window"_s, u"permission=Давать"_s, u"body="_s, u"flat="_s, u"phone=34567"_s};
        QTest::newRow("enterprise refresh: phone @2")
            << enterprise << u"refresh"_s << u"Библиотека"_s << u"1"_s << u"0"_s << u"1"_s
            << QStringList {u"flat="_s, u"permission=Не давать"_s, u"colour=warning"_s, u"phone=4212345678"_s};
        // A row without a phone still writes the box, which clears the number of the row shown
        // before.
        QTest::newRow("absent phone shows empty")
            << persons << u"refresh"_s << u"Егоров"_s << u"0"_s << u"12"_s << u"1"_s
            << QStringList {u"body="_s, u"colour=window"_s, u"permission=Давать"_s, u"phone="_s};
    }

    void entryPoints()
    {
        QFETCH(int, window);
        QFETCH(QString, entry);
        QFETCH(QString, name);
        QFETCH(QString, body);
        QFETCH(QString, flat);
        QFETCH(QString, count);
        QFETCH(QStringList, log);

        const auto w = DirectoryWindow(window);
        // Stays closed unless a name is given; the rows with an empty name rely on that.
        RowQuery rows(*m_directory);
        if (!name.isEmpty()) {
            ConditionBuilder conditions(PatternVariant::SingleDot);
            if (w == DirectoryWindow::Persons) {
                PersonsSearchFields fields;
                fields.name = name;
                rows.setStatement(buildPersonsSearch(fields, Edition::a(), conditions).rows);
            } else {
                EnterpriseSearchFields fields;
                fields.name = name;
                rows.setStatement(buildEnterpriseSearch(fields, Edition::a(), conditions).statements.rows);
            }
            rows.open();
        }
        RecordingPanel panel;
        panel.texts[int(DetailBox::Body)] = body;
        panel.texts[int(DetailBox::Flat)] = flat;
        panel.texts[int(DetailBox::Count)] = count;

        const DetailEntryPoints& points = detailEntryPoints(w);
        // Whatever is neither refresh nor click counts as scroll and dereferences afterScroll.
        // Only the persons window has one, so a scroll row must use Persons.
        const DetailRecipe& recipe = entry == u"refresh" ? points.refreshDetails
            : entry == u"click"                          ? points.cellClick
                                                         : *points.afterScroll;
        runDetailRefresh(recipe, rows, panel);
        // The full list is compared, so an extra, missing or reordered write fails the row.
        QCOMPARE(panel.log, log);
    }

    void onlyPersonsHaveScrollRefresh()
    {
        QVERIFY(detailEntryPoints(DirectoryWindow::Persons).afterScroll.has_value());
        QVERIFY(!detailEntryPoints(DirectoryWindow::Enterprise).afterScroll.has_value());
    }

    // A cell click has no guard: before any search it fails on its first read and changes no box.
    void clickWithoutResultFails()
    {
        // Neither given a statement nor opened, as before the first search.
        RowQuery rows(*m_directory);
        RecordingPanel panel;
        // The verdict is the click's first step and reads the row before it writes, so the error
        // leaves the panel untouched.
        QVERIFY_THROWS_EXCEPTION(
            Error, runDetailRefresh(detailEntryPoints(DirectoryWindow::Persons).cellClick, rows, panel));
        QVERIFY(panel.log.isEmpty());
    }
};

QTEST_GUILESS_MAIN(DetailRefreshTest)
#include "tst_detail_refresh.moc"
