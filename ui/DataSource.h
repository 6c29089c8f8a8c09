#pragma once
// Connects a query to the boxes bound to its fields: each box shows its field of the current row, and shows
// it again whenever the current row changes; while the query is closed the boxes are empty. What the program
// writes into a bound box changes only what the box shows.

#include "data/RowQuery.h"
#include "ui/FittingEdit.h"

#include <QLineEdit>
#include <QList>
#include <QPointer>

namespace dirdesk {

// A read-only box bound to one field of a data source's current row.
class DBEdit : public FittingEdit {
    Q_OBJECT

public:
    DBEdit(QString dataField, QWidget* parent);
    const QString& dataField() const { return m_dataField; }

private:
    QString m_dataField;
};

class DataSource : public QObject {
    Q_OBJECT

public:
    explicit DataSource(QObject* parent = nullptr);

    void setDataSet(RowQuery* query);
    RowQuery* dataSet() const { return m_query; }
    void bind(DBEdit* box);

    // The text a box bound to field shows for the current row: empty while closed or for an absent value.
    static QString boundText(const RowQuery& query, const QString& field);

private:
    void showCurrentRow();

    QPointer<RowQuery> m_query;
    QMetaObject::Connection m_connection;
    QList<DBEdit*> m_boxes;
};

} // namespace dirdesk
