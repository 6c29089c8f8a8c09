#pragma once
// Edition A's start-up table check: log in to the update server, compare the sizes of the two local table
// files with the server's copies in "all", and make the data directory the current directory.

#include "data/update/FtpClient.h"
#include "data/update/FtpCredentials.h"
#include "data/update/UpdateSettings.h"

#include <QString>

namespace dirdesk {

class StartupTableCheck {
public:
    // 1 once a local table file is missing or its size differs from the server's; never cleared back.
    int TablesOutdated = 0;
    // The local data directory; empty until the server has accepted the change into its directory.
    QString DataDir;

    // The check as the window runs it while it is created: server and data directory from the desk's INI
    // file, user and password from .netrc. Throws Error on any failure and leaves the state where the failure
    // met it: DataDir empty when it came before the server directory was entered, TablesOutdated what the
    // finished comparisons set, the current directory unchanged. The connection is closed either way.
    void run();

    // The same with the settings and credentials given.
    void run(const UpdateSettings& settings, const FtpCredentials& credentials, FtpBounds bounds = {});

private:
    void CheckTableSize(const QString& dir, const QString& fileName);

    FtpClient* m_server = nullptr; // the connection while a check runs
};

} // namespace dirdesk
