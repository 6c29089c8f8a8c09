// The three entry points of the detail refresh as one mechanism: their guards, the order of their steps and
// their test positions, observed on a recording panel over a real row query.

#include "data/Directory.h"
#include "data/Error.h"
#include "present/DetailRefresh.h"
#include "search/DirectorySearch.h"
#include "tests/ui/UiFixture.h"

#include <QTest>

using namespace dirdesk;
using namespace dirdesk::test;

namespace {

class RecordingPanel : public DetailPanel {
public:
    QString texts[5];
    QStringList log;

    QString text(DetailBox box) const override { return texts[int(box)]; }
    void setText(DetailBox box, const QString& text) override
    {
        static const char* const names[] = {"body", "flat", "count", "permission", "phone"};
        texts[int(box)] = text;
        log << QStringLiteral("%1=%2").arg(QLatin1String(names[int(box)]), text);
    }
    void setPermissionColour(PanelColour colour) override
    {
        log << (colour == PanelColour::Warning ? u"colour=warning"_qs : u"colour=window"_qs);
    }
};

} // namespace

class DetailRefreshTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Directory> m_directory;

private Q_SLOTS:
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
        const QString abramov = u"Абрамов"_qs; // "!", body 0, flat 5, phone 1421234567
        const QString belova = u"Белова"_qs; // no marker, body 1, flat 0, phone 4212345678

        QTest::newRow("refresh: zero, count guard, verdict, phone @2")
            << persons << u"refresh"_qs << abramov << u"0"_qs << u"5"_qs << u"1"_qs
            << QStringList {u"body="_qs, u"permission=Не давать"_qs, u"colour=warning"_qs, u"phone=34567"_qs};
        // Nothing of the last subscriber stays beside a result without one: no phone, no warning colour.
        QTest::newRow("refresh on count 0: zero step, then phone box emptied and window colour")
            << persons << u"refresh"_qs << abramov << u"0"_qs << u"0"_qs << u"0"_qs
            << QStringList {u"body="_qs, u"flat="_qs, u"phone="_qs, u"colour=window"_qs};
        QTest::newRow("enterprise refresh on count 0 empties the phone box too")
            << enterprise << u"refresh"_qs << u"Библиотека"_qs << u"1"_qs << u"5"_qs << u"0"_qs
            << QStringList {u"phone="_qs, u"colour=window"_qs};
        QTest::newRow("refresh goes on for an empty count box")
            << persons << u"refresh"_qs << belova << u"1"_qs << u"0"_qs << QString()
            << QStringList {u"flat="_qs, u"colour=window"_qs, u"permission=Давать"_qs, u"phone=4212345678"_qs};
        QTest::newRow("refresh does nothing while closed")
            << persons << u"refresh"_qs << QString() << u"0"_qs << u"0"_qs << u"1"_qs << QStringList {};
        QTest::newRow("persons click: verdict, zero, phone @1")
            << persons << u"click"_qs << belova << u"1"_qs << u"0"_qs << u"0"_qs
            << QStringList {u"colour=window"_qs, u"permission=Давать"_qs, u"flat="_qs, u"phone=45678"_qs};
        QTest::newRow("persons scroll: verdict, zero, phone @1")
            << persons << u"scroll"_qs << abramov << u"0"_qs << u"5"_qs << u"0"_qs
            << QStringList {u"permission=Не давать"_qs, u"colour=warning"_qs, u"body="_qs, u"phone=1421234567"_qs};
        QTest::newRow("persons scroll does nothing while closed")
            << persons << u"scroll"_qs << QString() << u"0"_qs << u"0"_qs << u"1"_qs << QStringList {};
        QTest::newRow("enterprise click: phone @2")
            << enterprise << u"click"_qs << u"Аптека"_qs << u"0"_qs << u"0"_qs << u"1"_qs
            << QStringList {u"colour=window"_qs, u"permission=Давать"_qs, u"body="_qs, u"flat="_qs, u"phone=34567"_qs};
        QTest::newRow("enterprise refresh: phone @2")
            << enterprise << u"refresh"_qs << u"Библиотека"_qs << u"1"_qs << u"0"_qs << u"1"_qs
            << QStringList {u"flat="_qs, u"permission=Не давать"_qs, u"colour=warning"_qs, u"phone=4212345678"_qs};
        QTest::newRow("absent phone shows empty")
            << persons << u"refresh"_qs << u"Егоров"_qs << u"0"_qs << u"12"_qs << u"1"_qs
            << QStringList {u"body="_qs, u"colour=window"_qs, u"permission=Давать"_qs, u"phone="_qs};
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
        const DetailRecipe& recipe = entry == u"refresh" ? points.refreshDetails
            : entry == u"click"                          ? points.cellClick
                                                         : *points.afterScroll;
        runDetailRefresh(recipe, rows, panel);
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
        RowQuery rows(*m_directory);
        RecordingPanel panel;
        QVERIFY_THROWS_EXCEPTION(
            Error, runDetailRefresh(detailEntryPoints(DirectoryWindow::Persons).cellClick, rows, panel));
        QVERIFY(panel.log.isEmpty());
    }
};

QTEST_GUILESS_MAIN(DetailRefreshTest)
#include "tst_detail_refresh.moc"
