#pragma once
// Rows of a planned search: ranks arrive in result order (from a statement, or from a candidate list that a
// statement confirms batch by batch), and each batch of rows is read from the table by those ranks. SQLite
// streams the rank statement; PostgreSQL reads it page by page, each page starting after the last rank read.

#include "data/Planner.h"
#include "data/RowSource.h"
#include "search/SearchQuery.h"

#include <QSqlQuery>

#include <functional>
#include <memory>

namespace dirdesk {

class RankedRowSource : public RowSource {
public:
    // Runs a statement of this source to its end or, on SQLite, as a stream; throws Error.
    using Executor = std::function<QSqlQuery(const RenderedStatement&)>;

    // Throws Error when the plan's rank statement fails.
    RankedRowSource(
        Executor execute, std::shared_ptr<const SearchPlan> plan, const Planner& planner, Statement statement);

    const QStringList& columns() const override { return m_columns; }
    bool fetch(qsizetype max, std::vector<Row>& out) override;

private:
    bool nextRanks(qsizetype max, QList<qint64>& ranks);
    bool nextPage(qsizetype max, QList<qint64>& ranks);
    void readRows(const QList<qint64>& ranks, std::vector<Row>& out);
    // Up to max rows after the last rank read, in rank order; false when they were the last.
    bool readAfterLast(qsizetype max, std::vector<Row>& out);
    // The rows of the ranks first to last, every one of them.
    void readRun(qint64 first, qint64 last, std::vector<Row>& out);
    // The rank and the columns of rows of the search table s (read as searchHint says) joined to the table c.
    QString selectRows(const QString& searchHint = QString()) const;

    Executor m_execute;
    std::shared_ptr<const SearchPlan> m_plan;
    QString m_base;
    QString m_search;
    StatementDialect m_dialect;
    // The last rank read, where the next page starts: PostgreSQL serves one streaming statement per connection,
    // so its ranks are read page by page; every row is read so on both engines.
    qint64 m_lastRank = 0;
    Statement m_statement;
    QStringList m_columns;
    QSqlQuery m_ranks;
    size_t m_nextCandidate = 0;
    bool m_done = false;
};

} // namespace dirdesk
