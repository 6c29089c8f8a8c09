/*
 * Builds the settings of the table check from the INI file and stops at the first value it cannot
 * use. The host is required, the port falls back to its default, and the data directory falls back
 * to the alias's path. The file's path travels along because error texts name it and relative
 * directories start from it.
 */
#include "data/update/UpdateSettings.h"

#include "data/AliasConfig.h"
#include "data/Error.h"

#include <QDir>
#include <QFileInfo>

namespace dirdesk {

namespace {

const QString kSection = QStringLiteral("update");

} // namespace

UpdateSettings updateSettingsFromIni(const IniFile& ini, const QString& configFile)
{
    UpdateSettings settings;
    settings.configFile = configFile;
    settings.host = ini.value(kSection, QStringLiteral("host"));
    if (settings.host.isEmpty()) {
        throw Error(QStringLiteral("В файле настроек %1 в разделе [%2] не указан сервер обновлений (host=)")
                        .arg(configFile, kSection));
    }

    const QString port = ini.value(kSection, QStringLiteral("port"));
    // An empty port keeps the default of 21.
    if (!port.isEmpty()) {
        bool ok = false;
        const uint number = port.toUInt(&ok);
        // The range is checked before the cast to 16 bits, which would turn 65557 into 21.
        if (!ok || number == 0 || number > 65535) {
            throw Error(QStringLiteral("В файле настроек %1 в разделе [%2] указан недопустимый порт «%3»")
                            .arg(configFile, kSection, port));
        }
        settings.port = static_cast<quint16>(number);
    }

    const QString dataDir = ini.value(kSection, QStringLiteral("datadir"));
    if (!dataDir.isEmpty()) {
        // Relative to the file that names it, as the alias's own path is.
        settings.dataDir = directoryNamedBy(configFile, dataDir);
    } else {
        // The alias is read only when datadir is empty, so a faulty alias does no harm to a file
        // that gives the directory itself.
        const AliasSettings alias = aliasFromIni(ini, defaultAlias(), configFile);
        if (alias.driver != AliasSettings::Driver::Sqlite) {
            throw Error(QStringLiteral("В файле настроек %1 в разделе [%2] не указан каталог данных (datadir=), а "
                                       "псевдоним %3 описывает не файлы SQLite")
                            .arg(configFile, kSection, defaultAlias()));
        }
        settings.dataDir = alias.path;
    }
    return settings;
}

UpdateSettings loadUpdateSettings()
{
    const QString path = requireConfigFile();
    return updateSettingsFromIni(IniFile::load(path), path);
}

} // namespace dirdesk
