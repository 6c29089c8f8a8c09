#include "data/TemporaryQueryFiles.h"

#include <QFile>
#include <QList>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dirdesk {

bool isTemporaryQueryFileName(QStringView name)
{
    return name.size() >= 7 && name.startsWith(u"_qsq", Qt::CaseInsensitive)
        && name.endsWith(u".db", Qt::CaseInsensitive);
}

int deleteTemporaryQueryFiles(const QString& directory)
{
    // Everything is done relative to one open descriptor of the directory, and no name is ever followed as a
    // link, so nothing outside the directory can be reached through a name planted in it.
    const int dirFd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    const int listFd = ::dup(dirFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        ::close(dirFd);
        return 0;
    }
    // Listed first and deleted after: a directory changed while it is read may skip entries.
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (isTemporaryQueryFileName(QFile::decodeName(entry->d_name)))
            names.append(QByteArray(entry->d_name));
    }
    ::closedir(dir);
    int deleted = 0;
    for (const QByteArray& name : names) {
        struct stat st { };
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            continue;
        if (::unlinkat(dirFd, name.constData(), 0) == 0)
            ++deleted;
    }
    ::close(dirFd);
    return deleted;
}

} // namespace dirdesk
