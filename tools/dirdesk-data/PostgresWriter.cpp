#include "tools/dirdesk-data/DirectoryWriter.h"

#include "data/Error.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace dirdesk::tooling {

namespace {

std::atomic<int> counter{0};

class PostgresWriter : public DirectoryWriter {
public:
    explicit PostgresWriter(const QString& conninfo)
        : m_connection(QStringLiteral("dirdesk-pg-writer-%1").arg(counter++))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
        db.setConnectOptions(conninfo);
        if (!db.open()) {
            const QString reason = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connection);
            throw Error(QStringLiteral("Не удалось подключиться к PostgreSQL: ") + reason);
        }
    }

    ~PostgresWriter() override
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            if (db.isOpen() && !m_committed) {
                QSqlQuery q(db);
                for (const QString& table : m_loaded)
                    q.exec(QStringLiteral("DROP TABLE IF EXISTS %1_loading").arg(table));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }

    void beginTable(DirectoryTable table) override
    {
        m_table = table;
        m_id = 0;
        const QString name = tableName(table);
        m_loaded << name;
        QStringList defs{QStringLiteral("id bigint")};
        for (const QString& column : directoryColumns(table))
            defs << column + QStringLiteral(" text");
        exec(QStringLiteral("DROP TABLE IF EXISTS %1_loading").arg(name));
        exec(QStringLiteral("CREATE TABLE %1_loading (%2)").arg(name, defs.join(QStringLiteral(", "))));
        exec(QStringLiteral("BEGIN"));
    }

    void addRow(const Row& row) override
    {
        m_batch.push_back(row);
        if (m_batch.size() >= kBatch)
            flush();
    }

    void endTable() override
    {
        flush();
        exec(QStringLiteral("COMMIT"));
    }

    void commit() override
    {
        exec(QStringLiteral("BEGIN"));
        for (const QString& table : m_loaded) {
            exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
            exec(QStringLiteral("ALTER TABLE %1_loading RENAME TO %1").arg(table));
        }
        exec(QStringLiteral("COMMIT"));
        for (const QString& table : m_loaded)
            exec(QStringLiteral("ANALYZE %1").arg(table));
        m_committed = true;
    }

private:
    static constexpr size_t kBatch = 500;

    void flush()
    {
        if (m_batch.empty())
            return;
        const int width = int(directoryColumns(m_table).size()) + 1;
        QStringList marks(width, QStringLiteral("?"));
        const QString tuple = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        QStringList tuples(qsizetype(m_batch.size()), tuple);
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        q.prepare(QStringLiteral("INSERT INTO %1_loading VALUES ").arg(tableName(m_table)) +
                  tuples.join(QLatin1Char(',')));
        for (const Row& row : m_batch) {
            q.addBindValue(++m_id);
            for (const QVariant& value : row)
                q.addBindValue(value.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(value.toString()));
        }
        if (!q.exec())
            throw Error(QStringLiteral("Не удалось записать строки в PostgreSQL: ") + q.lastError().text());
        m_batch.clear();
    }

    void exec(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        if (!q.exec(sql))
            throw Error(QStringLiteral("Ошибка PostgreSQL (%1): %2").arg(sql, q.lastError().text()));
    }

    QString m_connection;
    DirectoryTable m_table = DirectoryTable::Persons;
    QStringList m_loaded;
    std::vector<Row> m_batch;
    qint64 m_id = 0;
    bool m_committed = false;
};

} // namespace

std::unique_ptr<DirectoryWriter> openPostgresWriter(const QString& conninfo)
{
    return std::make_unique<PostgresWriter>(conninfo);
}

} // namespace dirdesk::tooling
