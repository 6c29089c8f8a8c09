/*
 * Turns a database alias into connection settings in two stages: first the INI file is located,
 * then the section named after the alias is read and checked. resolveAlias runs both, and the path
 * found in the first stage goes on to the second, where it anchors a relative data directory and
 * appears in error texts. The search itself reports failure as an empty path; requireConfigFile
 * turns that into an Error. Nothing is cached, so a later call sees changes to the environment or
 * the file.
 */
#include "data/AliasConfig.h"

#include "data/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace dirdesk {

namespace {

const QString kRelative = QStringLiteral("dirdesk/dirdesk.conf");

// An unset variable and one set to nothing both come back empty, so callers treat them alike: an
// empty DIRDESK_CONFIG does not stop the normal search.
QString envPath(const char* name)
{
    return qEnvironmentVariable(name);
}

} // namespace

ConfigLocation findConfigFile()
{
    ConfigLocation location;
    const QString explicitPath = envPath("DIRDESK_CONFIG");
    if (!explicitPath.isEmpty()) {
        // Named on purpose: no silent fall-back to another file.
        location.searched << explicitPath + QStringLiteral(" ($DIRDESK_CONFIG)");
        // When the named path is absent or is a directory, the location keeps an empty path and
        // one searched entry, which the error text then shows.
        if (QFileInfo(explicitPath).isFile())
            location.path = QFileInfo(explicitPath).absoluteFilePath();
        return location;
    }

    QStringList candidates;
    QString configHome = envPath("XDG_CONFIG_HOME");
    // The XDG rules call for absolute paths, so a relative value counts as unset; otherwise the
    // result would depend on the working directory.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    candidates << configHome + QLatin1Char('/') + kRelative;

    QString configDirs = envPath("XDG_CONFIG_DIRS");
    if (configDirs.isEmpty())
        configDirs = QStringLiteral("/etc/xdg");
    // The order of the list is the order of preference. With /a::etc:/b the candidates are under
    // /a and /b: the empty and the relative entry are dropped.
    for (const QString& dir : configDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!QDir::isRelativePath(dir))
            candidates << dir + QLatin1Char('/') + kRelative;
    }

    // The first existing file wins whole; settings are not merged with those of later folders.
    // Each place is recorded before it is tested, so a failed search lists them all.
    for (const QString& candidate : candidates) {
        location.searched << candidate;
        if (QFileInfo(candidate).isFile()) {
            location.path = candidate;
            break;
        }
    }
    return location;
}

QString requireConfigFile()
{
    const ConfigLocation location = findConfigFile();
    if (location.path.isEmpty()) {
        throw Error(QStringLiteral("Файл настроек справочной не найден. Искали: %1")
                        .arg(location.searched.join(QStringLiteral(", "))));
    }
    return location.path;
}

QString directoryNamedBy(const QString& configFile, const QString& path)
{
    // Tests for the slash itself because QDir would also take a leading ':' as absolute. With
    // /etc/xdg/dirdesk/dirdesk.conf, ../data becomes /etc/xdg/data.
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path);
    return QDir::cleanPath(QFileInfo(configFile).absolutePath() + u'/' + path);
}

AliasSettings aliasFromIni(const IniFile& ini, const QString& alias, const QString& configFile)
{
    if (!ini.hasSection(alias)) {
        throw Error(QStringLiteral("Псевдоним базы данных «%1» не описан в файле настроек %2: нет раздела [%1]")
                        .arg(alias, configFile));
    }
    AliasSettings settings;
    settings.alias = alias;
    settings.configFile = configFile;
    const QString driver = ini.value(alias, QStringLiteral("driver")).toLower();
    if (driver == QLatin1String("sqlite")) {
        settings.driver = AliasSettings::Driver::Sqlite;
        const QString path = ini.value(alias, QStringLiteral("path"));
        if (path.isEmpty()) {
            throw Error(QStringLiteral("В разделе [%1] файла настроек %2 не указан каталог данных (path=)")
                            .arg(alias, configFile));
        }
        // A relative data directory is taken relative to the file that names it.
        settings.path = directoryNamedBy(configFile, path);
    } else if (driver == QLatin1String("postgres") || driver == QLatin1String("postgresql")) {
        settings.driver = AliasSettings::Driver::Postgres;
        settings.host = ini.value(alias, QStringLiteral("host"));
        settings.port = ini.value(alias, QStringLiteral("port"));
        settings.dbname = ini.value(alias, QStringLiteral("dbname"));
        settings.user = ini.value(alias, QStringLiteral("user"));
        settings.options = ini.value(alias, QStringLiteral("options"));
        // A password here would be readable by everyone who reads the file, and libpq quotes pieces of a
        // malformed one back in its errors; it belongs in ~/.pgpass.
        static const QRegularExpression password(
            QStringLiteral("(^|\\s)password\\s*="), QRegularExpression::CaseInsensitiveOption);
        if (settings.options.contains(password)) {
            throw Error(QStringLiteral("В разделе [%1] файла настроек %2 в строке options= указан пароль; пароль "
                                       "хранится не в файле настроек, а в ~/.pgpass (или в файле passfile=)")
                            .arg(alias, configFile));
        }
        const QString timeout = ini.value(alias, QStringLiteral("timeout"));
        // An empty value keeps the default of 20 seconds. Otherwise the whole text must be a
        // number: 3600 passes, while 0 and 20s are refused.
        if (!timeout.isEmpty()) {
            bool ok = false;
            settings.timeoutSeconds = timeout.trimmed().toInt(&ok);
            if (!ok || settings.timeoutSeconds < 1 || settings.timeoutSeconds > 3600) {
                throw Error(QStringLiteral("В разделе [%1] файла настроек %2 строка timeout= должна задавать число "
                                           "секунд от 1 до 3600, а не «%3»")
                                .arg(alias, configFile, timeout));
            }
        }
        static const QRegularExpression connectTimeout(QStringLiteral("(^|\\s)connect_timeout\\s*=\\s*'?(\\d+)"));
        const QRegularExpressionMatch given = connectTimeout.match(settings.options);
        // Without a match the default of 5 seconds stays. connect_timeout='1' gives 2 here, while
        // the options text itself is left as written.
        if (given.hasMatch()) {
            // libpq waits at least 2 s, and 0 would mean for ever: the desk keeps a bound.
            settings.connectTimeoutSeconds = std::clamp(given.captured(2).toInt(), 2, 3600);
        }
        // Of the server settings only dbname is required; host, port and user may stay empty.
        if (settings.dbname.isEmpty()) {
            throw Error(QStringLiteral("В разделе [%1] файла настроек %2 не указана база данных (dbname=)")
                            .arg(alias, configFile));
        }
    } else {
        throw Error(QStringLiteral("В разделе [%1] файла настроек %2 указан неизвестный драйвер «%3»; "
                                   "допустимы sqlite и postgres")
                        .arg(alias, configFile, driver));
    }
    return settings;
}

AliasSettings resolveAlias(const QString& alias)
{
    const QString path = requireConfigFile();
    return aliasFromIni(IniFile::load(path), alias, path);
}

} // namespace dirdesk
