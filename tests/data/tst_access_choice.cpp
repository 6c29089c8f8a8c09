// The choice of the access path that drives a search, from the estimates alone: a table of estimates and the
// path each must choose.

#include "data/AccessChoice.h"

#include <QTest>

using namespace dirdesk;

Q_DECLARE_METATYPE(std::vector<dirdesk::AccessEstimate>)
Q_DECLARE_METATYPE(dirdesk::AccessKind)

namespace {

AccessEstimate index(qint64 rows, bool spread = false, bool covering = false)
{
    return {AccessKind::Index, rows, true, spread, covering};
}

AccessEstimate candidates(qint64 rows, bool exact)
{
    return {AccessKind::Candidates, rows, exact, false, false};
}

} // namespace

class AccessChoiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choice_data()
    {
        QTest::addColumn<std::vector<AccessEstimate>>("accesses");
        QTest::addColumn<int>("driver");
        QTest::addColumn<AccessKind>("kind");
        QTest::newRow("the most selective drives") << std::vector {index(5000), index(300)} << 1 << AccessKind::Index;
        QTest::newRow("settled candidates count by their number")
            << std::vector {candidates(40000, true), index(100000)} << 0 << AccessKind::Candidates;
        QTest::newRow("candidates to check cost their checks")
            << std::vector {candidates(10000, false), index(100000)} << 1 << AccessKind::Index;
        QTest::newRow("a few candidates to check stay")
            << std::vector {candidates(2000, false)} << 0 << AccessKind::Candidates;
        QTest::newRow("checking more than a pass costs is a pass (.ов.на)")
            << std::vector {candidates(400000, false)} << 0 << AccessKind::Scan;
        QTest::newRow("nothing can match wins")
            << std::vector {index(500000), AccessEstimate {AccessKind::Empty, 0, true, false, false}} << 1
            << AccessKind::Empty;
        QTest::newRow("a spread condition of many rows walks")
            << std::vector {index(100000, true)} << 0 << AccessKind::Walk;
        QTest::newRow("a spread condition of few rows sorts them")
            << std::vector {index(10000, true)} << 0 << AccessKind::Index;
        QTest::newRow("house and street contains walk when the index lacks the street")
            << std::vector {index(16257, true), index(42613, true)} << 0 << AccessKind::Walk;
        QTest::newRow("house and street contains read the house index that holds the street (.ленина 12)")
            << std::vector {index(16257, true, true), index(42613, true)} << 0 << AccessKind::Index;
        QTest::newRow("an index that holds every condition but leaves many rows walks (edition B's settlement)")
            << std::vector {index(998000, true, true)} << 0 << AccessKind::Walk;
        QTest::newRow("a common spread condition with a commoner one walks")
            << std::vector {index(100000, true), AccessEstimate {AccessKind::Walk, 900000, false, true, false}} << 0
            << AccessKind::Walk;
        QTest::newRow("no condition with a path") << std::vector<AccessEstimate> {} << 0 << AccessKind::Scan;
    }

    void choice()
    {
        QFETCH(std::vector<AccessEstimate>, accesses);
        QFETCH(int, driver);
        QFETCH(AccessKind, kind);
        const AccessChoice chosen = chooseAccess(accesses, 1000000);
        QCOMPARE(int(chosen.driver), driver);
        QCOMPARE(chosen.kind, kind);
    }
};

QTEST_GUILESS_MAIN(AccessChoiceTest)
#include "tst_access_choice.moc"
