/*
 * Opens an engine on demand, hands each statement to it, and replaces it once it reports that it
 * is no longer current. The searching thread alone replaces m_engine and so reads it without the
 * lock; the lock covers the replacements and the copy interrupt() takes. One interruption flag
 * serves all engines opened in turn, so a stop asked for holds across a reopening until resume().
 */
#include "data/Directory.h"

#include "data/Logging.h"
#include "data/PostgresEngine.h"
#include "data/SqliteEngine.h"

namespace dirdesk {

Directory::Directory(QString alias) : m_alias(std::move(alias)) { }

Directory::Directory(AliasSettings settings) : m_alias(settings.alias), m_fixedSettings(std::move(settings)) { }

Directory::~Directory() = default;

std::shared_ptr<DirectoryEngine> openEngine(const AliasSettings& settings)
{
    if (settings.driver == AliasSettings::Driver::Postgres)
        return std::make_shared<PostgresEngine>(settings);
    return std::make_shared<SqliteEngine>(settings);
}

DirectoryEngine& Directory::engine()
{
    // A directory refreshed since the engine opened it is opened anew; results still open on the old one keep it.
    if (m_engine && !m_engine->isCurrent()) {
        qCDebug(refreshLog, "the directory's files were replaced since they were opened: opening them anew");
        const std::lock_guard lock(m_engineLock);
        m_engine.reset();
    }
    if (!m_engine) {
        std::shared_ptr<DirectoryEngine> opened
            = openEngine(m_fixedSettings ? *m_fixedSettings : resolveAlias(m_alias));
        opened->watch(m_interruption);
        // Opening comes before the lock, so interrupt() need not wait for a slow connection; when
        // it throws, m_engine stays empty and the next search tries again.
        const std::lock_guard lock(m_engineLock);
        m_engine = std::move(opened);
    }
    return *m_engine;
}

std::unique_ptr<Directory> Directory::twin() const
{
    return m_fixedSettings ? std::make_unique<Directory>(*m_fixedSettings) : std::make_unique<Directory>(m_alias);
}

void Directory::interrupt()
{
    // Raised before the engine is looked up: one still being opened is not found below, but shares
    // this flag.
    m_interruption->raise();
    std::shared_ptr<DirectoryEngine> running;
    {
        // The copy keeps the engine alive during the cancel, even if the searching thread drops it
        // meanwhile.
        const std::lock_guard lock(m_engineLock);
        running = m_engine;
    }
    if (running)
        running->cancelRunningStatement();
}

void Directory::resume()
{
    if (m_engine)
        m_engine->awaitCancelRequests();
    m_interruption->clear();
}

std::unique_ptr<RowSource> Directory::run(const Statement& statement)
{
    return engine().run(statement);
}

QString Directory::explain(const Statement& statement)
{
    return engine().explain(statement);
}

QStringList Directory::nameWords(DirectoryTable table)
{
    return engine().nameWords(table);
}

void Directory::close()
{
    const std::lock_guard lock(m_engineLock);
    m_engine.reset();
}

} // namespace dirdesk
