#pragma once
// What both engines share once a statement is rendered: binding, running, reading rows in batches, and turning
// an engine failure into the text the operator reads.

#include "data/Error.h"
#include "data/RowSource.h"
#include "data/SqlRenderer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace dirdesk {

// The operator's text for an engine's failure, the one place it is worded: a statement the server cancelled
// (SQLSTATE 57014: its time ran out, or an administrator stopped it) asks for the search again; anything else is
// a database error in the engine's own words, with the driver's when they add something.
Error databaseError(const QString& engineText, const QString& sqlState, const QString& driverText = QString());
Error databaseError(const QSqlError& error);

// The operator's text for a failed statement: databaseError, or a plain sentence for the failures the desk
// knows (one phone listed under several names).
Error statementError(const QSqlError& error, const Statement& statement);

// Prepares, binds and runs a rendered statement forward-only; throws the statementError on failure.
QSqlQuery execute(const QSqlDatabase& db, const RenderedStatement& rendered, const Statement& statement);

// The bound values as the explain output shows them.
QString describeValues(const QVariantList& values);

class SqlQueryRowSource : public RowSource {
public:
    SqlQueryRowSource(QSqlQuery query, Statement statement);
    const QStringList& columns() const override { return m_columns; }
    bool fetch(qsizetype max, std::vector<Row>& out) override;

private:
    QSqlQuery m_query;
    Statement m_statement;
    QStringList m_columns;
    bool m_done = false;
};

} // namespace dirdesk
