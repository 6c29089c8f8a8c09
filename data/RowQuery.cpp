/*
 * Keeps a cursor over a result that is read in batches. Both ways of opening read the first batch
 * into locals and pass it to takeResult, which sets the state before it signals; later rows come
 * through fetchMore, called directly or by next() through ensureFetched. m_source is held only
 * while rows may remain, so its absence stops the reading, whether the result ran out, a read
 * failed or the directory changed.
 */
#include "data/RowQuery.h"

#include "data/Error.h"
#include "data/Logging.h"

namespace dirdesk {

RowQuery::RowQuery(Directory& directory, QObject* parent) : QObject(parent), m_directory(directory) { }

RowQuery::~RowQuery() = default;

void RowQuery::setStatement(const Statement& statement)
{
    if (m_open)
        close();
    m_statement = statement;
}

void RowQuery::open()
{
    if (m_open)
        close();
    // A refresh that lands while the first rows are read: read them again from the refreshed directory. Three
    // refreshes within one search mean something is rewriting the directory without end.
    constexpr int kAttempts = 3;
    std::unique_ptr<RowSource> source;
    std::vector<Row> rows;
    bool more = false;
    for (int attempt = 1;; ++attempt) {
        try {
            // fetch appends, so rows left by a failed attempt would otherwise stand before those
            // of the refreshed directory.
            rows.clear();
            source = m_directory.run(m_statement);
            more = source->fetch(kBatch, rows);
            break;
        } catch (const DirectoryChanged&) {
            qCDebug(refreshLog, "the directory changed while the first rows were read (attempt %d of %d)", attempt,
                kAttempts);
            source.reset();
            if (attempt == kAttempts)
                throw;
        }
    }
    takeResult(std::move(source), rows, more);
}

void RowQuery::openWith(const Statement& statement, std::unique_ptr<RowSource> source)
{
    if (m_open)
        close();
    m_statement = statement;
    std::vector<Row> rows;
    // Nothing is retried here: an exception from this batch reaches the caller with the query
    // closed and its statement already replaced.
    const bool more = source->fetch(kBatch, rows);
    takeResult(std::move(source), rows, more);
}

void RowQuery::takeResult(std::unique_ptr<RowSource> source, const std::vector<Row>& rows, bool more)
{
    // Taken before the source is moved from below.
    m_columns = source->columns();
    m_generation = source->generation();
    m_rows.clear();
    for (const Row& row : rows)
        m_rows.append(row);
    // A result of 300 rows gives 256 here and keeps its source for the other 44; one of 10 rows
    // drops it at once, and canFetchMore() is false from the start.
    m_source = more ? std::move(source) : nullptr;
    m_open = true;
    m_atEnd = false;
    m_superseded = false;
    m_current = m_rows.empty() ? -1 : 0;
    Q_EMIT opened();
    Q_EMIT currentRowChanged(m_current);
    if (m_current == 0)
        Q_EMIT afterScroll();
    // Checked from the count's side, and only against rows already open. The rows' query stays
    // open with what it has read; it only stops reading.
    if (m_rowsPartner && m_rowsPartner->isOpen() && m_rowsPartner->generation() != m_generation) {
        qCDebug(refreshLog,
            "the count was read from another generation of the directory than the rows: the search "
            "runs again");
        m_rowsPartner->m_superseded = true;
        m_rowsPartner->m_source.reset();
        Q_EMIT m_rowsPartner->superseded();
    }
}

void RowQuery::close()
{
    if (!m_open)
        return;
    // The state is cleared before the signals, so that slots see a closed query. The statement
    // stays, and open() can run it again.
    m_open = false;
    m_source.reset();
    m_rows.clear();
    m_columns.clear();
    m_generation.clear();
    m_current = -1;
    m_atEnd = false;
    m_superseded = false;
    Q_EMIT closed();
    Q_EMIT currentRowChanged(m_current);
}

void RowQuery::moveTo(qsizetype row)
{
    const bool changed = row != m_current;
    m_current = row;
    // afterScroll goes out even when the row is the same: first() on the first row still notifies.
    if (changed)
        Q_EMIT currentRowChanged(m_current);
    Q_EMIT afterScroll();
}

void RowQuery::first()
{
    if (!m_open)
        throw Error(QStringLiteral("Запрос не открыт"));
    m_atEnd = false;
    moveTo(m_rows.empty() ? -1 : 0);
}

void RowQuery::next()
{
    if (!m_open)
        throw Error(QStringLiteral("Запрос не открыт"));
    if (m_atEnd)
        return;
    // On row 255 of 256 fetched rows this reads the next batch. An empty result has no current row
    // and goes straight to the end.
    if (m_current >= 0 && ensureFetched(m_current + 1)) {
        moveTo(m_current + 1);
        return;
    }
    m_atEnd = true;
    Q_EMIT afterScroll();
}

void RowQuery::setCurrentRow(qsizetype row)
{
    // Choosing the row that is already current changes nothing, so m_atEnd stays set too.
    if (!m_open || row < 0 || row >= fetchedRowCount() || row == m_current)
        return;
    m_atEnd = false;
    moveTo(row);
}

bool RowQuery::ensureFetched(qsizetype row)
{
    // A batch may be empty while its source has more to give, so only the loss of the source ends
    // the loop early.
    while (row >= fetchedRowCount() && canFetchMore()) {
        if (fetchMore() == 0 && !canFetchMore())
            break;
    }
    return row < fetchedRowCount();
}

qsizetype RowQuery::fetchMore(qsizetype n)
{
    if (!canFetchMore())
        return 0;
    const qsizetype before = fetchedRowCount();
    bool more = false;
    try {
        // Collected apart, so that a fetch that throws halfway adds none of its rows to m_rows.
        std::vector<Row> rows;
        more = m_source->fetch(n, rows);
        for (const Row& row : rows)
            m_rows.append(row);
    } catch (const DirectoryChanged&) {
        qCDebug(refreshLog, "the directory changed under a result after %lld row(s): the search runs again",
            static_cast<long long>(before));
        m_source.reset();
        m_superseded = true;
        Q_EMIT superseded();
        return 0;
    } catch (...) {
        m_source.reset();
        throw;
    }
    if (!more)
        m_source.reset();
    const qsizetype after = fetchedRowCount();
    // The range includes both ends: going from 256 rows to 300 reports 256 to 299.
    if (after > before)
        Q_EMIT rowsFetched(before, after - 1);
    return after - before;
}

int RowQuery::columnIndex(const QString& name) const
{
    for (int i = 0; i < int(m_columns.size()); ++i) {
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant RowQuery::fieldValue(const QString& name) const
{
    const int index = m_open ? columnIndex(name) : -1;
    // Tested before the current row, so an unknown name throws on an empty result too.
    if (index < 0)
        throw Error(QStringLiteral("Поле «%1» не найдено").arg(name));
    if (m_current < 0)
        return QVariant();
    // RowStore::value would return an empty variant here, which a caller could not tell from a
    // null in the directory.
    if (index >= m_rows.width(m_current))
        throw Error(QStringLiteral("Поле «%1» не прочитано в текущей строке").arg(name));
    return m_rows.value(m_current, index);
}

QString RowQuery::fieldText(const QString& name) const
{
    const QVariant value = fieldValue(name);
    if (value.isNull())
        throw Error(QStringLiteral("Поле «%1» пусто (нет значения) и не может быть показано как текст").arg(name));
    return value.toString();
}

QString countBoxText(const RowQuery& countQuery)
{
    // fieldValue throws on a closed query, hence the test.
    if (!countQuery.isOpen())
        return QString();
    return countQuery.fieldValue(countColumnName()).toString();
}

} // namespace dirdesk
