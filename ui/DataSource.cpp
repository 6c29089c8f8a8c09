/*
 * Keeps a list of bound boxes and a single connection to the current query, through which a row
 * change rewrites the whole list. Boxes may be bound before or after the query is set.
 */
#include "ui/DataSource.h"

namespace dirdesk {

DBEdit::DBEdit(QString dataField, QWidget* parent) : FittingEdit(parent), m_dataField(std::move(dataField))
{
    setReadOnly(true);
}

DataSource::DataSource(QObject* parent) : QObject(parent) { }

void DataSource::setDataSet(RowQuery* query)
{
    if (query == m_query)
        return;
    // Without this, row moves in the previous query would go on refilling the boxes.
    disconnect(m_connection);
    m_query = query;
    if (m_query)
        m_connection = connect(m_query, &RowQuery::currentRowChanged, this, &DataSource::showCurrentRow);
    showCurrentRow();
}

void DataSource::bind(DBEdit* box)
{
    m_boxes.append(box);
    // A box bound after setDataSet has missed its refresh, so it is filled here.
    if (m_query)
        box->setText(boundText(*m_query, box->dataField()));
}

QString DataSource::boundText(const RowQuery& query, const QString& field)
{
    if (!query.isOpen())
        return QString();
    const QVariant value = query.fieldValue(field);
    return value.isNull() ? QString() : value.toString();
}

void DataSource::showCurrentRow()
{
    for (DBEdit* box : std::as_const(m_boxes)) {
        box->setText(m_query ? boundText(*m_query, box->dataField()) : QString());
        // A long name shows from its beginning, as the operator reads it.
        box->setCursorPosition(0);
    }
}

} // namespace dirdesk
