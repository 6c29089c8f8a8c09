#pragma once
// A query object with a current row, as the windows see it: replace the statement, open (positioned on the
// first row), first, next (sticky at the end), field by name, close. Rows are read from the engine in batches
// as the grid or the cursor reaches them.

#include "data/Directory.h"
#include "data/RowSource.h"
#include "data/RowStore.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

namespace dirdesk {

class RowQuery : public QObject {
    Q_OBJECT

public:
    explicit RowQuery(Directory& directory, QObject* parent = nullptr);
    ~RowQuery() override;

    // Makes the statement the query's only statement; an open query is closed first.
    void setStatement(const Statement& statement);
    const Statement& statement() const { return m_statement; }

    // Runs the statement and stands on the first row. A directory refreshed while the first rows were read is
    // read again from the new one. Throws Error; the query then stays closed.
    void open();
    bool isOpen() const { return m_open; }
    // Makes statement the query's statement and opens it on a result already read elsewhere (see
    // ContinuedRowSource), standing on its first row as open() does.
    void openWith(const Statement& statement, std::unique_ptr<RowSource> source);
    void close();

    void first();
    // Moves to the following row; on the last row it records the end and stays.
    void next();
    bool atEnd() const { return m_atEnd; }

    // The current row, -1 on an empty or closed result.
    qsizetype currentRow() const { return m_current; }
    // Moves to a row that has been fetched (the grid's own moves).
    void setCurrentRow(qsizetype row);

    // The value of a named field of the current row (names compared without regard to case); null on an empty
    // result. Throws Error when the query is closed or has no such field.
    QVariant fieldValue(const QString& name) const;
    // The value as text; an absent value cannot be converted and throws Error.
    QString fieldText(const QString& name) const;

    const QStringList& columns() const { return m_columns; }
    // Which generation of the directory the open result was read from (empty when closed or unknown).
    const QByteArray& generation() const { return m_generation; }
    // A count query paired with the row query of the same search: when it opens on another generation of the
    // directory than the rows, the rows' query reports itself superseded, so that the search runs again.
    void pairWith(RowQuery* rows) { m_rowsPartner = rows; }
    qsizetype fetchedRowCount() const { return m_rows.size(); }
    bool canFetchMore() const { return m_open && m_source != nullptr; }
    // Reads up to n further rows; returns how many arrived. When the directory was refreshed under the result,
    // no row of the new directory is added: the rows read so far stay, nothing more is read, and superseded()
    // tells the owner to run the search again.
    qsizetype fetchMore(qsizetype n = kBatch);
    bool isSuperseded() const { return m_superseded; }
    Row row(qsizetype index) const { return m_rows.row(index); }
    // One value of a fetched row; an empty variant for a column the row does not have.
    QVariant value(qsizetype index, int column) const { return m_rows.value(index, column); }
    int columnIndex(const QString& name) const;

    static constexpr qsizetype kBatch = 256;

Q_SIGNALS:
    void opened();
    void closed();
    void rowsFetched(qsizetype first, qsizetype last);
    // The current row changed (bound controls and the grid follow it).
    void currentRowChanged(qsizetype row);
    // The record-scroll notification: after opening onto rows, after every first(), after a next() taken
    // before the end was reached, and after the grid's own moves.
    void afterScroll();
    // The directory was refreshed under the open result (or under the count that goes with it); connect it
    // queued: it may be raised while the grid is asking for rows.
    void superseded();

private:
    // The bookkeeping of an open once the first rows are in.
    void takeResult(std::unique_ptr<RowSource> source, const std::vector<Row>& rows, bool more);
    void moveTo(qsizetype row);
    bool ensureFetched(qsizetype row);

    Directory& m_directory;
    Statement m_statement;
    std::unique_ptr<RowSource> m_source;
    QStringList m_columns;
    RowStore m_rows;
    qsizetype m_current = -1;
    bool m_open = false;
    bool m_atEnd = false;
    bool m_superseded = false;
    QByteArray m_generation;
    QPointer<RowQuery> m_rowsPartner;
};

// The text of a count box bound to this query: the count as digits, or empty while the query is closed.
QString countBoxText(const RowQuery& countQuery);

} // namespace dirdesk
