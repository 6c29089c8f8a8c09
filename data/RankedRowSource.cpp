/*
 * Turns a search plan into rows, a batch per fetch. A plan with a walk reads rows directly in rank
 * order; otherwise ranks are gathered first, from a streamed statement, from pages or from a
 * candidate list, and the rows are then read by rank. Progress between calls is kept in the last
 * rank read, the open rank statement or the candidate position, depending on the path. Rows are
 * appended in the order of their ranks, and a rank without a row is an error, not a gap.
 */
#include "data/RankedRowSource.h"

#include "data/SearchStructures.h"
#include "data/SqlExecution.h"

#include <QHash>

namespace dirdesk {

namespace {

// Bounds how many ranks go into one statement as placeholders, both when confirming candidates and
// when reading rows.
constexpr qsizetype kChunk = 500;
// Consecutive ranks from this many on are read as one range.
constexpr qsizetype kLongRun = 32;

// The row of a statement from selectRows(), without its leading rank.
Row rowAfterRank(const QSqlQuery& query, int width)
{
    // Column 0 is the rank, so every directory column sits one place further on.
    Row row(width);
    for (int i = 0; i < width; ++i)
        row[i] = query.value(i + 1);
    return row;
}

QString marks(qsizetype n)
{
    return QStringList(n, QStringLiteral("?")).join(QLatin1Char(','));
}

} // namespace

// Members are initialised in the order of their declaration: both table names are taken from the
// statement before it is moved into m_statement, and the columns are read from the member
// afterwards. Reordering the fields would break this.
RankedRowSource::RankedRowSource(
    Executor execute, std::shared_ptr<const SearchPlan> plan, const Planner& planner, Statement statement)
    : m_execute(std::move(execute)),
      m_plan(std::move(plan)),
      m_base(planner.qualified(statement.query.table, tableName(statement.query.table))),
      m_search(planner.qualified(statement.query.table, structures::searchTable(statement.query.table))),
      m_dialect(planner.dialect()),
      m_statement(std::move(statement)),
      m_columns(directoryColumns(m_statement.query.table))
{
    // Only the streaming path opens its statement here, so its failure surfaces on construction;
    // the other paths run nothing until the first fetch.
    if (!m_plan->candidates && !m_dialect.readsPages() && !m_plan->walk)
        m_ranks = m_execute(m_plan->ranks);
}

bool RankedRowSource::readAfterLast(qsizetype max, std::vector<Row>& out)
{
    const RenderedStatement& walk = *m_plan->walk;
    RenderedStatement read;
    // The parentheses keep an OR inside the walk's condition from escaping the rank bound.
    // Placeholders are positional, so the walk's values must come before the rank and the limit.
    read.text = selectRows(m_dialect.noIndex()) + QStringLiteral(" WHERE ")
        + (walk.text.isEmpty() ? QString() : QStringLiteral("(") + walk.text + QStringLiteral(") AND "))
        + QStringLiteral("s.rank > ? ORDER BY s.rank LIMIT ?");
    read.values = walk.values;
    read.values << m_lastRank << max;
    QSqlQuery query = m_execute(read);
    const int width = int(m_columns.size());
    qsizetype got = 0;
    while (query.next()) {
        m_lastRank = query.value(0).toLongLong();
        out.push_back(rowAfterRank(query, width));
        ++got;
    }
    if (query.lastError().isValid())
        throw statementError(query.lastError(), m_statement);
    // A full page means there may be more. When the rows end exactly on a page boundary, one
    // further call finds nothing and returns false.
    return got == max;
}

bool RankedRowSource::nextPage(qsizetype max, QList<qint64>& ranks)
{
    // The plan is shared and const, so the markers are filled in on a copy. The first page starts
    // after rank 0, which is no row.
    RenderedStatement page = m_plan->ranksPage;
    page.text.replace(QStringLiteral("%AFTER%"), QString::number(m_lastRank));
    page.text.replace(QStringLiteral("%LIMIT%"), QString::number(max));
    QSqlQuery query = m_execute(page);
    qsizetype got = 0;
    while (query.next()) {
        m_lastRank = query.value(0).toLongLong();
        ranks << m_lastRank;
        ++got;
    }
    if (query.lastError().isValid())
        throw statementError(query.lastError(), m_statement);
    return got == max;
}

bool RankedRowSource::nextRanks(qsizetype max, QList<qint64>& ranks)
{
    if (!m_plan->candidates && m_dialect.readsPages())
        return nextPage(max, ranks);
    if (!m_plan->candidates) {
        while (ranks.size() < max) {
            if (!m_ranks.next()) {
                // next() returns false both at the end and on failure; without this check a broken
                // statement would pass for a short result.
                if (m_ranks.lastError().isValid())
                    throw statementError(m_ranks.lastError(), m_statement);
                m_ranks.finish();
                return false;
            }
            ranks << m_ranks.value(0).toLongLong();
        }
        return true;
    }
    const std::vector<qint64>& candidates = *m_plan->candidates;
    // Confirmation can reject candidates, so batches go on until enough ranks are gathered or the
    // list ends.
    while (ranks.size() < max && m_nextCandidate < candidates.size()) {
        const size_t n = std::min<size_t>(size_t(kChunk), candidates.size() - m_nextCandidate);
        if (m_plan->confirm.text.isEmpty()) {
            const size_t take = std::min<size_t>(n, size_t(max - ranks.size()));
            for (size_t i = 0; i < take; ++i)
                ranks << candidates[m_nextCandidate + i];
            m_nextCandidate += take;
            continue;
        }
        // Confirmed in batches; a batch can hold more than the caller asked for, so keep the rest for later.
        RenderedStatement batch;
        // The batch's placeholders replace the marker in the text, and its ranks are bound ahead
        // of the plan's own values, so the list must come first in the confirming statement.
        batch.text = m_plan->confirm.text.arg(marks(qsizetype(n)));
        for (size_t i = 0; i < n; ++i)
            batch.values << candidates[m_nextCandidate + i];
        batch.values << m_plan->confirm.values;
        QSqlQuery confirm = m_execute(batch);
        // The position moves past the whole batch, rejected candidates included, so each candidate
        // is tested once.
        m_nextCandidate += n;
        while (confirm.next())
            ranks << confirm.value(0).toLongLong();
    }
    // This can be false while ranks were still gathered, so the caller must use them before
    // stopping.
    return m_nextCandidate < candidates.size();
}

bool RankedRowSource::fetch(qsizetype max, std::vector<Row>& out)
{
    if (m_done)
        return false;
    // A walk of the result order: the rows themselves come in rank order, with no statement that lists their ranks
    // first (that would read the search table once more beside the rows).
    if (m_plan->walk) {
        m_done = !readAfterLast(max, out);
        return !m_done;
    }
    QList<qint64> ranks;
    const bool more = nextRanks(max, ranks);
    // A long run of consecutive ranks (every row, a name prefix's range) is read as a range; the scattered ones
    // by lists of ranks.
    QList<qint64> scattered;
    // Must run before a range is read, or the rows of earlier scattered ranks would land after it.
    // For ranks 3, 7 and 10 to 60, the first two are read by list, then the 51 consecutive ones as
    // a range.
    const auto flushScattered = [&] {
        for (qsizetype i = 0; i < scattered.size(); i += kChunk)
            readRows(scattered.mid(i, kChunk), out);
        scattered.clear();
    };
    for (qsizetype i = 0; i < ranks.size();) {
        qsizetype end = i + 1;
        // Finds a run only where ranks ascend by one; shorter runs join the scattered ones.
        while (end < ranks.size() && ranks[end] == ranks[end - 1] + 1)
            ++end;
        if (end - i >= kLongRun) {
            flushScattered();
            readRun(ranks[i], ranks[end - 1], out);
        } else {
            scattered << ranks.mid(i, end - i);
        }
        i = end;
    }
    flushScattered();
    // The last batch delivers its rows together with false; later calls then return at once.
    m_done = !more;
    return more;
}

// The search table comes first and its src gives the row id in the directory table. Readers of
// this statement count on the rank being column 0.
QString RankedRowSource::selectRows(const QString& searchHint) const
{
    QStringList columns;
    for (const QString& column : m_columns)
        columns << QStringLiteral("c.") + column;
    return QStringLiteral("SELECT s.rank, ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + m_search
        + QStringLiteral(" AS s") + searchHint + m_dialect.joinInOrder() + m_base + QStringLiteral(" AS c ON c.")
        + m_dialect.rowId() + QStringLiteral(" = s.src");
}

void RankedRowSource::readRun(qint64 first, qint64 last, std::vector<Row>& out)
{
    RenderedStatement read;
    read.text = selectRows() + QStringLiteral(" WHERE s.rank >= ? AND s.rank <= ? ORDER BY s.rank");
    read.values << first << last;
    QSqlQuery query = m_execute(read);
    const int width = int(m_columns.size());
    qint64 expected = first;
    // Rows must come without a gap. If rank 25 is missing from 10 to 60, 26 arrives where 25 is
    // expected, the loop stops and the error names 25; a missing tail leaves expected short of
    // last + 1.
    while (query.next()) {
        if (query.value(0).toLongLong() != expected)
            break;
        out.push_back(rowAfterRank(query, width));
        ++expected;
    }
    // Checked before the count, so that a failed statement is not reported as damaged structures.
    if (query.lastError().isValid())
        throw statementError(query.lastError(), m_statement);
    if (expected != last + 1)
        throw Error(QStringLiteral("Поисковые структуры повреждены: строки %1 нет в таблице").arg(expected));
}

void RankedRowSource::readRows(const QList<qint64>& ranks, std::vector<Row>& out)
{
    if (ranks.isEmpty())
        return;
    RenderedStatement read;
    read.text = selectRows() + QStringLiteral(" WHERE s.rank IN (") + marks(ranks.size()) + QLatin1Char(')');
    for (qint64 rank : ranks)
        read.values << rank;
    QSqlQuery query = m_execute(read);
    const int width = int(m_columns.size());
    // An IN list promises no order, so rows are collected by rank and then handed out in the order
    // asked for.
    QHash<qint64, Row> byRank;
    byRank.reserve(ranks.size());
    while (query.next()) {
        byRank.insert(query.value(0).toLongLong(), rowAfterRank(query, width));
    }
    if (query.lastError().isValid())
        throw statementError(query.lastError(), m_statement);
    for (qint64 rank : ranks) {
        const auto found = byRank.find(rank);
        // A rank the search table gives but whose row is gone: the structures no longer describe the table (or
        // the directory was replaced, which the caller tells apart). Never an empty row in its place.
        if (found == byRank.end())
            throw Error(QStringLiteral("Поисковые структуры повреждены: строки %1 нет в таблице").arg(rank));
        // The row is moved out of the hash, so ranks must not repeat within a batch.
        out.push_back(std::move(found.value()));
    }
}

} // namespace dirdesk
