/*
 * One background thread sleeps until the deadline of the outermost scope and then shuts the
 * watched socket down, so that a read blocked in another thread returns. Scopes change depth,
 * socket and deadline under the mutex; the thread reads them again whenever it wakes.
 */
#include "data/StatementWatchdog.h"

#include <sys/socket.h>

#include <algorithm>

namespace dirdesk {

// The thread member is declared last, so the mutex, the condition and the flags exist before run()
// first touches them.
StatementWatchdog::StatementWatchdog() : m_thread([this] { run(); }) { }

StatementWatchdog::~StatementWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

StatementWatchdog::Scope::Scope(StatementWatchdog& watchdog, int socket, std::chrono::milliseconds bound)
    : m_watchdog(watchdog)
{
    {
        std::lock_guard lock(watchdog.m_mutex);
        // A nested scope leaves the watched socket alone and can only bring the deadline forward:
        // with 30 s left, an inner bound of 5 s gives 5 s, one of 60 s still gives 30 s.
        if (watchdog.m_depth++ > 0) {
            m_inner = true;
            m_outerDeadline = watchdog.m_deadline;
            watchdog.m_deadline = std::min(watchdog.m_deadline, std::chrono::steady_clock::now() + bound);
        } else {
            watchdog.m_socket = socket;
            watchdog.m_deadline = std::chrono::steady_clock::now() + bound;
            watchdog.m_fired = false;
        }
    }
    watchdog.m_wake.notify_all();
}

StatementWatchdog::Scope::~Scope()
{
    {
        std::lock_guard lock(m_watchdog.m_mutex);
        if (--m_watchdog.m_depth > 0) {
            if (m_inner)
                m_watchdog.m_deadline = m_outerDeadline;
            return;
        }
        m_watchdog.m_socket = -1;
    }
    m_watchdog.m_wake.notify_all();
}

void StatementWatchdog::follow(int socket)
{
    std::lock_guard lock(m_mutex);
    if (m_depth > 0 && !m_fired)
        m_socket = socket;
}

bool StatementWatchdog::fired() const
{
    std::lock_guard lock(m_mutex);
    return m_fired;
}

void StatementWatchdog::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_depth == 0 || m_fired) {
            m_wake.wait(lock);
            continue;
        }
        if (m_wake.wait_until(lock, m_deadline) != std::cv_status::timeout)
            continue;
        // The clock is compared again because an inner scope may have ended during the wait and
        // put back a later deadline without waking this thread.
        if (m_depth > 0 && !m_fired && std::chrono::steady_clock::now() >= m_deadline) {
            m_fired = true;
            // Shut down, not closed: the descriptor stays libpq's until it lets go of the connection.
            if (m_socket >= 0)
                ::shutdown(m_socket, SHUT_RDWR);
        }
    }
}

} // namespace dirdesk
