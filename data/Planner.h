#pragma once
// Chooses how a search runs on a directory table that carries the support tool's search structures: which
// condition drives it (the most selective one, estimated from the structures themselves) and how its rows come
// out in result order without a sort over the whole result. Rows, order and count are those of the plain
// statement; a table without structures, or with stale ones, is searched with the plain statement instead.
// The same plans serve SQLite and PostgreSQL; the few differences of dialect are fragments of statement text.

#include "data/RankRange.h"
#include "data/SqlRenderer.h"

#include <QSqlDatabase>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace dirdesk {

// What the catalogue of a table file says about its structures.
struct StructureInfo {
    bool usable = false;
    QString schema; // SQLite: main or firms; PostgreSQL: empty (the session's search path)
    qint64 rows = 0; // rows of the search table (distinct rows for enterprises)
    qint64 phones = 0; // the count of phones over the whole table
    YoLetters yo = YoLetters::Apart; // how the structures' columns fold ё and е
    QString reason; // why the structures are not used
};

// Where the spellings of a name prefix stand in the result order, and the rows and phones they hold.
struct Spellings {
    std::vector<RankRange> ranges;
    qint64 rows = 0;
    qint64 phones = 0;
};
// The spellings of name prefixes, per table: found once, they hold as long as the table does, and the same
// prefixes come again and again at a desk (which then needs no count of the name's index either).
using SpellingCache = std::map<std::pair<int, QString>, Spellings>;

// The access path a plan takes, named for the explain output and for the tests that every path is taken.
enum class AccessPath {
    Nothing, // nothing can match
    EveryRow, // no condition: the result order as it stands, the count from the catalogue
    PhoneOwner, // the rows of the name that holds a phone
    Scan, // a pass in result order with the conditions as filters
    Walk, // the result order walked with the conditions as filters until the first rows are found
    PhoneIndex, // the phone's index
    ValueIndex, // an index over the values a condition matches
    HouseAndFlat, // the house index, asked for the flat too
    NamePrefixIndex, // the few rows of a name prefix through the name's index, sorted
    NamePrefixRanges, // the result-order ranges of a name prefix's spellings
    NameRangesFiltered, // those ranges with the rest of the pattern as a filter
    NameRangesIndexed, // the rows of those ranges that the name index finds holding the rest of the pattern
    NameIndex, // the rows the name index settles alone
    NameIndexChecked, // rows of the name index, each checked by a statement
    NameIndexCounted, // a match of much of the table: counted by the name index, its first rows walked
    NameText, // the rows a pass over the names' text finds, the whole table's or a name prefix's ranges'
    NameTextCounted, // a match of much of the table: counted by a pass over the names' text, its first rows walked
    ColumnPass, // the rows one pass over the rank columns (and the names' text) finds for all the conditions
    ColumnPassCounted, // the same for a match of much of the table: counted by the pass, its first rows walked
    CandidatesTooMany, // the name index's candidates, too many to check: a pass instead
};

// Every path, for the tests; and the stable name of each that the explain output prints.
inline constexpr AccessPath kAccessPaths[] = {
    AccessPath::Nothing,
    AccessPath::EveryRow,
    AccessPath::PhoneOwner,
    AccessPath::Scan,
    AccessPath::Walk,
    AccessPath::PhoneIndex,
    AccessPath::ValueIndex,
    AccessPath::HouseAndFlat,
    AccessPath::NamePrefixIndex,
    AccessPath::NamePrefixRanges,
    AccessPath::NameRangesFiltered,
    AccessPath::NameRangesIndexed,
    AccessPath::NameIndex,
    AccessPath::NameIndexChecked,
    AccessPath::NameIndexCounted,
    AccessPath::NameText,
    AccessPath::NameTextCounted,
    AccessPath::ColumnPass,
    AccessPath::ColumnPassCounted,
    AccessPath::CandidatesTooMany,
};
const char* accessPathName(AccessPath path);

// A planned search. Rows come as ranks in result order, either from a statement or from a list of candidate
// ranks that a statement still has to confirm batch by batch; the count is a statement.
struct SearchPlan {
    RenderedStatement ranks; // yields ranks in result order, when there is no candidate list
    // The same as one page, for an engine that reads pages: %AFTER% stands for the last rank read and %LIMIT%
    // for the page size, both numbers of the desk's own written into the text.
    RenderedStatement ranksPage;
    std::shared_ptr<const std::vector<qint64>> candidates;
    RenderedStatement confirm; // "... WHERE s.rank IN (%1) AND ..." for candidates; empty: all hold
    RenderedStatement count;
    // A plan that walks the result order (every row, a scan, a walk): its conditions over s and their values. Its
    // rows are then read page by page in one statement each, the filter beside them, without a rank statement
    // that would read the search table once more.
    std::optional<RenderedStatement> walk;
    AccessPath path = AccessPath::Scan;
    QString description; // the path with the estimates that chose it
};

// Tells what the catalogue says about one table's structures. Throws Error when it cannot be read just now (a
// statement timed out, the server went away): the table is then asked about again at the next search, rather
// than taken to have no structures for the rest of the session.
using StructureInspector = std::function<StructureInfo(DirectoryTable)>;

class Planner {
public:
    // schemas: where each table's structures live (SQLite main and firms; PostgreSQL empty).
    Planner(QString connectionName, SqlDialect dialect, QString personsSchema, QString enterprisesSchema,
        StructureInspector inspector);
    ~Planner();

    // What the catalogue says about a table's structures, checked against the table as it is now: the stamp of
    // the content they were built from (SQLite: fileStamp, the file's change counter; PostgreSQL: computed here),
    // their format, and that no change by hand has marked them stale. Throws Error when the catalogue cannot be
    // read; a catalogue that is missing or says no is an answer, not an error.
    static StructureInfo inspect(const QSqlDatabase& db, SqlDialect dialect, const QString& schema,
        DirectoryTable table, const std::optional<QString>& fileStamp);

    // A plan over the structures, or nothing when the table has none that can be used. The count statement of a
    // search shares the plan of its rows. Throws Error; the search then runs the plain statement.
    std::shared_ptr<const SearchPlan> plan(const Statement& statement);

    // What is known of a table's structures; inspected when first asked. Throws Error as inspect does.
    const StructureInfo& info(DirectoryTable table);

    // The distinct first words of a table's names, most rows first; none when its structures are not usable or
    // hold no words. Read once per planner (a new generation of the directory gets a new one). Throws Error.
    const QStringList& nameWords(DirectoryTable table);

    // For --explain: the plain statement and the access path chosen for it, with the statements that run.
    QString explain(const Statement& statement, const SqlRenderer& renderer);
    // A table of the directory table's file or schema, qualified as statements name it.
    QString qualified(DirectoryTable table, const QString& name) const;
    SqlDialect dialect() const { return m_dialect; }
    // After the engine connected again under another name.
    void setConnectionName(const QString& name) { m_connectionName = name; }

private:
    QString m_connectionName;
    SqlDialect m_dialect;
    QString m_personsSchema;
    QString m_enterprisesSchema;
    StructureInspector m_inspector;
    std::optional<StructureInfo> m_persons;
    std::optional<StructureInfo> m_enterprises;
    std::optional<QStringList> m_personsWords;
    std::optional<QStringList> m_enterpriseWords;
    // The rows and the count of one search share one plan.
    SpellingCache m_spellings;
    SearchQuery m_lastQuery;
    StatementKind m_lastKind = StatementKind::Rows;
    std::shared_ptr<const SearchPlan> m_lastPlan;
};

} // namespace dirdesk
