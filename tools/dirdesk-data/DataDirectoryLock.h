#pragma once
// One writer at a time in a data directory. An import, a demo or an index run holds this lock for as long as
// it writes; a second one is refused at once with a clear message instead of deleting or renaming the first
// one's files under it. The lock is the kernel's (flock), so a writer that was killed leaves nothing held.

#include <QString>

namespace dirdesk::tooling {

class DataDirectoryLock {
public:
    // Takes the lock and removes what an interrupted writer left behind (the files it writes aside before they
    // take the tables' names: a desk never opens them). Throws Error when another writer holds the directory.
    explicit DataDirectoryLock(const QString& dataDir);
    ~DataDirectoryLock();
    DataDirectoryLock(const DataDirectoryLock&) = delete;
    DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;

    // The name of the lock file inside a data directory.
    static QString fileName();

private:
    int m_fd = -1;
};

} // namespace dirdesk::tooling
