#include "data/PostgresEngine.h"

#include "data/Error.h"
#include "data/Logging.h"
#include "data/SearchSource.h"
#include "data/SqlExecution.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include <libpq-fe.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace dirdesk {

struct PostgresEngine::CancelRequests {
    std::mutex lock;
    std::condition_variable taken;
    std::shared_ptr<PGcancel> connection;
    int onTheirWay = 0;
};

namespace {

std::atomic<int> connectionCounter {0};

// Settings every desk session runs with: it never writes, and the planner is steered away from choices that
// were measured to hurt these searches (generic plans for prepared statements, JIT, parallel workers).
const char* const kSessionSettings[] = {
    "SET default_transaction_read_only = on",
    "SET plan_cache_mode = force_custom_plan",
    "SET jit = off",
    "SET max_parallel_workers_per_gather = 0",
};

PGconn* pgConnection(const QSqlDatabase& db);

// libpq's host or port of a connection, for the diagnostics; libpq may have none to give.
const char* shown(PGconn* connection, char* (*part)(const PGconn*))
{
    const char* text = connection ? part(connection) : nullptr;
    return text ? text : "?";
}

QString describe(const QSqlError& error)
{
    QString text = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    return text.trimmed();
}

} // namespace

std::chrono::seconds PostgresEngine::waitBound() const
{
    // A little longer than the server's statement timeout, so that a server that answers ends a long statement
    // itself, with its own message.
    return std::chrono::seconds(m_settings.timeoutSeconds + 2);
}

std::chrono::seconds PostgresEngine::connectBound() const
{
    // libpq gives each server of the list its connect timeout, twice with prefer-standby; the session's first
    // statements follow. A connection that no server gave is reported as libpq words it, not as a silent server.
    return waitBound() + std::chrono::seconds(2 * m_hosts.size() * m_settings.connectTimeoutSeconds);
}

template <class Work> auto PostgresEngine::bounded(Work&& work)
{
    return boundedBy(waitBound(), std::forward<Work>(work));
}

template <class Work> auto PostgresEngine::boundedBy(std::chrono::seconds bound, Work&& work)
{
    StatementWatchdog::Scope watched(m_watchdog, socket(), bound);
    try {
        return work();
    } catch (const Error&) {
        if (m_watchdog.fired())
            throw silentServer();
        throw;
    }
}

QString PostgresEngine::connectOptions(const AliasSettings& settings)
{
    QStringList options;
    if (!settings.host.isEmpty())
        options << QStringLiteral("host=") + settings.host;
    if (!settings.port.isEmpty())
        options << QStringLiteral("port=") + settings.port;
    // A peer that vanished without a reset is noticed by the kernel within the bound, not after its default
    // quarter of an hour; a peer that is there but silent is the watchdog's.
    options << QStringLiteral("keepalives=1 keepalives_idle=5 keepalives_interval=2 keepalives_count=3");
    options << QStringLiteral("tcp_user_timeout=%1").arg(settings.timeoutSeconds * 1000);
    // The server ends a statement that runs too long itself, with its own clear message; options= of the INI
    // file come later and replace this one.
    options << QStringLiteral("options='-c statement_timeout=%1'").arg(qint64(settings.timeoutSeconds) * 1000);
    options << QStringLiteral("application_name=dirdesk");
    if (!settings.options.isEmpty())
        options << settings.options;
    // After options=, whose connect_timeout was read into the settings: the desk's bound on it stands (0 would
    // be no bound at all for libpq).
    options << QStringLiteral("connect_timeout=%1").arg(settings.connectTimeoutSeconds);
    return options.join(QLatin1Char(' '));
}

PostgresEngine::PostgresEngine(const AliasSettings& settings)
    : m_settings(settings),
      m_hosts(HostList::parse(settings.host, settings.port)),
      m_connectionName(QStringLiteral("dirdesk-pg-%1").arg(connectionCounter++)),
      m_cancels(std::make_shared<CancelRequests>())
{
    try {
        boundedBy(connectBound(), [this] {
            connect();
            const TableAccess persons = checkTable(DirectoryTable::Persons);
            const TableAccess enterprises = checkTable(DirectoryTable::Enterprises);
            m_renderer.emplace(SqlDialect::Postgres, persons, enterprises);
            followGeneration(readGeneration());
        });
    } catch (...) {
        disconnect();
        throw;
    }
}

PostgresEngine::~PostgresEngine()
{
    disconnect();
}

void PostgresEngine::connect()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
    db.setDatabaseName(m_settings.dbname);
    if (!m_settings.user.isEmpty())
        db.setUserName(m_settings.user);
    AliasSettings ordered = m_settings;
    ordered.host = m_hosts.hostText();
    ordered.port = m_hosts.portText();
    db.setConnectOptions(connectOptions(ordered));
    QElapsedTimer took;
    took.start();
    // Named by its servers, database and user only: the options may hold anything libpq accepts.
    const QString target = QStringLiteral("hosts %1, ports %2, dbname %3, user %4")
                               .arg(ordered.host.isEmpty() ? QStringLiteral("default") : ordered.host,
                                   ordered.port.isEmpty() ? QStringLiteral("default") : ordered.port, m_settings.dbname,
                                   m_settings.user.isEmpty() ? QStringLiteral("default") : m_settings.user);
    if (!db.open()) {
        qCDebug(connectLog, "connect to %s failed after %lld ms", qUtf8Printable(target),
            static_cast<long long>(took.elapsed()));
        throw Error(QStringLiteral("Не удалось подключиться к базе данных %1 (псевдоним %2, файл настроек %3): %4")
                        .arg(m_settings.dbname, m_settings.alias, m_settings.configFile, describe(db.lastError())));
    }
    if (connectLog().isDebugEnabled()) {
        PGconn* connection = pgConnection(db);
        qCDebug(connectLog, "connected to %s:%s in %lld ms (%s)", shown(connection, PQhost), shown(connection, PQport),
            static_cast<long long>(took.elapsed()), qUtf8Printable(target));
    }
    m_watchdog.follow(socket());
    if (PGconn* connection = pgConnection(db)) {
        const std::lock_guard lock(m_cancels->lock);
        m_cancels->connection.reset(PQgetCancel(connection), PQfreeCancel);
    }
    QSqlQuery query(db);
    for (const char* setting : kSessionSettings) {
        if (!query.exec(QString::fromLatin1(setting)))
            throw databaseError(query.lastError());
    }
    // Without a locale that knows Cyrillic, lower() leaves capitals alone and searches silently miss rows.
    if (!query.exec(QStringLiteral("SELECT lower('ЁЖ') = 'ёж'")) || !query.next() || !query.value(0).toBool()) {
        throw Error(QStringLiteral("База данных %1 не переводит кириллицу в нижний регистр: создайте её в кодировке "
                                   "UTF8 с локалью C.UTF-8")
                        .arg(m_settings.dbname));
    }
}

void PostgresEngine::disconnect()
{
    // The descriptor is closed below and its number may be reused at once by anyone; the watchdog must not shut
    // it down any more.
    m_watchdog.follow(-1);
    {
        const std::lock_guard lock(m_cancels->lock);
        m_cancels->connection.reset();
    }
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

namespace {

PGconn* pgConnection(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The driver names the handle's type after libpq's struct (pg_conn*) or its typedef (PGconn*).
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

} // namespace

int PostgresEngine::socket() const
{
    if (!QSqlDatabase::contains(m_connectionName))
        return -1;
    PGconn* connection = pgConnection(database());
    return connection ? PQsocket(connection) : -1;
}

Error PostgresEngine::silentServer() const
{
    return Error(QStringLiteral("Сервер базы данных %1 не ответил за %2 с; соединение прервано. Проверьте сервер и "
                                "повторите поиск")
                     .arg(m_settings.host.isEmpty() ? m_settings.dbname : m_settings.host)
                     .arg(waitBound().count()));
}

bool PostgresEngine::connectionAlive()
{
    QSqlQuery probe(database());
    return probe.exec(QStringLiteral("SELECT 1"));
}

TableAccess PostgresEngine::checkTable(DirectoryTable table)
{
    const QString name = tableName(table);
    QSqlQuery info(database());
    info.prepare(QStringLiteral("SELECT lower(column_name) FROM information_schema.columns "
                                "WHERE table_schema = current_schema() AND table_name = ?"));
    info.addBindValue(name);
    if (!info.exec())
        throw databaseError(info.lastError());
    QStringList present;
    while (info.next())
        present << info.value(0).toString();
    if (present.isEmpty())
        throw Error(QStringLiteral("В базе данных %1 нет таблицы %2").arg(m_settings.dbname, name));
    QStringList missing;
    for (const QString& column : directoryColumns(table)) {
        if (!present.contains(column))
            missing << column;
    }
    if (!missing.isEmpty()) {
        throw Error(QStringLiteral("В таблице %1 базы данных %2 нет полей: %3")
                        .arg(name, m_settings.dbname, missing.join(QStringLiteral(", "))));
    }
    return TableAccess {name, present.contains(QStringLiteral("id")) ? QStringLiteral("id") : QString()};
}

namespace {

// A PostgreSQL connection serves one statement at a time while it streams rows, so a result is read in pages,
// each a statement of its own: the count that follows the rows, or the other window's search, never cuts off
// the rows the grid has not read yet. The order is total (load order breaks ties), so pages join seamlessly.
class PagedRowSource : public RowSource {
public:
    PagedRowSource(std::shared_ptr<PostgresEngine> engine, RenderedStatement rendered, Statement statement)
        : m_engine(std::move(engine)), m_rendered(std::move(rendered)), m_statement(std::move(statement))
    {
        fetchPage(kFirstPage);
    }

    const QStringList& columns() const override { return m_columns; }

    bool fetch(qsizetype max, std::vector<Row>& out) override
    {
        while (qsizetype(m_buffer.size()) - m_taken < max && !m_exhausted)
            fetchPage(std::max<qsizetype>(max, kFirstPage));
        const qsizetype n = std::min<qsizetype>(max, qsizetype(m_buffer.size()) - m_taken);
        for (qsizetype i = 0; i < n; ++i)
            out.push_back(std::move(m_buffer[size_t(m_taken + i)]));
        m_taken += n;
        if (m_taken == qsizetype(m_buffer.size())) {
            m_buffer.clear();
            m_taken = 0;
        }
        return !(m_exhausted && m_buffer.empty());
    }

private:
    static constexpr qsizetype kFirstPage = 256;

    void fetchPage(qsizetype size)
    {
        RenderedStatement page = m_rendered;
        page.text += QStringLiteral(" LIMIT %1 OFFSET %2").arg(size).arg(m_offset);
        QSqlQuery query = m_engine->executeFully(page, m_statement);
        if (m_columns.isEmpty()) {
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i)
                m_columns << record.fieldName(i);
        }
        const int width = int(m_columns.size());
        qsizetype got = 0;
        while (query.next()) {
            Row row(width);
            for (int i = 0; i < width; ++i)
                row[i] = query.value(i);
            m_buffer.push_back(std::move(row));
            ++got;
        }
        if (query.lastError().isValid())
            throw statementError(query.lastError(), m_statement);
        m_offset += got;
        m_exhausted = got < size;
    }

    std::shared_ptr<PostgresEngine> m_engine;
    RenderedStatement m_rendered;
    Statement m_statement;
    QStringList m_columns;
    std::vector<Row> m_buffer;
    qsizetype m_taken = 0;
    qsizetype m_offset = 0;
    bool m_exhausted = false;
};

// Reads each batch of a result under the alias's bound.
class BoundedRowSource : public RowSource {
public:
    BoundedRowSource(std::shared_ptr<PostgresEngine> engine, std::unique_ptr<RowSource> inner)
        : m_engine(std::move(engine)), m_inner(std::move(inner))
    {
    }
    const QStringList& columns() const override { return m_inner->columns(); }
    bool fetch(qsizetype max, std::vector<Row>& out) override
    {
        try {
            return m_engine->bounded([&] { return m_inner->fetch(max, out); });
        } catch (const DirectoryChanged&) {
            throw;
        } catch (const SearchInterrupted&) {
            throw;
        } catch (const Error&) {
            // The server went silent under the rows: the query reads them again from the start on the next host,
            // as it does after a refresh, so no result is pieced together from two servers.
            if (!m_engine->failOver())
                throw;
            throw DirectoryChanged();
        }
    }
    QByteArray generation() const override { return m_inner->generation(); }

private:
    std::shared_ptr<PostgresEngine> m_engine;
    std::unique_ptr<RowSource> m_inner;
};

} // namespace

void PostgresEngine::cancelRunningStatement()
{
    std::shared_ptr<PGcancel> cancel;
    {
        const std::lock_guard lock(m_cancels->lock);
        cancel = m_cancels->connection;
        if (!cancel)
            return;
        ++m_cancels->onTheirWay;
    }
    std::thread([requests = m_cancels, cancel] {
        char reason[256];
        if (!PQcancel(cancel.get(), reason, int(sizeof reason)))
            qCDebug(connectLog, "the server did not take the cancel request: %s", reason);
        const std::lock_guard lock(requests->lock);
        --requests->onTheirWay;
        requests->taken.notify_all();
    }).detach();
}

void PostgresEngine::awaitCancelRequests()
{
    std::unique_lock lock(m_cancels->lock);
    if (!m_cancels->taken.wait_for(lock, connectBound(), [this] { return m_cancels->onTheirWay == 0; }))
        qCDebug(connectLog, "a cancel request is still on its way to the server");
}

QSqlQuery PostgresEngine::executeFully(const RenderedStatement& rendered, const Statement& statement)
{
    checkInterruption();
    try {
        return execute(database(), rendered, statement);
    } catch (const Error&) {
        // A statement cancelled for a search nobody waits for any more says nothing about the server.
        if (interrupted())
            throw SearchInterrupted();
        // A server that was restarted since the last statement: connect again and run it once more. A server
        // that stayed silent is not asked again within the same bound.
        if (m_watchdog.fired() || connectionAlive())
            throw;
    }
    reconnect();
    return execute(database(), rendered, statement);
}

void PostgresEngine::reconnect()
{
    // libpq tries the hosts in the order given: the one that failed goes last, so that the retry does not wait
    // on a silent server again first.
    if (PGconn* failed = QSqlDatabase::contains(m_connectionName) ? pgConnection(database()) : nullptr) {
        qCDebug(connectLog, "connecting again: %s:%s %s", shown(failed, PQhost), shown(failed, PQport),
            m_watchdog.fired() ? "went silent and was cut off" : "no longer answers");
        const HostList written = HostList::parse(m_settings.host, m_settings.port);
        m_hosts = written.withFailedLast(QString::fromUtf8(PQhost(failed)), QString::fromUtf8(PQport(failed)));
    }
    disconnect();
    m_connectionName = QStringLiteral("dirdesk-pg-%1").arg(connectionCounter++);
    connect();
    m_planner->setConnectionName(m_connectionName);
}

namespace {

const RenderedStatement kGenerationQuery {
    QStringLiteral("SELECT concat_ws(',', to_regclass('chast_am')::oid, pg_relation_filenode(to_regclass('chast_am')), "
                   "to_regclass('firsttable_am')::oid, pg_relation_filenode(to_regclass('firsttable_am')))"),
    {}};

QByteArray generationOf(QSqlQuery& query, const Statement& none)
{
    if (!query.next())
        throw statementError(query.lastError(), none);
    return query.value(0).toString().toUtf8();
}

} // namespace

QByteArray PostgresEngine::readGeneration()
{
    const Statement none;
    QSqlQuery query = executeFully(kGenerationQuery, none);
    return generationOf(query, none);
}

QByteArray PostgresEngine::firstGeneration()
{
    // The first statement of a search is trivial. With another host listed, a server that does not answer it
    // within the connect timeout is taken for gone and the search moves on, rather than wait out the whole bound
    // of a search on a server that was stopped since the last one. It runs on the connection in hand only: a
    // failure is the caller's to judge.
    const Statement none;
    std::optional<StatementWatchdog::Scope> quick;
    if (m_hosts.size() > 1)
        quick.emplace(m_watchdog, socket(), std::chrono::seconds(m_settings.connectTimeoutSeconds));
    QSqlQuery query = execute(database(), kGenerationQuery, none);
    return generationOf(query, none);
}

void PostgresEngine::followGeneration(const QByteArray& generation)
{
    if (m_planner && generation == m_generation)
        return;
    if (m_planner)
        qCDebug(refreshLog, "the server's directory is another generation (%s, was %s): its structures are read afresh",
            generation.constData(), m_generation.constData());
    m_generation = generation;
    m_planner.emplace(m_connectionName, SqlDialect::Postgres, QString(), QString(), [this](DirectoryTable table) {
        return Planner::inspect(database(), SqlDialect::Postgres, QString(), table, std::nullopt);
    });
}

bool PostgresEngine::failOver()
{
    if (m_watchdog.fired()) {
        // A single server that stays silent is not asked again within the same search: the operator reads so.
        if (m_hosts.size() < 2)
            return false;
    } else if (bounded([this] { return connectionAlive(); })) {
        // The server is there: its answer was the failure.
        return false;
    }
    boundedBy(connectBound(), [this] { reconnect(); });
    return true;
}

std::unique_ptr<RowSource> PostgresEngine::run(const Statement& statement)
{
    // A search only reads, so running it once more elsewhere is safe: after a server that was restarted or went
    // away since the last search, or one that went silent while another host is listed, the search runs once
    // more on a new connection (the next host first), under a bound of its own.
    try {
        return bounded([&] { return runOnce(statement); });
    } catch (const DirectoryChanged&) {
        throw;
    } catch (const SearchInterrupted&) {
        throw;
    } catch (const Error&) {
        if (!failOver())
            throw;
    }
    return bounded([&] { return runOnce(statement); });
}

std::unique_ptr<RowSource> PostgresEngine::runOnce(const Statement& statement)
{
    std::shared_ptr<PostgresEngine> self = shared_from_this();
    // Every statement of a search learns the directory's generation first: a load committed since the last one
    // means other tables under the same names, whose structures are inspected afresh.
    const QByteArray generation = firstGeneration();
    followGeneration(generation);
    const auto plain = [self, statement]() -> std::unique_ptr<RowSource> {
        RenderedStatement rendered = self->m_renderer->render(statement);
        if (statement.kind == StatementKind::Count)
            return std::make_unique<SqlQueryRowSource>(self->executeFully(rendered, statement), statement);
        return std::make_unique<PagedRowSource>(self, std::move(rendered), statement);
    };
    std::unique_ptr<RowSource> source = searchSource(
        *m_planner, statement,
        [self, statement](const RenderedStatement& r) { return self->executeFully(r, statement); }, plain);
    // Each batch is read by statements of its own; one that ran after a load committed read another directory.
    return std::make_unique<BoundedRowSource>(self,
        std::make_unique<GenerationCheckedSource>(
            self, std::move(source), generation, [self] { return self->readGeneration(); }));
}

QStringList PostgresEngine::nameWords(DirectoryTable table)
{
    return bounded([&] {
        followGeneration(firstGeneration());
        return m_planner->nameWords(table);
    });
}

QString PostgresEngine::explain(const Statement& statement)
{
    return bounded([&]() -> QString {
        return QStringLiteral("engine: postgres (dbname %1)\n").arg(m_settings.dbname)
            + m_planner->explain(statement, *m_renderer);
    });
}

} // namespace dirdesk
