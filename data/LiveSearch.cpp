/*
 * Searches run one after another on a second thread, each under a number taken from m_latest. That
 * number is compared again when the thread takes the search up, when the search throws and when
 * its outcome is back on the owner's thread; a mismatch drops the outcome. The threads hand each
 * other work as queued calls, so m_busy is touched on the owner's side alone, while m_latest and
 * m_running are atomic. The two static functions turn a delivered result back into row sources.
 */
#include "data/LiveSearch.h"

#include "data/ContinuedRowSource.h"
#include "data/Error.h"
#include "data/Interruption.h"
#include "data/Logging.h"
#include "data/RowQuery.h"

namespace dirdesk {

class LiveSearch::Worker : public QObject {
public:
    explicit Worker(std::unique_ptr<Directory> directory) : m_directory(std::move(directory)) { }

    Directory& directory() { return *m_directory; }
    // On the search thread, before it ends: the connection is the thread's own.
    void closeDirectory() { m_directory.reset(); }

    // The count first, then the first rows, both of one generation: a refresh between them reads both again.
    std::shared_ptr<LiveResult> search(const SearchStatements& statements)
    {
        constexpr int kAttempts = 3;
        // Attempts 1 and 2 swallow DirectoryChanged and begin again with an empty result; attempt
        // 3 passes it on.
        for (int attempt = 1;; ++attempt) {
            try {
                auto result = std::make_shared<LiveResult>();
                result->statements = statements;
                std::unique_ptr<RowSource> count = m_directory->run(statements.count);
                count->fetch(1, result->count);
                result->countColumns = count->columns();
                std::unique_ptr<RowSource> rows = m_directory->run(statements.rows);
                result->more = rows->fetch(RowQuery::kBatch, result->rows);
                result->columns = rows->columns();
                result->generation = rows->generation();
                // Takes the same way back to a new attempt as a change thrown by the directory
                // itself.
                if (count->generation() != result->generation)
                    throw DirectoryChanged();
                return result;
            } catch (const DirectoryChanged&) {
                if (attempt == kAttempts)
                    throw;
            }
        }
    }

private:
    std::unique_ptr<Directory> m_directory;
};

LiveSearch::LiveSearch(const Directory& directory, QObject* parent) : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("dirdesk-live-search"));
    m_worker = new Worker(directory.twin());
    // Kept for interruptRunning(), which must reach the directory while the worker is inside a
    // search: a queued call would wait for that search to end.
    m_directory = &m_worker->directory();
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

LiveSearch::~LiveSearch()
{
    cancel();
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->closeDirectory(); }, Qt::QueuedConnection);
    m_thread.quit();
    // The queued lambdas use this object's members, so the thread has to end before they are
    // destroyed.
    m_thread.wait();
}

void LiveSearch::start(const SearchStatements& statements)
{
    // Interrupted before the new search is asked for: the thread clears the interruption when it takes up the new
    // one, never before.
    interruptRunning();
    // Three more calls while search 1 runs leave m_latest at 4: searches 2 and 3 then return as
    // soon as they are taken up, without any signal.
    const quint64 search = ++m_latest;
    m_busy = true;
    QMetaObject::invokeMethod(
        m_worker,
        [this, search, statements, worker = m_worker] {
            // A later search is waiting: this one is not even begun.
            if (search != m_latest.load())
                return;
            worker->directory().resume();
            QMetaObject::invokeMethod(
                this, [this, search] { Q_EMIT started(search); }, Qt::QueuedConnection);
            std::shared_ptr<const LiveResult> result;
            QString failure;
            m_running = true;
            try {
                result = worker->search(statements);
                m_running = false;
            } catch (const Error& error) {
                m_running = false;
                // Both tests are needed. start() and cancel() interrupt before they raise
                // m_latest, so the exception can get here while the number still matches; and an
                // overtaken search may fail with some other error, which nobody should see as a
                // failure.
                if (search != m_latest.load() || dynamic_cast<const SearchInterrupted*>(&error)) {
                    qCDebug(searchLog, "a search that follows the typing was interrupted: %s", error.what());
                    QMetaObject::invokeMethod(
                        this, [this, search] { Q_EMIT interrupted(search); }, Qt::QueuedConnection);
                    return;
                }
                failure = error.text();
            }
            QMetaObject::invokeMethod(
                this, [this, search, result, failure] { deliver(search, result, failure); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void LiveSearch::cancel()
{
    interruptRunning();
    // Makes a search still queued, or an outcome already posted, out of date as well.
    ++m_latest;
    m_busy = false;
}

void LiveSearch::interruptRunning()
{
    if (m_running)
        m_directory->interrupt();
}

void LiveSearch::deliver(quint64 search, std::shared_ptr<const LiveResult> result, const QString& failure)
{
    // Asked for again since the thread finished it.
    if (search != m_latest.load())
        return;
    // Not reached for an overtaken search: by then m_busy belongs to the later start() or
    // cancel().
    m_busy = false;
    if (result)
        Q_EMIT finished(result);
    else
        Q_EMIT failed(failure);
}

std::unique_ptr<RowSource> LiveSearch::rowsOf(const LiveResult& result, Directory& directory)
{
    // Copied, since the source may run it after result is gone; directory is held by reference and
    // must outlive the source.
    const Statement statement = result.statements.rows;
    return std::make_unique<ContinuedRowSource>(result.columns, result.rows, result.more, result.generation,
        [&directory, statement] { return directory.run(statement); });
}

std::unique_ptr<RowSource> LiveSearch::countOf(const LiveResult& result)
{
    return std::make_unique<ContinuedRowSource>(result.countColumns, result.count, false, result.generation, nullptr);
}

} // namespace dirdesk
