#include "data/PostgresEngine.h"

#include "data/Error.h"
#include "data/RankedRowSource.h"
#include "data/SqlExecution.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace dirdesk {

namespace {

std::atomic<int> connectionCounter{0};

// Settings every desk session runs with: it never writes, and the planner is steered away from choices that
// were measured to hurt these searches (generic plans for prepared statements, JIT, parallel workers).
const char* const kSessionSettings[] = {
    "SET default_transaction_read_only = on",
    "SET plan_cache_mode = force_custom_plan",
    "SET jit = off",
    "SET max_parallel_workers_per_gather = 0",
};

QString describe(const QSqlError& error)
{
    QString text = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    return text.trimmed();
}

} // namespace

QString PostgresEngine::connectOptions(const AliasSettings& settings)
{
    QStringList options;
    if (!settings.host.isEmpty())
        options << QStringLiteral("host=") + settings.host;
    if (!settings.port.isEmpty())
        options << QStringLiteral("port=") + settings.port;
    options << QStringLiteral("connect_timeout=5");
    options << QStringLiteral("application_name=dirdesk");
    if (!settings.options.isEmpty())
        options << settings.options;
    return options.join(QLatin1Char(' '));
}

PostgresEngine::PostgresEngine(const AliasSettings& settings)
    : m_settings(settings), m_connectionName(QStringLiteral("dirdesk-pg-%1").arg(connectionCounter++))
{
    try {
        connect();
        const TableAccess persons = checkTable(DirectoryTable::Persons);
        const TableAccess enterprises = checkTable(DirectoryTable::Enterprises);
        m_renderer.emplace(SqlDialect::Postgres, persons, enterprises);
        m_planner.emplace(m_connectionName, SqlDialect::Postgres,
                          Planner::inspect(database(), SqlDialect::Postgres, QString(), DirectoryTable::Persons),
                          Planner::inspect(database(), SqlDialect::Postgres, QString(), DirectoryTable::Enterprises));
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
    db.setConnectOptions(connectOptions(m_settings));
    if (!db.open()) {
        throw Error(QStringLiteral("Не удалось подключиться к базе данных %1 (псевдоним %2, файл настроек %3): %4")
                        .arg(m_settings.dbname, m_settings.alias, m_settings.configFile, describe(db.lastError())));
    }
    QSqlQuery query(db);
    for (const char* setting : kSessionSettings) {
        if (!query.exec(QString::fromLatin1(setting)))
            throw Error(QStringLiteral("Ошибка базы данных: ") + describe(query.lastError()));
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
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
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
        throw Error(QStringLiteral("Ошибка базы данных: ") + describe(info.lastError()));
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
    return TableAccess{name, present.contains(QStringLiteral("id")) ? QStringLiteral("id") : QString()};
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

} // namespace

QSqlQuery PostgresEngine::executeFully(const RenderedStatement& rendered, const Statement& statement)
{
    try {
        return execute(database(), rendered, statement);
    } catch (const Error&) {
        // A server that was restarted since the last statement: connect again and run it once more.
        if (connectionAlive())
            throw;
    }
    reconnect();
    return execute(database(), rendered, statement);
}

void PostgresEngine::reconnect()
{
    disconnect();
    m_connectionName = QStringLiteral("dirdesk-pg-%1").arg(connectionCounter++);
    connect();
    m_planner->setConnectionName(m_connectionName);
}

std::unique_ptr<RowSource> PostgresEngine::run(const Statement& statement)
{
    try {
        return runOnce(statement);
    } catch (const Error&) {
        // A server that was restarted since the last search: connect again and run the search once more.
        if (connectionAlive())
            throw;
    }
    reconnect();
    return runOnce(statement);
}

std::unique_ptr<RowSource> PostgresEngine::runOnce(const Statement& statement)
{
    std::shared_ptr<PostgresEngine> self = shared_from_this();
    if (std::shared_ptr<const SearchPlan> plan = m_planner->plan(statement)) {
        if (statement.kind == StatementKind::Count)
            return std::make_unique<SqlQueryRowSource>(execute(database(), plan->count, statement), statement);
        return std::make_unique<RankedRowSource>(
            [self, statement](const RenderedStatement& r) { return self->executeFully(r, statement); }, plan,
            *m_planner, statement);
    }
    RenderedStatement rendered = m_renderer->render(statement);
    if (statement.kind == StatementKind::Count)
        return std::make_unique<SqlQueryRowSource>(execute(database(), rendered, statement), statement);
    return std::make_unique<PagedRowSource>(self, std::move(rendered), statement);
}

QString PostgresEngine::explain(const Statement& statement)
{
    return QStringLiteral("engine: postgres (dbname %1)\n").arg(m_settings.dbname) + m_planner->explain(statement, *m_renderer);
}

} // namespace dirdesk
