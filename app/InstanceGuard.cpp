#include "app/InstanceGuard.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dirdesk {

namespace {

// Retries a system call that a signal interrupted.
template <typename Call> int retrying(Call call)
{
    int rc;
    do
        rc = call();
    while (rc < 0 && errno == EINTR);
    return rc;
}

// Opens a directory only when it is really a directory (not a link to one), belongs to us and nobody else may
// enter it: anyone who could write there could hold our lock or plant a file under its name.
int openPrivateDirectory(const QString& path)
{
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return -1;
    const QByteArray native = QFile::encodeName(path);
    const int fd
        = retrying([&] { return ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
    if (fd < 0)
        return -1;
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool isPrivateDirectory(const QString& path)
{
    const int fd = openPrivateDirectory(path);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace

QString InstanceGuard::applicationName()
{
    return QStringLiteral("Vorlen7");
}

QString InstanceGuard::guardDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateDirectory(runtime))
        return runtime;

    // Fixed under /tmp rather than $TMPDIR: every copy of the user's desk has to find the same file.
    const QString fallback = QStringLiteral("/tmp/dirdesk-%1").arg(::geteuid());
    const QByteArray native = QFile::encodeName(fallback);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    return isPrivateDirectory(fallback) ? fallback : QString();
}

InstanceGuard::InstanceGuard(const QString& name)
{
    if (!isPlainName(name))
        return;
    const QString directory = guardDirectory();
    const int dirFd = openPrivateDirectory(directory);
    if (dirFd < 0)
        return;
    m_path = directory + QLatin1Char('/') + name;

    // Opened relative to the directory we checked, and never through a link planted under the name.
    const QByteArray file = QFile::encodeName(name);
    const int fd = retrying(
        [&] { return ::openat(dirFd, file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600); });
    ::close(dirFd);
    if (fd < 0)
        return;
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return;
    }
    if (retrying([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0) {
        m_fd = fd;
        m_result = Result::Acquired;
        return;
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        m_result = Result::HeldElsewhere;
}

InstanceGuard::~InstanceGuard()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace dirdesk
