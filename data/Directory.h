#pragma once
// The directory under its alias. The alias is resolved and the connection opened when the first query
// opens, and again after a failure, so that a fault that has been mended (a file put back, a server started)
// needs no restart of the desk.

#include "data/AliasConfig.h"
#include "data/DirectoryEngine.h"

#include <memory>
#include <mutex>
#include <optional>

namespace dirdesk {

class Directory {
public:
    // Resolves the alias from the INI file when first used.
    explicit Directory(QString alias = defaultAlias());
    // Uses the given settings (the support tool, tests).
    explicit Directory(AliasSettings settings);
    ~Directory();
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    std::unique_ptr<RowSource> run(const Statement& statement);
    QString explain(const Statement& statement);
    // See DirectoryEngine::nameWords.
    QStringList nameWords(DirectoryTable table);
    // Drops the connection; the next run opens it again.
    void close();

    // A directory of the same alias (or settings) that opens a connection of its own: for searches run on another
    // thread than this directory's.
    std::unique_ptr<Directory> twin() const;
    // From any thread: the search running on this directory is to stop (see Interruption), and so is every search
    // until resume().
    void interrupt();
    // From the thread that searches, before the next search.
    void resume();

private:
    DirectoryEngine& engine();

    QString m_alias;
    std::optional<AliasSettings> m_fixedSettings;
    // Replaced only by the thread that searches; interrupt() reads it from another.
    std::shared_ptr<DirectoryEngine> m_engine;
    mutable std::mutex m_engineLock;
    std::shared_ptr<Interruption> m_interruption = std::make_shared<Interruption>();
};

// Opens an engine for the settings; throws Error.
std::shared_ptr<DirectoryEngine> openEngine(const AliasSettings& settings);

} // namespace dirdesk
