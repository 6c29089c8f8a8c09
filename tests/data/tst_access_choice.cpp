// The choice of the access path that drives a search, from the estimates alone: a table of estimates and the
// path each must choose.

#include "data/AccessChoice.h"

#include <QTest>

using namespace dirdesk;

// Lets these types be table columns and be read back by QFETCH. The macro specialises a Qt
// template and so has to stand outside any namespace.
Q_DECLARE_METATYPE(std::vector<dirdesk::AccessEstimate>)
Q_DECLARE_METATYPE(dirdesk::AccessKind)
Q_DECLARE_METATYPE(dirdesk::NameIndexEstimate)

namespace {

// The fields are filled by position: kind, rows, exact, spread, covering. An index estimate is
// always exact here, so a row states only the flags it is about.
AccessEstimate index(qint64 rows, bool spread = false, bool covering = false)
{
    return {AccessKind::Index, rows, true, spread, covering};
}

// With exact false the rows are only possible matches, and each still has to be checked.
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
        // The expected driver is a position in the accesses list, counted from 0.
        QTest::addColumn<int>("driver");
        QTest::addColumn<AccessKind>("kind");
        QTest::newRow("the most selective drives") << std::vector {index(5000), index(300)} << 1 << AccessKind::Index;
        QTest::newRow("settled candidates count by their number")
            << std::vector {candidates(40000, true), index(100000)} << 0 << AccessKind::Candidates;
        // The candidates are ten times fewer than the index rows and still lose, so an unchecked
        // candidate has to weigh more than ten index rows. In the row above, exact candidates win
        // by their plain number, 40000 against 100000.
        QTest::newRow("candidates to check cost their checks")
            << std::vector {candidates(10000, false), index(100000)} << 1 << AccessKind::Index;
        QTest::newRow("a few candidates to check stay")
            << std::vector {candidates(2000, false)} << 0 << AccessKind::Candidates;
        // 400000 is below the million rows of the table, but with the checks added the full pass
        // is cheaper, so the only access on offer is turned down.
        QTest::newRow("checking more than a pass costs is a pass (.ов.на)")
            << std::vector {candidates(400000, false)} << 0 << AccessKind::Scan;
        // The empty access stands second, so it must win by its kind and not by coming first.
        QTest::newRow("nothing can match wins")
            << std::vector {index(500000), AccessEstimate {AccessKind::Empty, 0, true, false, false}} << 1
            << AccessKind::Empty;
        // This row and the next differ only in the count: at a million rows, 100000 spread rows
        // walk and 10000 are read and sorted, so the limit lies between them.
        QTest::newRow("a spread condition of many rows walks")
            << std::vector {index(100000, true)} << 0 << AccessKind::Walk;
        QTest::newRow("a spread condition of few rows sorts them")
            << std::vector {index(10000, true)} << 0 << AccessKind::Index;
        QTest::newRow("house and street contains walk when the index lacks the street")
            << std::vector {index(16257, true), index(42613, true)} << 0 << AccessKind::Walk;
        // The same counts as the row before; the covering flag alone turns the walk into an index
        // read.
        QTest::newRow("house and street contains read the house index that holds the street (.ленина 12)")
            << std::vector {index(16257, true, true), index(42613, true)} << 0 << AccessKind::Index;
        // Covering doesn't help when 998000 of 1000000 rows remain.
        QTest::newRow("an index that holds every condition but leaves many rows walks (edition B's settlement)")
            << std::vector {index(998000, true, true)} << 0 << AccessKind::Walk;
        // The chosen kind needn't be the driver's own: the estimate at position 0 is an Index, yet
        // the result is a Walk driven by it.
        QTest::newRow("a common spread condition with a commoner one walks")
            << std::vector {index(100000, true), AccessEstimate {AccessKind::Walk, 900000, false, true, false}} << 0
            << AccessKind::Walk;
        // With no accesses the driver is still 0 although nothing stands there, so a caller must
        // look at the kind before using the driver as a position.
        QTest::newRow("no condition with a path") << std::vector<AccessEstimate> {} << 0 << AccessKind::Scan;
    }

    void choice()
    {
        QFETCH(std::vector<AccessEstimate>, accesses);
        QFETCH(int, driver);
        QFETCH(AccessKind, kind);
        // The table size is the same million for each row, so the outcomes depend on the estimates
        // alone.
        const AccessChoice chosen = chooseAccess(accesses, 1000000);
        // The cast matches the int column, as QCOMPARE wants both sides of one type.
        QCOMPARE(int(chosen.driver), driver);
        QCOMPARE(chosen.kind, kind);
    }

    // Lists or a pass over the names' text, at a million persons: the entries each list holds as measured on the
    // demo directory.
    void nameIndexReads_data()
    {
        QTest::addColumn<NameIndexEstimate>("estimate");
        QTest::addColumn<bool>("pass");
        // The two helpers fill different counters, lists the first and trigrams the second, and
        // leave the other at 0.
        const auto lists = [](qint64 entries, int letters, bool settle = true, bool whole = false) {
            return NameIndexEstimate {entries, 0, settle, 1000000, letters, whole};
        };
        const auto trigrams = [](qint64 entries, int letters) {
            return NameIndexEstimate {0, entries, true, 1000000, letters, false};
        };
        QTest::newRow("a rare run reads its short list (.щук)") << trigrams(7200, 3) << false;
        QTest::newRow("a run of two less common trigrams reads them (.петр)") << trigrams(70000, 4) << false;
        QTest::newRow("a run of two common trigrams passes over the text (.ович)") << trigrams(465000, 4) << true;
        // 900000 list entries are still read, while 465000 trigram entries in the row above are
        // too many, so the two kinds of entry can't be weighed alike.
        QTest::newRow("one common letter three times reads one list (.а.а.а)") << lists(900000, 3) << false;
        QTest::newRow("two common pairs read their lists (.ов.на)") << lists(900000, 4) << false;
        QTest::newRow("three common letters pass over the text (.и.а.о)") << lists(2600000, 3) << true;
        QTest::newRow("eight common letters pass over the text") << lists(6800000, 8) << true;
        // As few entries as the first row's 7200, but here the lists don't settle the match, and
        // that alone forces the pass.
        QTest::newRow("a short run beside a long one passes, however rare (.щук.а)") << lists(7200, 4, false) << true;
        QTest::newRow("a server hands over lists and text whole: two pairs' lists are fewer bytes (.ов.на)")
            << lists(900000, 4, true, true) << false;
        QTest::newRow("a server hands over lists and text whole: three letters' lists are more bytes (.и.а.о)")
            << lists(2600000, 3, true, true) << true;
        QTest::newRow("a server hands over the text whole: eight common letters pass")
            << lists(6800000, 8, true, true) << true;
    }

    // One pass over the rank columns (and the names' text) against statements that filter rows, at a million rows.
    void passOverColumns_data()
    {
        QTest::addColumn<qint64>("filtered");
        QTest::addColumn<bool>("withName");
        QTest::addColumn<bool>("pass");
        QTest::newRow("a count over the whole table (settlement and .ов)") << qint64(1000000) << true << true;
        // This row and the next have the same 42000 rows; only the need to read names as well
        // makes the pass too dear.
        QTest::newRow("a street's rows through its index with a name to filter") << qint64(42000) << true << false;
        QTest::newRow("the same rows, no name: the columns alone") << qint64(42000) << false << true;
        // Each candidate counts as 16 filtered rows: 300 give 4800, far below the million, while
        // the 100000 of the next row give 1600000, more than the table holds.
        QTest::newRow("a few hundred candidates to confirm") << qint64(300 * 16) << true << false;
        QTest::newRow("a hundred thousand candidates to confirm") << qint64(100000 * 16) << true << true;
    }

    void passOverColumns()
    {
        QFETCH(qint64, filtered);
        QFETCH(bool, withName);
        QFETCH(bool, pass);
        // The slot has the same name as the function under test and hides it inside the class, so
        // the namespace must be written out.
        QCOMPARE(dirdesk::passOverColumns(filtered, 1000000, withName), pass);
    }

    // Reads the table of nameIndexReads_data; true means passing over the names' text, false means
    // reading the lists.
    void nameIndexReads()
    {
        QFETCH(NameIndexEstimate, estimate);
        QFETCH(bool, pass);
        QCOMPARE(passOverNameText(estimate), pass);
    }
};

QTEST_GUILESS_MAIN(AccessChoiceTest)
#include "tst_access_choice.moc"
