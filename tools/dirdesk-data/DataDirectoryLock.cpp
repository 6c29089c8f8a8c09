#include "tools/dirdesk-data/DataDirectoryLock.h"

#include "data/Error.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace dirdesk::tooling {

QString DataDirectoryLock::fileName()
{
    return QStringLiteral(".dirdesk-data.lock");
}

DataDirectoryLock::DataDirectoryLock(const QString& dataDir)
{
    const QString path = QDir(dataDir).filePath(fileName());
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (m_fd < 0) {
        throw Error(QStringLiteral("Не удалось открыть файл блокировки %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        if (error == EWOULDBLOCK) {
            throw Error(QStringLiteral("В каталог данных %1 уже пишет другой запуск dirdesk-data (загрузка, демо или "
                                       "индексирование); дождитесь его окончания и повторите")
                            .arg(dataDir));
        }
        throw Error(QStringLiteral("Не удалось заблокировать каталог данных %1: %2")
                        .arg(dataDir, QString::fromLocal8Bit(std::strerror(error))));
    }
    // Only a writer that died can have left these: every live one holds the lock while they exist.
    const QDir dir(dataDir);
    const QStringList leftovers = dir.entryList({QStringLiteral("*.loading"), QStringLiteral("*.loading-journal"),
                                                    QStringLiteral("*.indexing"), QStringLiteral("*.indexing-journal")},
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : leftovers)
        QFile::remove(dir.filePath(name));
}

DataDirectoryLock::~DataDirectoryLock()
{
    // Closing releases the lock; the file stays, as removing it would race with the next writer's open.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace dirdesk::tooling
