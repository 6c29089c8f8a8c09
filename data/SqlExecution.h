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

// The operator's text for a failed statement: the engine's own words, or a plain sentence for the failures the
// desk knows (one phone listed under several names).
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
