#pragma once
// Where the start-up table check finds the update server and the local table files: section [update] of the
// desk's INI file (host, port, datadir), the file that also defines the alias firms1.

#include "data/IniFile.h"

#include <QString>

namespace dirdesk {

struct UpdateSettings {
    QString configFile;
    QString host;
    quint16 port = 21;
    // The local data directory (absolute). Without datadir= it is the directory of firms1's SQLite files,
    // which are the very files compared with the server's copies.
    QString dataDir;
};

// Throws Error naming the file and the section when the host is missing or a value is unusable.
UpdateSettings updateSettingsFromIni(const IniFile& ini, const QString& configFile);

// Finds and reads the desk's INI file; throws Error.
UpdateSettings loadUpdateSettings();

} // namespace dirdesk
