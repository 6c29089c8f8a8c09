#pragma once
// What tells two states of a table file apart: which file it is (device and inode, so that a file put in its
// place by rename is another file) and what was last written to it (size and modification time, so that a file
// copied over in place is noticed too). SQLite's own change counter in the file header says whether the search
// structures were built from exactly the rows the file holds now.

#include <QByteArray>
#include <QString>

#include <optional>

namespace dirdesk {

struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;

    bool sameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    bool operator==(const FileIdentity&) const = default;
    QByteArray text() const;
};

// Nothing when the file cannot be examined.
std::optional<FileIdentity> identityOfDescriptor(int fd);
std::optional<FileIdentity> identityOfPath(const QString& path);

// The change counter of a SQLite database file (four bytes at offset 24 of its header): every transaction that
// changes the file raises it. Nothing when the header cannot be read.
std::optional<quint32> sqliteChangeCounter(int fd);

// A file held open for reading, closed with the object.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    explicit ReadOnlyFile(const QString& path);
    ~ReadOnlyFile();
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }

private:
    int m_fd = -1;
};

} // namespace dirdesk
