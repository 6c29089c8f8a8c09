#pragma once
// Bounds a PostgreSQL connection's waits from the desk's side. A server that stops answering (a stopped
// process, a frozen machine, a cable pulled without a reset) leaves libpq blocked in a read that neither the
// server's statement timeout nor TCP keepalives end: the server's kernel still acknowledges every packet. Once
// the bound has passed, the watchdog shuts the connection's socket down, the blocked read returns, and the
// statement fails; the connection is dead and is made again by the next search.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace dirdesk {

class StatementWatchdog {
public:
    StatementWatchdog();
    ~StatementWatchdog();
    StatementWatchdog(const StatementWatchdog&) = delete;
    StatementWatchdog& operator=(const StatementWatchdog&) = delete;

    // While a Scope lives the watchdog watches the socket it was given; scopes nest, and the outermost one sets
    // the deadline, so a search's statements share one bound. An inner scope may shorten it for its own span
    // (a statement that must answer quickly), never lengthen it.
    class Scope {
    public:
        explicit Scope(StatementWatchdog& watchdog, int socket, std::chrono::milliseconds bound);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        StatementWatchdog& m_watchdog;
        bool m_inner = false;
        std::chrono::steady_clock::time_point m_outerDeadline;
    };

    // The socket to shut down from now on (after a reconnection within a watched span).
    void follow(int socket);
    // Whether the current (or last) outermost span ran out of time.
    bool fired() const;

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_depth = 0;
    int m_socket = -1;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_fired = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace dirdesk
