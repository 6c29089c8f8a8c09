#pragma once
// The embedded default: a data directory holding one SQLite file per table, both attached to one read-only
// connection that folds Cyrillic case with the desk's own lower().

#include "data/AliasConfig.h"
#include "data/DirectoryEngine.h"
#include "data/SqlRenderer.h"
#include "data/Planner.h"

#include <QSqlDatabase>

#include <optional>

namespace dirdesk {

class SqliteEngine : public DirectoryEngine {
public:
    // Opens the table files of the data directory; throws Error naming what is missing and where.
    explicit SqliteEngine(const AliasSettings& settings);
    ~SqliteEngine() override;

    std::unique_ptr<RowSource> run(const Statement& statement) override;
    QString explain(const Statement& statement) override;

    static QString personsFileName() { return QStringLiteral("chast_am.DB"); }
    static QString enterprisesFileName() { return QStringLiteral("firsttable_am.DB"); }

    QSqlDatabase database() const { return QSqlDatabase::database(m_connectionName, false); }

private:
    void openConnection(const QString& personsPath, const QString& enterprisesPath);
    void closeConnection();
    TableAccess checkTable(const QString& schema, DirectoryTable table, const QString& file);

    QString m_connectionName;
    QString m_dataDir;
    std::optional<SqlRenderer> m_renderer;
    std::optional<Planner> m_planner;
};

} // namespace dirdesk
