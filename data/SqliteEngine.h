#pragma once
// The embedded default: a data directory holding one SQLite file per table, both attached to one read-only
// connection that folds Cyrillic case with the desk's own lower().

#include "data/AliasConfig.h"
#include "data/DirectoryEngine.h"
#include "data/FileIdentity.h"
#include "data/Planner.h"
#include "data/SqlRenderer.h"

#include <QSqlDatabase>

#include <optional>

namespace dirdesk {

// The files are held open by the engine: a file replaced by rename keeps its old contents for the results read
// from it, while the next search notices the new file (isCurrent) and reads it through a new engine.
class SqliteEngine : public DirectoryEngine, public std::enable_shared_from_this<SqliteEngine> {
public:
    // Opens the table files of the data directory; throws Error naming what is missing and where, or
    // DirectoryChanged when a file was replaced while it was being opened.
    explicit SqliteEngine(const AliasSettings& settings);
    ~SqliteEngine() override;

    std::unique_ptr<RowSource> run(const Statement& statement) override;
    QString explain(const Statement& statement) override;
    QStringList nameWords(DirectoryTable table) override;
    // False once a table file was replaced or written since the engine opened it.
    bool isCurrent() const override;

    static QString personsFileName() { return QStringLiteral("chast_am.DB"); }
    static QString enterprisesFileName() { return QStringLiteral("firsttable_am.DB"); }

    QSqlDatabase database() const { return QSqlDatabase::database(m_connectionName, false); }

private:
    struct TableFile {
        QString path;
        ReadOnlyFile file; // the file SQLite reads, held by the engine to tell when it is replaced or written
        FileIdentity opened; // as it was when the engine opened it
    };

    void openConnection(const QString& personsPath, const QString& enterprisesPath);
    void closeConnection();
    TableAccess checkTable(const QString& schema, DirectoryTable table, const QString& file);
    StructureInfo inspectStructures(DirectoryTable table);
    // The files as the engine opened them, and as they are now (what was written to them since).
    QByteArray openedGeneration() const;
    QByteArray currentGeneration() const;

    QString m_connectionName;
    QString m_dataDir;
    TableFile m_files[2];
    std::optional<SqlRenderer> m_renderer;
    std::optional<Planner> m_planner;
};

} // namespace dirdesk
