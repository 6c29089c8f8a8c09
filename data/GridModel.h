#pragma once
// The result grid's rows: a read-only table over a row query that asks the query for more rows only as the
// view scrolls to them, so a result of a million rows opens as fast as one of ten.

#include "data/RowQuery.h"

#include <QAbstractTableModel>
#include <QList>

namespace dirdesk {

struct GridColumn {
    QString field;
    QString title;
    Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment cellAlignment = Qt::AlignLeft | Qt::AlignVCenter;
};

class GridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    GridModel(RowQuery& query, QList<GridColumn> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    const QList<GridColumn>& gridColumns() const { return m_columns; }
    RowQuery& query() const { return m_query; }

Q_SIGNALS:
    // Rows the view asked for could not be read. The view's own frames are not unwound by the error: it is
    // handed on as a text, for the window to report.
    void fetchFailed(const QString& text);

private:
    void reset();
    void rowsArrived(qsizetype first, qsizetype last);
    void currentRowMoved(qsizetype row);

    RowQuery& m_query;
    QList<GridColumn> m_columns;
    QList<int> m_fieldIndex; // per grid column: the query's column, -1 when the result lacks it
    int m_rowCount = 0;
    int m_indicatorRow = -1;
};

// The mark of the current row in the row indicator column.
inline QString currentRowMark()
{
    return QStringLiteral("\u25B6");
}

} // namespace dirdesk
