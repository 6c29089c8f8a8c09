#pragma once
// The searches that follow the operator's typing. Each runs on a thread of its own, on a directory of its own (the
// window's twin, with a connection of its own), so that the window goes on taking keystrokes however long a search
// takes. A new search interrupts the one before (its statement is stopped on the engine), and only the result of
// the last one asked for is delivered: its count, its first rows and the generation of the directory they come
// from, which the window shows as a search would and reads the rest of on its own directory.

#include "data/Directory.h"
#include "search/DirectorySearch.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

namespace dirdesk {

struct LiveResult {
    SearchStatements statements;
    QStringList columns;
    std::vector<Row> rows; // the first rows, as many as a query reads at once
    bool more = false; // the result has rows after them
    QStringList countColumns;
    std::vector<Row> count; // the count's one row
    QByteArray generation; // of both
};

class LiveSearch : public QObject {
    Q_OBJECT

public:
    // Searches a twin of directory; the twin connects at the first search.
    explicit LiveSearch(const Directory& directory, QObject* parent = nullptr);
    // Interrupts the running search and waits for its thread, at most as long as the directory bounds a search.
    ~LiveSearch() override;

    // Starts a search; the one before, running or waiting, is interrupted and delivers nothing.
    void start(const SearchStatements& statements);
    // Interrupts the running search, if any; nothing is delivered.
    void cancel();
    // Whether a search asked for has delivered nothing yet.
    bool isBusy() const { return m_busy; }

    // The rows of a result for a query of the window: the first rows as the search read them, the rest (when a
    // reader wants it) read on directory.
    static std::unique_ptr<RowSource> rowsOf(const LiveResult& result, Directory& directory);
    static std::unique_ptr<RowSource> countOf(const LiveResult& result);

Q_SIGNALS:
    // Each raised on this object's thread. A search began on the search thread.
    void started(quint64 search);
    // The result of the last search asked for.
    void finished(std::shared_ptr<const LiveResult> result);
    // The last search asked for failed with this text.
    void failed(const QString& text);
    // A search ended early, interrupted because another took its place or it was cancelled.
    void interrupted(quint64 search);

private:
    class Worker;

    void deliver(quint64 search, std::shared_ptr<const LiveResult> result, const QString& failure);
    void interruptRunning();

    QThread m_thread;
    Worker* m_worker = nullptr; // lives on m_thread
    Directory* m_directory = nullptr; // the worker's, interrupted from here
    std::atomic<quint64> m_latest {0};
    // A search is being run on the thread: only then is there anything to interrupt (a cancel sent to a server
    // that runs nothing for the thread could stop the next search's statement instead).
    std::atomic<bool> m_running {false};
    bool m_busy = false;
};

} // namespace dirdesk
