#pragma once
// The server engine for many desks on one directory: a UTF-8 PostgreSQL database under C.UTF-8, reached with
// libpq settings from the INI file and the password from ~/.pgpass. Every session is read-only.

#include "data/AliasConfig.h"
#include "data/DirectoryEngine.h"
#include "data/Error.h"
#include "data/HostList.h"
#include "data/Planner.h"
#include "data/SqlRenderer.h"
#include "data/StatementWatchdog.h"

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
    QStringList nameWords(DirectoryTable table) override;
    // Asks the server to cancel the statement it runs for this engine, from a thread of its own: the request
    // waits for the server, which may be the one that went silent.
    void cancelRunningStatement() override;
    // The server cancels whatever the connection runs when a request reaches it, so the next search waits until
    // the requests sent have been taken (at most the connect timeout).
    void awaitCancelRequests() override;

    QSqlDatabase database() const { return QSqlDatabase::database(m_connectionName, false); }

    // Runs a rendered statement to its end, connecting again once when the server went away since the last
    // statement (a restart between two searches). Throws Error.
    QSqlQuery executeFully(const RenderedStatement& rendered, const Statement& statement);

    // The libpq connection options the desk uses for these settings (no password: libpq reads ~/.pgpass).
    static QString connectOptions(const AliasSettings& settings);

    // The generation of the directory as the server has it now: the ids and storage of the two tables, which a
    // load replaces in one transaction. Throws Error.
    QByteArray readGeneration();

    // Runs part of a search under the alias's bound: when the server has not answered by then, the connection
    // is cut and the operator reads that the server did not answer. Throws Error.
    template <class Work> auto bounded(Work&& work);
    template <class Work> auto boundedBy(std::chrono::seconds bound, Work&& work);

    // After a search's rows failed to come: when the server went away, or went silent and the alias lists
    // another host, connects again (the next host first) and returns true; the rows are then read again from
    // the start. Throws Error when no host answers.
    bool failOver();

private:
    std::unique_ptr<RowSource> runOnce(const Statement& statement);
    // Re-reads the structures' catalogue and forgets what was planned when the directory has a new generation.
    void followGeneration(const QByteArray& generation);
    void reconnect();
    void connect();
    void disconnect();
    bool connectionAlive();
    int socket() const;
    QByteArray firstGeneration();
    std::chrono::seconds waitBound() const;
    std::chrono::seconds connectBound() const;
    Error silentServer() const;
    TableAccess checkTable(DirectoryTable table);

    AliasSettings m_settings;
    // The alias's hosts in the order the next connection tries them.
    HostList m_hosts;
    QString m_connectionName;
    std::optional<SqlRenderer> m_renderer;
    std::optional<Planner> m_planner;
    QByteArray m_generation;
    StatementWatchdog m_watchdog;
    // What a cancel request needs of the connection in hand (libpq's PGcancel, taken when it connects) and the
    // requests still on their way; shared with the threads that send them.
    struct CancelRequests;
    std::shared_ptr<CancelRequests> m_cancels;
};

} // namespace dirdesk
