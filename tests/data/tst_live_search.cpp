// The searches that follow the operator's typing, on a thread of their own: only the last one asked for delivers
// its result, a cancelled one delivers nothing, an interrupted directory stops its searches until it resumes, and a
// result read there is read on by the window's own directory exactly as a search of its own would read it, unless
// the directory was refreshed in between.

#include "data/ContinuedRowSource.h"
#include "data/Directory.h"
#include "data/Error.h"
#include "data/LiveSearch.h"
#include "data/RowQuery.h"
#include "search/DirectorySearch.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

namespace {

// n persons of generation g, more than a query reads at once.
DirectoryRows persons(int g, int n)
{
    DirectoryRows rows;
    for (int i = 0; i < n; ++i) {
        rows.persons.push_back(Row {null(), QVariant(u"Петров %1-%2"_s.arg(g).arg(i, 4, 10, QLatin1Char('0'))),
            QVariant(u"ул. Мира"_s), QVariant(QString::number(i % 9)), null(), null(),
            QVariant(QString::number(g * 100000 + i)), QVariant(u"Лесной"_s)});
    }
    rows.enterprises.push_back(
        Row {null(), QVariant(u"Завод"_s), null(), null(), null(), null(), null(), null(), null()});
    return rows;
}

SearchStatements byName(const QString& name)
{
    ConditionBuilder conditions(PatternVariant::SingleDot);
    PersonsSearchFields f;
    f.name = name;
    return buildPersonsSearch(f, Edition::a(), conditions);
}

std::shared_ptr<const LiveResult> resultOf(const QSignalSpy& spy, int i)
{
    return spy.at(i).at(0).value<std::shared_ptr<const LiveResult>>();
}

} // namespace

Q_DECLARE_METATYPE(std::shared_ptr<const dirdesk::LiveResult>)

class LiveSearchTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<std::shared_ptr<const LiveResult>>();
        QVERIFY(m_dir.isValid());
        writeSqliteDirectory(m_dir.filePath(u"data"_s), persons(1, 700), Structures::Built);
    }

    // Searches asked for one after the other before the first delivers: the last one's result alone arrives, and
    // read on by the window's directory it is the whole result a search of its own gives.
    void lastSearchAloneDelivers()
    {
        Directory directory(sqliteAlias(m_dir.filePath(u"data"_s)));
        LiveSearch live(directory);
        QSignalSpy finished(&live, &LiveSearch::finished);
        live.start(byName(u"п"_s));
        live.start(byName(u"пе"_s));
        live.start(byName(u"пет"_s));
        QTRY_VERIFY(!live.isBusy());
        QTest::qWait(50); // nothing of the earlier searches comes after the last one's
        QCOMPARE(finished.size(), 1);
        const std::shared_ptr<const LiveResult> result = resultOf(finished, 0);
        QCOMPARE(result->statements.rows, byName(u"пет"_s).rows);
        QCOMPARE(qsizetype(result->rows.size()), RowQuery::kBatch);
        QVERIFY(result->more);

        RowQuery shown(directory);
        shown.openWith(result->statements.rows, LiveSearch::rowsOf(*result, directory));
        RowQuery count(directory);
        count.pairWith(&shown);
        count.openWith(result->statements.count, LiveSearch::countOf(*result));
        RowQuery searched(directory);
        searched.setStatement(byName(u"пет"_s).rows);
        searched.open();
        QCOMPARE(allRows(shown), allRows(searched));
        QCOMPARE(countBoxText(count), u"700"_s);
        QVERIFY(!shown.isSuperseded());
    }

    void cancelledSearchDeliversNothing()
    {
        Directory directory(sqliteAlias(m_dir.filePath(u"data"_s)));
        LiveSearch live(directory);
        QSignalSpy finished(&live, &LiveSearch::finished);
        QSignalSpy failed(&live, &LiveSearch::failed);
        live.start(byName(u"пет"_s));
        live.cancel();
        QVERIFY(!live.isBusy());
        QTest::qWait(100);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(failed.size(), 0);
        // The thread takes the next search as if nothing had happened.
        live.start(byName(u"петров 1-000"_s));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(resultOf(finished, 0)->rows.size(), size_t(10));
    }

    // A failure of the last search is delivered with its text.
    void failureDelivered()
    {
        Directory nowhere(sqliteAlias(m_dir.filePath(u"missing"_s)));
        LiveSearch live(nowhere);
        QSignalSpy failed(&live, &LiveSearch::failed);
        live.start(byName(u"пет"_s));
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY2(failed.at(0).at(0).toString().contains(u"не найден"_s), qPrintable(failed.at(0).at(0).toString()));
    }

    // Interrupted, a directory runs no statement, planned or plain, until it resumes.
    void interruptedDirectory()
    {
        Directory directory(sqliteAlias(m_dir.filePath(u"data"_s)));
        RowQuery rows(directory);
        rows.setStatement(byName(u"пет"_s).rows);
        rows.open(); // connected
        directory.interrupt();
        QVERIFY_THROWS_EXCEPTION(SearchInterrupted, rows.open());
        QVERIFY_THROWS_EXCEPTION(SearchInterrupted, directory.run(byName(u".%0001"_s).count));
        directory.resume();
        rows.open();
        QCOMPARE(rows.fetchedRowCount(), RowQuery::kBatch);
    }

    // The rest of a result read after a refresh would belong to another directory: the query is superseded and
    // runs again, as for any result.
    void refreshedBeforeTheRest()
    {
        const QString data = m_dir.filePath(u"refreshed"_s);
        writeSqliteDirectory(data, persons(1, 700), Structures::Built);
        Directory directory(sqliteAlias(data));
        LiveSearch live(directory);
        QSignalSpy finished(&live, &LiveSearch::finished);
        live.start(byName(u"пет"_s));
        QTRY_COMPARE(finished.size(), 1);
        const std::shared_ptr<const LiveResult> result = resultOf(finished, 0);
        writeSqliteDirectory(data, persons(2, 700), Structures::Built);
        RowQuery shown(directory);
        QSignalSpy superseded(&shown, &RowQuery::superseded);
        shown.openWith(result->statements.rows, LiveSearch::rowsOf(*result, directory));
        shown.fetchMore();
        QCOMPARE(superseded.size(), 1);
        QCOMPARE(shown.fetchedRowCount(), RowQuery::kBatch);
        QVERIFY(shown.row(0).at(1).toString().startsWith(u"Петров 1-"_s));
    }
};

QTEST_GUILESS_MAIN(LiveSearchTest)
#include "tst_live_search.moc"
