#include "data/PostgresEngine.h"

#include "data/Error.h"
#include "data/SqlExecution.h"

#include <QSqlQuery>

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

std::unique_ptr<RowSource> PostgresEngine::run(const Statement& statement)
{
    const RenderedStatement rendered = m_renderer->render(statement);
    try {
        return std::make_unique<SqlQueryRowSource>(execute(database(), rendered, statement), statement);
    } catch (const Error&) {
        // A server that was restarted since the last search: connect again and run the statement once more.
        if (connectionAlive())
            throw;
    }
    disconnect();
    connect();
    return std::make_unique<SqlQueryRowSource>(execute(database(), rendered, statement), statement);
}

QString PostgresEngine::explain(const Statement& statement)
{
    const RenderedStatement rendered = m_renderer->render(statement);
    return QStringLiteral("engine: postgres (dbname %1)\nstatement: %2\nvalues:\n%3")
        .arg(m_settings.dbname, rendered.text, describeValues(rendered.values));
}

} // namespace dirdesk
