/*
 * Shows the rows a RowQuery has fetched so far as a table, with a row count of its own so that the
 * view is told of growth in the order Qt demands. Opening or closing the query rebuilds the model,
 * rowsFetched extends it, and currentRowChanged moves the mark in the vertical header. When the
 * view asks for more, the request goes to the query and the new rows come in through the signal,
 * not through the call's return.
 */
#include "data/GridModel.h"

namespace dirdesk {

GridModel::GridModel(RowQuery& query, QList<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_query(query), m_columns(std::move(columns))
{
    connect(&m_query, &RowQuery::opened, this, &GridModel::reset);
    connect(&m_query, &RowQuery::closed, this, &GridModel::reset);
    connect(&m_query, &RowQuery::rowsFetched, this, &GridModel::rowsArrived);
    connect(&m_query, &RowQuery::currentRowChanged, this, &GridModel::currentRowMoved);
    // The query may have been opened before this model was connected, so its present state is
    // taken over here.
    reset();
}

// The query has already replaced its rows when it says so; the view asks nothing between that and the reset.
void GridModel::reset()
{
    beginResetModel();
    m_fieldIndex.clear();
    for (const GridColumn& column : m_columns)
        m_fieldIndex.append(m_query.isOpen() ? m_query.columnIndex(column.field) : -1);
    m_rowCount = m_query.isOpen() ? int(m_query.fetchedRowCount()) : 0;
    m_indicatorRow = int(m_query.currentRow());
    endResetModel();
}

void GridModel::currentRowMoved(qsizetype row)
{
    const int previous = m_indicatorRow;
    m_indicatorRow = int(row);
    // Both the old and the new row are announced, since one loses the mark and the other gains it;
    // a position of -1 or past the known rows has no header to repaint.
    if (previous >= 0 && previous < m_rowCount)
        Q_EMIT headerDataChanged(Qt::Vertical, previous, previous);
    if (m_indicatorRow >= 0 && m_indicatorRow < m_rowCount)
        Q_EMIT headerDataChanged(Qt::Vertical, m_indicatorRow, m_indicatorRow);
}

// Rows arrive both when the view asks for them and when the cursor steps past the rows read so far.
void GridModel::rowsArrived(qsizetype /*first*/, qsizetype last)
{
    // last is inclusive: with 50 rows known, last = 99 inserts rows 50 to 99 and makes the count
    // 100, while last = 49 brings nothing new.
    if (int(last) < m_rowCount)
        return;
    beginInsertRows(QModelIndex(), m_rowCount, int(last));
    m_rowCount = int(last) + 1;
    endInsertRows();
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[index.column()].cellAlignment);
    if (role != Qt::DisplayRole)
        return QVariant();
    const int field = m_fieldIndex[index.column()];
    // A column the result lacks shows as empty cells.
    if (field < 0)
        return QString();
    const QVariant value = m_query.value(index.row(), field);
    return value.isNull() ? QString() : value.toString();
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // The row indicator column carries no numbers, only the mark of the current row.
        if (role != Qt::DisplayRole)
            return QVariant();
        return section == m_indicatorRow ? currentRowMark() : QString();
    }
    if (section < 0 || section >= int(m_columns.size()))
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_columns[section].title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[section].titleAlignment);
    return QVariant();
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool GridModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_query.canFetchMore();
}

void GridModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    try {
        m_query.fetchMore();
    } catch (const std::exception& error) {
        // Error::what() returns UTF-8, hence the conversion.
        Q_EMIT fetchFailed(QString::fromUtf8(error.what()));
    }
}

} // namespace dirdesk
