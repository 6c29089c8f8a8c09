#pragma once
// Chooses how a search runs on a SQLite table file that carries the support tool's search structures: which
// condition drives it (the most selective one, estimated from the structures themselves) and how its rows come
// out in result order without a sort over the whole result. Rows, order and count are those of the plain
// statement; a file without structures, or with stale ones, is searched with the plain statement instead.

#include "data/SqlRenderer.h"

#include <QSqlDatabase>

#include <memory>
#include <optional>
#include <vector>

namespace dirdesk {

// What the catalogue of a table file says about its structures.
struct StructureInfo {
    bool usable = false;
    QString schema;      // main or firms
    qint64 rows = 0;     // rows of the search table (distinct rows for enterprises)
    qint64 phones = 0;   // the count of phones over the whole table
    QString reason;      // why the structures are not used
};

// A planned search. Rows come as ranks in result order, either from a statement or from a list of candidate
// ranks that a statement still has to confirm batch by batch; the count is a statement.
struct SqlitePlan {
    RenderedStatement ranks;                      // yields ranks in result order, when there is no candidate list
    std::shared_ptr<const std::vector<qint64>> candidates;
    RenderedStatement confirm;                    // "... WHERE s.rank IN (%1) AND ..." for candidates; empty: all hold
    RenderedStatement count;
    QString description;
};

class SqlitePlanner {
public:
    SqlitePlanner(QString connectionName, StructureInfo persons, StructureInfo enterprises);
    ~SqlitePlanner();

    static StructureInfo inspect(const QSqlDatabase& db, const QString& schema, DirectoryTable table);

    // A plan over the structures, or nothing when the table has none that can be used. Throws Error.
    std::shared_ptr<const SqlitePlan> plan(const SearchQuery& query);

    const StructureInfo& info(DirectoryTable table) const;
    // The search table of a directory table, schema included.
    QString searchTableOf(DirectoryTable table) const;

private:
    QString m_connectionName;
    StructureInfo m_persons;
    StructureInfo m_enterprises;
    // The rows and the count of one search share one plan.
    SearchQuery m_lastQuery;
    std::shared_ptr<const SqlitePlan> m_lastPlan;
};

} // namespace dirdesk
