#pragma once
// Which access path drives a search, decided from the estimates alone: the planner probes the structures for
// each condition's estimate, and this choice needs no database, so it can be read and tested as a table.

#include <QtGlobal>

#include <vector>

namespace dirdesk {

enum class AccessKind {
    Empty, // nothing can match
    Scan, // every row in result order, the conditions as filters
    Index, // an index yields the rows; a few are sorted
    Walk, // the result order walked with the conditions as filters until the first rows are found
    NameRanges, // the result-order ranges of a name prefix's spellings
    Candidates, // ranks from the name index, each checked unless the index settled them
};

struct AccessEstimate {
    AccessKind kind = AccessKind::Scan;
    qint64 rows = 0; // the rows the path yields
    bool exact = false; // the path alone decides its condition
    bool spread = false; // its rows are spread evenly over the result order
    bool covering = false; // its index holds every other condition's column: no row is fetched to filter
};

namespace access_costs {
// Checking a candidate rank through an IN list costs about as much as filtering this many rows read in order
// (measured at a million rows: some 15 us against under 1 us).
constexpr qint64 kCheckCost = 16;
// A spread condition that still matches more than one row in this many walks the result order rather than sort
// its rows: rows read in order cost a small part of rows fetched one by one through an index that does not hold
// the other conditions' columns (measured: street contains and house at a million persons, 110 ms walked against
// 158 ms through an index of house and flat). An index that holds them all filters on its own entries and stays,
// unless the rows all the conditions leave are still many to sort.
constexpr qint64 kWalkShare = 64;
// The name index's walk of a list row against a pass over one name and each letter compared in it, in tenths of a
// nanosecond as measured at four million persons (both on two threads, the reading of the blobs included). The rows
// of a trigram's list are decoded whole and merged with the next trigram's before the walk, on one thread.
constexpr qint64 kListEntryCost = 50;
constexpr qint64 kTrigramEntryCost = 250;
constexpr qint64 kNameCost = 40;
constexpr qint64 kTextLetterCost = 8;
// A server hands over lists and text whole, and then their bytes cost most: a list row is some 6 bytes, a name of
// the text 10 (most of it shared with the name before).
constexpr qint64 kListBytesPerEntry = 6;
constexpr qint64 kTextBytesPerName = 10;
// A statement filters a row of the search table in some 250 ns; a pass over the names' text reads a name in some
// 12 ns, over a rank column a rank in some 3: the pass pays when the statements filter more than this share of the
// table.
constexpr qint64 kPassShareWithName = 16;
constexpr qint64 kPassShare = 64;
} // namespace access_costs

// What a path costs, in rows touched: an index path the rows it yields, checked candidates more; a walk in
// result order about a quarter of the table, since a count still has to read all of it; a scan the table.
qint64 accessCost(const AccessEstimate& access, qint64 tableRows);

struct AccessChoice {
    size_t driver = 0; // the condition whose path drives
    AccessKind kind = AccessKind::Scan; // how: the path's own kind, or Scan or Walk in its place
};

// The cheapest path drives. Checked candidates dearer than one pass become a scan; an index over a spread
// condition becomes a walk when the rows it yields are many and it does not cover the other conditions. An empty
// list gives a scan.
AccessChoice chooseAccess(const std::vector<AccessEstimate>& accesses, qint64 tableRows);

// What the name index reads for a pattern: the posting lists of its runs, walked side by side, or the names' text,
// passed over once. The lists of common letters and pairs hold most of the table each, and a pattern of several of
// them reads millions of rows per run; a pass reads every name once whatever the pattern holds.
struct NameIndexEstimate {
    qint64 pieceEntries = 0; // the rows of the lists of letters and pairs a walk reads
    qint64 trigramEntries = 0; // the rows of the lists of trigrams, gathered into the rows of longer runs first
    bool listsSettle = true; // false: the lists leave candidates, each still checked by a statement
    qint64 textNames = 0; // the names a pass reads
    int patternLetters = 0; // the letters of the pattern, each compared in every name
    bool wholeTransfer = false; // lists and text arrive whole from the server: their bytes decide
};

// Whether a pass over the names' text costs less than the walk of the lists.
bool passOverNameText(const NameIndexEstimate& estimate);

// Whether one pass over the rank columns of a search's conditions, and over the names' text when one of them is a
// name, costs less than the statements of the path planned, which filter sqlRows rows of the search table (for a
// count, or to confirm candidates).
bool passOverColumns(qint64 sqlRows, qint64 tableRows, bool withName);

} // namespace dirdesk
