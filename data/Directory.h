#pragma once
// The directory under its alias. The alias is resolved and the connection opened when the first query
// opens, and again after a failure, so that a fault that has been mended (a file put back, a server started)
// needs no restart of the desk.

#include "data/AliasConfig.h"
#include "data/DirectoryEngine.h"

#include <memory>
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

private:
    DirectoryEngine& engine();

    QString m_alias;
    std::optional<AliasSettings> m_fixedSettings;
    std::shared_ptr<DirectoryEngine> m_engine;
};

// Opens an engine for the settings; throws Error.
std::shared_ptr<DirectoryEngine> openEngine(const AliasSettings& settings);

} // namespace dirdesk
