#pragma once
// Where the database alias is defined: the desk's INI file, looked up in $DIRDESK_CONFIG, then the user's XDG
// configuration folder, then the system-wide XDG folders.

#include "data/IniFile.h"

#include <QString>
#include <QStringList>

namespace dirdesk {

struct ConfigLocation {
    QString path; // empty when no file was found
    QStringList searched; // every place looked at, for the error text
};

ConfigLocation findConfigFile();

// Throws Error naming the places searched.
QString requireConfigFile();

struct AliasSettings {
    enum class Driver { Sqlite, Postgres };

    QString alias;
    QString configFile;
    Driver driver = Driver::Sqlite;
    // sqlite: the data directory holding the table files (absolute)
    QString path;
    // postgres: libpq settings; the password comes from ~/.pgpass, never from here
    QString host;
    QString port;
    QString dbname;
    QString user;
    QString options;
    // postgres: how long one search may wait for the server (each statement, and the rows read after it)
    int timeoutSeconds = 20;
    // postgres: libpq's connect_timeout (options= may set it), per server tried; also how long a server may take
    // to answer the first, trivial statement of a search before the desk tries the next host of a list
    int connectTimeoutSeconds = 5;
};

// Reads the alias section of an INI file; throws Error when it is missing or incomplete.
AliasSettings aliasFromIni(const IniFile& ini, const QString& alias, const QString& configFile);

// A directory as a settings file names it: relative to the file's own directory unless it starts at the root. A
// leading ':' is a name like any other, not one of Qt's resources.
QString directoryNamedBy(const QString& configFile, const QString& path);

// Finds the INI file and reads the alias from it; throws Error with a clear text on any failure.
AliasSettings resolveAlias(const QString& alias);

inline QString defaultAlias()
{
    return QStringLiteral("firms1");
}

} // namespace dirdesk
