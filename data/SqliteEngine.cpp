#include "data/SqliteEngine.h"

#include "data/Error.h"
#include "data/Logging.h"
#include "data/LowerCase.h"
#include "data/ReadAheadVfs.h"
#include "data/SearchSource.h"
#include "data/SqlExecution.h"
#include "data/SqliteLists.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

#include <atomic>

namespace dirdesk {

namespace {

// Qt keeps connections in one process-wide list by name, and adding a name in use replaces the
// older connection; the counter gives each engine a name of its own, also across threads.
std::atomic<int> connectionCounter {0};

QString requireTableFile(const QString& dataDir, const QString& fileName, const AliasSettings& settings)
{
    const QString path = QDir(dataDir).filePath(fileName);
    const QFileInfo info(path);
    if (!info.exists()) {
        throw Error(QStringLiteral("Файл таблицы %1 не найден в каталоге данных %2 (псевдоним %3, файл настроек %4)")
                        .arg(fileName, dataDir, settings.alias, settings.configFile));
    }
    if (!info.isFile())
        throw Error(QStringLiteral("Файл таблицы %1 не является обычным файлом").arg(path));
    if (!info.isReadable())
        throw Error(QStringLiteral("Нет прав на чтение файла таблицы %1").arg(path));
    return path;
}

QString describe(const QSqlError& error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

} // namespace

SqliteEngine::SqliteEngine(const AliasSettings& settings)
    : m_connectionName(QStringLiteral("dirdesk-sqlite-%1").arg(connectionCounter++)), m_dataDir(settings.path)
{
    const QFileInfo dir(m_dataDir);
    if (!dir.isDir()) {
        throw Error(QStringLiteral("Каталог данных %1 не найден (псевдоним %2, файл настроек %3)")
                        .arg(m_dataDir, settings.alias, settings.configFile));
    }
    const QString personsPath = requireTableFile(m_dataDir, personsFileName(), settings);
    const QString enterprisesPath = requireTableFile(m_dataDir, enterprisesFileName(), settings);

    QElapsedTimer took;
    took.start();
    try {
        openConnection(personsPath, enterprisesPath);
    } catch (...) {
        qCDebug(connectLog, "opening %s and %s failed after %lld ms", qUtf8Printable(personsPath),
            qUtf8Printable(enterprisesPath), static_cast<long long>(took.elapsed()));
        // A constructor that throws gets no destructor call, so the connection is removed from
        // Qt's list here before the error goes on.
        closeConnection();
        throw;
    }
    qCDebug(connectLog, "opened %s and %s read-only in %lld ms", qUtf8Printable(personsPath),
        qUtf8Printable(enterprisesPath), static_cast<long long>(took.elapsed()));
}

void SqliteEngine::openConnection(const QString& personsPath, const QString& enterprisesPath)
{
    // The engine holds each file open before SQLite opens it by name, then checks that the name still leads to
    // that file: a file swapped in between is noticed, not read half old and half new.
    const QString paths[2] = {personsPath, enterprisesPath};
    for (int i = 0; i < 2; ++i) {
        m_files[i].path = paths[i];
        m_files[i].file = ReadOnlyFile(paths[i]);
        const std::optional<FileIdentity> identity = identityOfDescriptor(m_files[i].file.descriptor());
        if (!identity)
            throw Error(QStringLiteral("Нет прав на чтение файла таблицы %1").arg(paths[i]));
        m_files[i].opened = *identity;
    }
    readAheadInSqlite();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(personsPath);
        if (!db.open())
            throw Error(
                QStringLiteral("Не удалось открыть файл таблицы %1: %2").arg(personsPath, describe(db.lastError())));
        sqlite3* handle = sqliteHandle(db);
        if (!handle || registerSqliteFunctions(handle) != SQLITE_OK)
            throw Error(QStringLiteral("Драйвер SQLite не позволяет подключить функцию lower() справочной"));
        // A search nobody waits for any more stops within its statement, every thousand steps of SQLite's machine.
        sqlite3_progress_handler(
            handle, 1000, [](void* engine) { return static_cast<SqliteEngine*>(engine)->interrupted() ? 1 : 0; }, this);

        // SQLite reads a file only when first asked; ask now, so that a damaged file is named as itself and not
        // as the file attached next.
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("SELECT count(*) FROM main.sqlite_master"))) {
            throw Error(QStringLiteral("Файл %1 не читается как база данных SQLite: %2")
                            .arg(personsPath, describe(check.lastError())));
        }
        QSqlQuery attach(db);
        attach.prepare(QStringLiteral("ATTACH DATABASE ? AS firms"));
        attach.addBindValue(enterprisesPath);
        if (!attach.exec()) {
            throw Error(QStringLiteral("Не удалось открыть файл таблицы %1: %2")
                            .arg(enterprisesPath, describe(attach.lastError())));
        }
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA query_only = 1"));
    }
    if (!isCurrent())
        throw DirectoryChanged();

    const TableAccess persons = checkTable(QStringLiteral("main"), DirectoryTable::Persons, personsPath);
    const TableAccess enterprises = checkTable(QStringLiteral("firms"), DirectoryTable::Enterprises, enterprisesPath);
    m_renderer.emplace(SqlDialect::Sqlite, persons, enterprises);
    m_planner.emplace(m_connectionName, SqlDialect::Sqlite, QStringLiteral("main"), QStringLiteral("firms"),
        [this](DirectoryTable table) { return inspectStructures(table); });
}

StructureInfo SqliteEngine::inspectStructures(DirectoryTable table)
{
    const TableFile& file = m_files[table == DirectoryTable::Persons ? 0 : 1];
    // Read through the held descriptor, so the counter belongs to the opened file and not to one
    // since put under its name. When it cannot be read, inspect() gets no value.
    const std::optional<quint32> counter = sqliteChangeCounter(file.file.descriptor());
    return Planner::inspect(database(), SqlDialect::Sqlite,
        table == DirectoryTable::Persons ? QStringLiteral("main") : QStringLiteral("firms"), table,
        counter ? std::optional<QString>(QString::number(*counter)) : std::nullopt);
}

QByteArray SqliteEngine::openedGeneration() const
{
    return m_files[0].opened.text() + ';' + m_files[1].opened.text();
}

QByteArray SqliteEngine::currentGeneration() const
{
    QByteArray text;
    for (const TableFile& file : m_files) {
        // The text has to be built just as in openedGeneration(), since run() compares the two:
        // A;B; loses its last separator and becomes A;B. A file whose identity cannot be read
        // counts as ?.
        const std::optional<FileIdentity> now = identityOfDescriptor(file.file.descriptor());
        text += (now ? now->text() : QByteArray("?")) + ';';
    }
    text.chop(1);
    return text;
}

bool SqliteEngine::isCurrent() const
{
    for (const TableFile& file : m_files) {
        const std::optional<FileIdentity> underName = identityOfPath(file.path);
        const std::optional<FileIdentity> held = identityOfDescriptor(file.file.descriptor());
        // sameFile() notices a file renamed over the old one, held against opened one written in
        // place. currentGeneration() looks at the held files only, not at what their names lead to
        // now.
        if (!underName || !held || !underName->sameFile(*held) || !(*held == file.opened))
            return false;
    }
    return true;
}

SqliteEngine::~SqliteEngine()
{
    closeConnection();
}

void SqliteEngine::closeConnection()
{
    // Also runs after a failed opening, when these may still be empty. They go first because the
    // planner works through the connection removed below.
    m_planner.reset();
    m_renderer.reset();
    {
        // The local handle must be gone before removeDatabase(), which otherwise finds the
        // connection still in use; hence the block. Passing false keeps database() from opening a
        // closed connection.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

TableAccess SqliteEngine::checkTable(const QString& schema, DirectoryTable table, const QString& file)
{
    const QSqlDatabase db = database();
    const QString name = tableName(table);
    QSqlQuery info(db);
    // A file that is not a database fails here, on its first read.
    if (!info.exec(QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, name))) {
        throw Error(
            QStringLiteral("Файл %1 не читается как база данных SQLite: %2").arg(file, describe(info.lastError())));
    }
    QStringList present;
    while (info.next())
        present << info.value(1).toString().toLower();
    // SQLite answers table_info for an unknown table with no rows and no error, so an empty list
    // means the table is missing.
    if (present.isEmpty())
        throw Error(QStringLiteral("В файле %1 нет таблицы %2").arg(file, name));
    QStringList missing;
    for (const QString& column : directoryColumns(table)) {
        if (!present.contains(column))
            missing << column;
    }
    if (!missing.isEmpty()) {
        throw Error(
            QStringLiteral("В таблице %1 (файл %2) нет полей: %3").arg(name, file, missing.join(QStringLiteral(", "))));
    }
    TableAccess access {schema + QLatin1Char('.') + name, QString()};
    // Tables without a rowid (or whose rowid is shadowed by a column of that name) sort ties by their columns.
    QSqlQuery probe(db);
    // LIMIT 0 reads no rows; the statement only shows whether the name rowid can be used. When it
    // cannot, loadOrderColumn stays empty and orderBy() falls back on the other columns.
    if (!present.contains(QStringLiteral("rowid"))
        && probe.exec(QStringLiteral("SELECT rowid FROM %1 LIMIT 0").arg(access.qualifiedName)))
        access.loadOrderColumn = QStringLiteral("rowid");
    return access;
}

std::unique_ptr<RowSource> SqliteEngine::run(const Statement& statement)
{
    std::shared_ptr<SqliteEngine> self = shared_from_this();
    const QSqlDatabase db = database();
    const auto plain = [self, db, statement] {
        self->checkInterruption();
        return std::make_unique<SqlQueryRowSource>(
            execute(db, self->m_renderer->render(statement), statement), statement);
    };
    std::unique_ptr<RowSource> source;
    try {
        checkInterruption();
        source = searchSource(
            *m_planner, statement,
            [self, db, statement](const RenderedStatement& r) {
                self->checkInterruption();
                return execute(db, r, statement);
            },
            plain);
    } catch (const DirectoryChanged&) {
        throw;
    } catch (const SearchInterrupted&) {
        throw;
    } catch (const Error&) {
        // A statement SQLite stopped for a search nobody waits for any more is no failure of the directory.
        if (interrupted())
            throw SearchInterrupted();
        if (currentGeneration() != openedGeneration())
            throw DirectoryChanged();
        throw;
    }
    // The result reads this engine's files; a file written in place since it opened them is another directory.
    return std::make_unique<GenerationCheckedSource>(
        self, std::move(source), openedGeneration(), [self] { return self->currentGeneration(); });
}

QStringList SqliteEngine::nameWords(DirectoryTable table)
{
    return m_planner ? m_planner->nameWords(table) : QStringList();
}

QString SqliteEngine::explain(const Statement& statement)
{
    return QStringLiteral("engine: sqlite (%1)\n").arg(m_dataDir) + m_planner->explain(statement, *m_renderer);
}

} // namespace dirdesk
