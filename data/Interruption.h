#pragma once
// A search that nobody waits for any more: the operator typed on while it ran on a thread of its own. Raised from
// the thread that asked for the search, cleared by the one that runs the next; while raised, the engine stops at
// its next statement (SQLite within one) and a planned search does not fall back to the plain statement.

#include "data/Error.h"

#include <atomic>

namespace dirdesk {

class SearchInterrupted : public Error {
public:
    SearchInterrupted() : Error(QStringLiteral("Поиск прерван: условия поиска изменились")) { }
};

class Interruption {
public:
    void raise() { m_raised.store(true); }
    void clear() { m_raised.store(false); }
    bool raised() const { return m_raised.load(); }
    // Throws SearchInterrupted when raised.
    void check() const
    {
        if (raised())
            throw SearchInterrupted();
    }

private:
    std::atomic<bool> m_raised {false};
};

} // namespace dirdesk
