#pragma once
// One open connection to the directory on one engine. It runs the statements of the searches and says how it
// runs them. The desk only reads through it.

#include "data/Interruption.h"
#include "data/RowSource.h"
#include "search/SearchQuery.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace dirdesk {

class DirectoryEngine {
public:
    virtual ~DirectoryEngine() = default;
    // Runs a statement; throws Error with the engine's text on failure.
    virtual std::unique_ptr<RowSource> run(const Statement& statement) = 0;
    // The statement text, its bound values and the access path chosen for it.
    virtual QString explain(const Statement& statement) = 0;
    // Whether the directory this engine opened is still the one under the alias; once it is not, the next search
    // opens a new engine (results already open go on reading through this one). An engine that follows new
    // generations of the directory by itself is always current.
    virtual bool isCurrent() const { return true; }
    // The distinct first words of a table's names, most rows first, for the suggestions after a name that found
    // nothing; none when the directory keeps no such list.
    virtual QStringList nameWords(DirectoryTable /*table*/) { return {}; }

    // Whether the engine's searches are to stop (see Interruption): given by the directory that opened it.
    void watch(std::shared_ptr<const Interruption> interruption) { m_interruption = std::move(interruption); }
    bool interrupted() const { return m_interruption && m_interruption->raised(); }
    // Throws SearchInterrupted when the searches are to stop.
    void checkInterruption() const
    {
        if (m_interruption)
            m_interruption->check();
    }
    // Stops the statement the server is running for this engine now, if it has a way to; called from another
    // thread than the one searching, and returns at once.
    virtual void cancelRunningStatement() { }
    // Before the next search, on the thread that searches: until the cancels asked for have reached the server,
    // one of them could still stop the next search's statement instead.
    virtual void awaitCancelRequests() { }

private:
    std::shared_ptr<const Interruption> m_interruption;
};

} // namespace dirdesk
