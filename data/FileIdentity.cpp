/*
 * Gathers a file's identity through fstat or stat, and reads SQLite's change counter straight from
 * the header; failures come back as an empty optional, not an exception.
 */
#include "data/FileIdentity.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace dirdesk {

namespace {

FileIdentity fromStat(const struct stat& st)
{
    return FileIdentity {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
        qint64(st.st_mtim.tv_nsec)};
}

} // namespace

QByteArray FileIdentity::text() const
{
    // The nanoseconds are not padded, so 5 ns reads ".5": the text is a key to compare, not a time
    // to parse.
    return QByteArray::number(device) + ':' + QByteArray::number(inode) + ':' + QByteArray::number(size) + ':'
        + QByteArray::number(modifiedSeconds) + '.' + QByteArray::number(modifiedNanoseconds);
}

std::optional<FileIdentity> identityOfDescriptor(int fd)
{
    struct stat st { };
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::nullopt;
    return fromStat(st);
}

std::optional<FileIdentity> identityOfPath(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return fromStat(st);
}

std::optional<quint32> sqliteChangeCounter(int fd)
{
    unsigned char bytes[4];
    // pread leaves the descriptor's file position alone; a file shorter than 28 bytes gives a
    // short read and so no counter.
    if (fd < 0 || ::pread(fd, bytes, sizeof bytes, 24) != ssize_t(sizeof bytes))
        return std::nullopt;
    // The counter is stored high byte first: bytes 0, 0, 1, 2 give 258.
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | quint32(bytes[3]);
}

ReadOnlyFile::ReadOnlyFile(const QString& path)
    : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY))
{
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept
{
    // Without this check a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

} // namespace dirdesk
