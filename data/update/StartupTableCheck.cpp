#include "data/update/StartupTableCheck.h"

#include "data/update/Netrc.h"

#include "data/Logging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>

#include <optional>

namespace dirdesk {

namespace {

const QString kServerDirectory = QStringLiteral("all");
const QString kPersonsTable = QStringLiteral("chast_am.DB");
const QString kEnterprisesTable = QStringLiteral("firsttable_am.DB");

// The size of an ordinary file at path; nothing for a missing file, a directory or anything else.
std::optional<qint64> ordinaryFileSize(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return info.size();
}

} // namespace

void StartupTableCheck::run()
{
    TablesOutdated = 0;
    const UpdateSettings settings = loadUpdateSettings();
    run(settings, netrcCredentials(settings.host));
}

void StartupTableCheck::run(const UpdateSettings& settings, const FtpCredentials& credentials, FtpBounds bounds)
{
    TablesOutdated = 0;
    // The client closes the connection on every failure; leaving this scope closes it on success too.
    FtpClient server(settings.host, settings.port, bounds);
    m_server = &server;
    const auto release = qScopeGuard([this] { m_server = nullptr; });

    QElapsedTimer took;
    took.start();
    // The server's own texts stay out of the log: the error the operator reads has them, with the password masked.
    const char* step = "logging in";
    try {
        server.connectAndLogin(credentials);
        step = "entering the server directory";
        server.changeDirectory(kServerDirectory);
        DataDir = QDir::cleanPath(settings.dataDir);
        step = "comparing the table sizes";
        CheckTableSize(DataDir, kPersonsTable);
        CheckTableSize(DataDir, kEnterprisesTable);
        // A data directory that cannot be entered is not worth a message: the check itself is done.
        QDir::setCurrent(DataDir);
        step = "closing the connection";
        server.disconnect();
    } catch (...) {
        qCDebug(tableCheckLog, "table check against %s:%u failed while %s after %lld ms", qUtf8Printable(settings.host),
            unsigned(settings.port), step, static_cast<long long>(took.elapsed()));
        throw;
    }
    qCDebug(tableCheckLog, "table check against %s:%u done in %lld ms: tables %s, data directory %s",
        qUtf8Printable(settings.host), unsigned(settings.port), static_cast<long long>(took.elapsed()),
        TablesOutdated ? "outdated" : "up to date", qUtf8Printable(DataDir));
}

void StartupTableCheck::CheckTableSize(const QString& dir, const QString& fileName)
{
    const std::optional<qint64> local = ordinaryFileSize(QDir(dir).filePath(fileName));
    // The server is asked even for a missing local file, so the exchange is the same every time.
    const qint64 remote = m_server->fileSize(fileName);
    // A missing local copy is outdated by definition; there is no size of its own to compare.
    qCDebug(tableCheckLog, "%s: local size %s, server size %lld", qUtf8Printable(fileName),
        local ? qUtf8Printable(QString::number(*local)) : "(missing)", static_cast<long long>(remote));
    if (!local || *local != remote)
        TablesOutdated = 1;
}

} // namespace dirdesk
