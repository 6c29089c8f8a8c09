#pragma once
// The server engine for many desks on one directory: a UTF-8 PostgreSQL database under C.UTF-8, reached with
// libpq settings from the INI file and the password from ~/.pgpass. Every session is read-only.

#include "data/AliasConfig.h"
#include "data/DirectoryEngine.h"
#include "data/Planner.h"
#include "data/SqlRenderer.h"

#include <QSqlDatabase>

#include <memory>
#include <optional>

namespace dirdesk {

class PostgresEngine : public DirectoryEngine, public std::enable_shared_from_this<PostgresEngine> {
public:
    explicit PostgresEngine(const AliasSettings& settings);
    ~PostgresEngine() override;

    std::unique_ptr<RowSource> run(const Statement& statement) override;
    QString explain(const Statement& statement) override;

    QSqlDatabase database() const { return QSqlDatabase::database(m_connectionName, false); }

    // Runs a rendered statement to its end, connecting again once when the server went away since the last
    // statement (a restart between two searches). Throws Error.
    QSqlQuery executeFully(const RenderedStatement& rendered, const Statement& statement);

    // The libpq connection options the desk uses for these settings (no password: libpq reads ~/.pgpass).
    static QString connectOptions(const AliasSettings& settings);

private:
    std::unique_ptr<RowSource> runOnce(const Statement& statement);
    void reconnect();
    void connect();
    void disconnect();
    bool connectionAlive();
    TableAccess checkTable(DirectoryTable table);

    AliasSettings m_settings;
    QString m_connectionName;
    std::optional<SqlRenderer> m_renderer;
    std::optional<Planner> m_planner;
};

} // namespace dirdesk
