/*
 * Streams directory rows into PostgreSQL and swaps the finished tables in at the end. Construction
 * checks the database and opens the transaction; then each table takes beginTable, addFields for
 * its rows and endTable, and commit comes last. All of it shares one session, which is in COPY
 * mode from beginTable to endTable, so no other statement may run in between. m_loading gathers
 * the tables begun, for endTable to build on and commit to rename.
 */
#include "tools/dirdesk-data/DirectoryWriter.h"

#include "data/Error.h"
#include "data/SearchStructures.h"
#include "tools/dirdesk-data/CopyText.h"
#include "tools/dirdesk-data/PostgresSearchBuilder.h"
#include "tools/dirdesk-data/PostgresSession.h"
#include "tools/dirdesk-data/Progress.h"
#include "tools/dirdesk-data/SearchStructures.h"

#include <string>
#include <vector>

namespace dirdesk::tooling {

namespace {

// A threshold, not a limit: addFields tests it after a whole row, so a chunk can exceed 1048576
// bytes by part of a row.
constexpr std::size_t kCopyChunk = 1 << 20;

// A value in COPY's text format: \N for an absent value.
void appendCopyValue(std::string& out, const Field& field)
{
    if (!field)
        out += "\\N";
    else
        appendCopyText(out, *field);
}

// The privilege enters the GRANT text as a bare keyword, so only these names pass; commit skips a
// grant of anything else.
bool isTablePrivilege(const QString& privilege)
{
    static const QStringList known {QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
        QStringLiteral("DELETE"), QStringLiteral("TRUNCATE"), QStringLiteral("REFERENCES"), QStringLiteral("TRIGGER")};
    return known.contains(privilege);
}

// Loads every table into <table>_loading inside one transaction and, at commit, drops the old tables and
// renames the new ones in the same transaction: readers see the old directory or the new one, and a load
// that fails or is killed leaves nothing behind, as the server rolls the transaction back.
class PostgresWriter : public DirectoryWriter {
public:
    PostgresWriter(const QString& conninfo, const WriterOptions& options)
        : m_session(conninfo),
          m_structures(options.structures ? options.structures : defaultSearchStructures()),
          m_progress(options.progress ? options.progress : &m_silent)
    {
        // Notices of DROP ... IF EXISTS are noise; warnings still reach stderr.
        m_session.exec(QStringLiteral("SET client_min_messages = warning"));
        const QList<QStringList> schema = m_session.query(QStringLiteral("SELECT current_schema()"));
        // current_schema() is NULL when search_path names no existing schema, and query returns
        // that as a null QString.
        if (schema.isEmpty() || schema.first().first().isNull()) {
            throw Error(QStringLiteral("PostgreSQL (%1): search_path не называет ни одной существующей схемы, "
                                       "таблицам негде появиться")
                            .arg(m_session.shownConninfo()));
        }
        // Kept for the whole load, so that every table name can be qualified with the same schema.
        m_schema = schema.first().first();
        // The desk refuses a database whose lower() leaves Cyrillic capitals alone; say so before the load.
        const QList<QStringList> folds = m_session.query(QStringLiteral("SELECT lower('ЁЖ') = 'ёж'"));
        // query returns texts, so a boolean arrives as t or f.
        if (folds.isEmpty() || folds.first().first() != u"t") {
            throw Error(QStringLiteral("PostgreSQL (%1): база данных не переводит кириллицу в нижний регистр: "
                                       "создайте её в кодировке UTF8 с локалью C.UTF-8")
                            .arg(m_session.shownConninfo()));
        }
        // The checks above run outside the transaction. From here to COMMIT everything stands or
        // falls together: one failed statement aborts the transaction.
        m_session.exec(QStringLiteral("BEGIN"));
        // Two loads into one schema would drop each other's tables half-way; the second is refused at once.
        // The lock belongs to the transaction, so a load that dies releases it with its rollback.
        const QList<QStringList> locked = m_session.query(
            QStringLiteral("SELECT pg_try_advisory_xact_lock(hashtext('dirdesk-data load'), hashtext($1))"),
            {m_schema});
        // The try form answers f at once instead of waiting. The schema's hash is the second key,
        // so loads into different schemas do not normally block each other.
        if (locked.isEmpty() || locked.first().first() != u"t") {
            throw Error(QStringLiteral("PostgreSQL (%1): в схему %2 уже загружает данные другой запуск dirdesk-data; "
                                       "дождитесь его окончания и повторите")
                            .arg(m_session.shownConninfo(), m_schema));
        }
    }

    // Leaves the session in COPY mode, so endTable must follow before another beginTable or
    // commit. For a final table t the rows go into t_loading.
    void beginTable(DirectoryTable table) override
    {
        m_table = table;
        m_id = 0;
        m_width = directoryColumns(table).size();
        PostgresLoadingTable loading;
        loading.schema = m_schema;
        loading.finalName = tableName(table);
        loading.name = loading.finalName + QStringLiteral("_loading");
        loading.qualifiedName = qualified(loading.name);
        m_loading.push_back(loading);

        // The columns are created as plain text without constraints. Their names are put into the
        // SQL unquoted, so directoryColumns must give plain identifiers.
        QStringList defs {QStringLiteral("id bigint")};
        for (const QString& column : directoryColumns(table))
            defs << column + QStringLiteral(" text");
        m_session.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(loading.qualifiedName));
        m_session.exec(
            QStringLiteral("CREATE TABLE %1 (%2)").arg(loading.qualifiedName, defs.join(QStringLiteral(", "))));
        // The column list fixes the order in which addFields must write: the id, then the fields
        // as directoryColumns lists them.
        m_session.beginCopy(QStringLiteral("COPY %1 (id, %2) FROM STDIN")
                                .arg(loading.qualifiedName, directoryColumns(table).join(QStringLiteral(", "))));
        m_buffer.clear();
        // The extra 4096 bytes leave room for the row that crosses the threshold, usually sparing
        // a reallocation.
        m_buffer.reserve(kCopyChunk + 4096);
    }

    // Only the number of fields is checked; the caller must keep them in the order of
    // directoryColumns.
    void addFields(std::span<const Field> fields) override
    {
        if (qsizetype(fields.size()) != m_width)
            throw Error(QStringLiteral("Строка для %1: %2 полей вместо %3")
                            .arg(tableName(m_table))
                            .arg(fields.size())
                            .arg(m_width));
        // Ids count from 1 in order of arrival, restarting for each table. A first row with an
        // absent second field becomes 1, tab, the first value, tab, \N, line break.
        m_buffer += std::to_string(++m_id);
        for (const Field& field : fields) {
            m_buffer += '\t';
            appendCopyValue(m_buffer, field);
        }
        m_buffer += '\n';
        if (m_buffer.size() >= kCopyChunk)
            flush();
    }

    // The order matters: the last partial chunk must go out before the COPY ends, and the COPY
    // must end before buildPostgres can run statements on the same session. A table without rows
    // sends no chunk and still completes.
    void endTable() override
    {
        flush();
        m_session.endCopy();
        m_structures->buildPostgres(m_session, m_table, m_loading.back(), *m_progress);
    }

    void commit() override
    {
        for (const PostgresLoadingTable& loading : m_loading) {
            const QString final = qualified(loading.finalName);
            // Read before the DROP, which removes the old table's privileges with it.
            const QList<QStringList> grants = grantsOn(final);
            // Without CASCADE the DROP fails if, say, a view depends on the old table; the error
            // then leaves the old directory in place.
            m_session.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(final));
            m_session.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                               .arg(loading.qualifiedName, m_session.identifier(loading.finalName)));
            // Side tables come first, because renameIndexes looks the indexes up under the final
            // table names.
            renameSideTables(loading);
            renameIndexes(loading);
            // Desks that could read the old table must read the new one too, and its search structures.
            QStringList readBy {final};
            // to_regclass gives NULL for a missing table where a direct GRANT would raise an error
            // and abort the transaction.
            for (const QString& suffix : postgresSideTableSuffixes()) {
                const QList<QStringList> present = m_session.query(
                    QStringLiteral("SELECT to_regclass($1) IS NOT NULL"), {qualified(loading.finalName + suffix)});
                if (!present.isEmpty() && present.first().first() == u"t")
                    readBy << qualified(loading.finalName + suffix);
            }
            const QList<QStringList> meta = m_session.query(
                QStringLiteral("SELECT to_regclass($1) IS NOT NULL"), {qualified(structures::metaTable())});
            if (!meta.isEmpty() && meta.first().first() == u"t")
                readBy << qualified(structures::metaTable());
            for (const QStringList& grant : grants) {
                if (!isTablePrivilege(grant[0]))
                    continue;
                // A SELECT grant on a main table with one side table and the meta table present
                // becomes three GRANT statements. The grantee needs no quoting here, as grantsOn
                // returns it quoted or as PUBLIC.
                for (const QString& table : readBy) {
                    m_session.exec(QStringLiteral("GRANT %1 ON %2 TO %3%4")
                                       .arg(grant[0], table, grant[1],
                                           grant[2] == u"t" ? QStringLiteral(" WITH GRANT OPTION") : QString()));
                }
            }
        }
        // Makes the swap visible and releases the advisory lock. The ANALYZE statements run after
        // it, so a failure there is reported although the new tables are already in place.
        m_session.exec(QStringLiteral("COMMIT"));
        m_progress->begin(QStringLiteral("analyze"), qint64(m_loading.size()));
        qint64 done = 0;
        for (const PostgresLoadingTable& loading : m_loading) {
            m_session.exec(QStringLiteral("ANALYZE %1").arg(qualified(loading.finalName)));
            m_progress->update(++done);
        }
        m_progress->end();
        m_loading.clear();
    }

private:
    QString qualified(const QString& name) const
    {
        // Each part is quoted by itself, since quoting the joined text would make the dot part of
        // a single name.
        return m_session.identifier(m_schema) + QLatin1Char('.') + m_session.identifier(name);
    }

    void flush()
    {
        if (m_buffer.empty())
            return;
        m_session.putCopyData(m_buffer);
        m_buffer.clear();
    }

    // Privileges others hold on the old table; the owner's own come with the new table.
    QList<QStringList> grantsOn(const QString& qualifiedName)
    {
        // Returns privilege, grantee and grant option. Grantee 0 is PUBLIC and has no role row,
        // hence the LEFT JOIN. A missing table, or one with a null relacl, gives no rows, so a
        // first load copies no grants.
        return m_session.query(QStringLiteral("SELECT a.privilege_type, "
                                              "CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(r.rolname) END, "
                                              "a.is_grantable "
                                              "FROM pg_class c CROSS JOIN LATERAL aclexplode(c.relacl) a "
                                              "LEFT JOIN pg_roles r ON r.oid = a.grantee "
                                              "WHERE c.oid = to_regclass($1) AND a.grantee <> "
                                              "(SELECT oid FROM pg_roles WHERE rolname = current_user)"),
            {qualifiedName});
    }

    // The search structures' tables built as <table>_loading_search ... take their final names.
    void renameSideTables(const PostgresLoadingTable& loading)
    {
        for (const QString& suffix : postgresSideTableSuffixes()) {
            const QList<QStringList> present = m_session.query(
                QStringLiteral("SELECT to_regclass($1) IS NOT NULL"), {qualified(loading.name + suffix)});
            // Dropped even when this load built no such table, so that an old search table does
            // not remain beside new data.
            m_session.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(qualified(loading.finalName + suffix)));
            if (present.isEmpty() || present.first().first() != u"t")
                continue;
            m_session.exec(
                QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                    .arg(qualified(loading.name + suffix), m_session.identifier(loading.finalName + suffix)));
        }
    }

    // Indexes built as <table>_loading_... take the final table's name, which the dropped table's indexes
    // have just given up.
    void renameIndexes(const PostgresLoadingTable& loading)
    {
        QStringList tables {loading.finalName};
        for (const QString& suffix : postgresSideTableSuffixes())
            tables << loading.finalName + suffix;
        // The table names travel as one comma-separated parameter, so none of them may contain a
        // comma.
        const QList<QStringList> indexes = m_session.query(
            QStringLiteral(
                "SELECT indexname FROM pg_indexes WHERE schemaname = $1 AND tablename = ANY(string_to_array($2, ','))"),
            {m_schema, tables.join(QLatin1Char(','))});
        for (const QStringList& index : indexes) {
            const QString& name = index.first();
            if (!name.startsWith(loading.name))
                continue;
            // With t_loading as the loading name, t_loading_x becomes t_x. An index whose name
            // starts otherwise keeps it.
            const QString renamed = loading.finalName + name.mid(loading.name.size());
            m_session.exec(
                QStringLiteral("ALTER INDEX %1 RENAME TO %2").arg(qualified(name), m_session.identifier(renamed)));
        }
    }

    PostgresSession m_session;
    std::shared_ptr<SearchStructures> m_structures;
    Progress m_silent {stderr, false};
    // Not owned: a Progress passed in the options must outlive the writer.
    Progress* m_progress;
    QString m_schema;
    DirectoryTable m_table = DirectoryTable::Persons;
    qsizetype m_width = 0;
    qint64 m_id = 0;
    std::string m_buffer;
    std::vector<PostgresLoadingTable> m_loading;
};

} // namespace

// The constructor does the connecting, checking and locking, so a writer returned from here
// already has its transaction open.
std::unique_ptr<DirectoryWriter> openPostgresWriter(const QString& conninfo, const WriterOptions& options)
{
    return std::make_unique<PostgresWriter>(conninfo, options);
}

} // namespace dirdesk::tooling
