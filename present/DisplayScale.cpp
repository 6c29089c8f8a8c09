/*
 * Works out the factor for drawing the windows, from a setting if there is one and otherwise from
 * the screen size. loadScaleSetting finds the INI file and passes its text to parseScaleSetting,
 * and displayScale then combines the result with the screen. An empty optional means that the
 * screen decides.
 */
#include "present/DisplayScale.h"

#include "data/AliasConfig.h"
#include "data/Error.h"
#include "data/IniFile.h"

#include <algorithm>

namespace dirdesk {

double scaleForScreen(int screenWidth, int screenHeight)
{
    const double across = double(screenWidth) / kLayoutScreenWidth;
    const double down = double(screenHeight) / kLayoutScreenHeight;
    // A 1920x1080 screen gives 1.875 across and about 1.406 down; the smaller one is used, so the
    // layout fits both ways.
    return std::max(1.0, std::min(across, down));
}

std::optional<double> parseScaleSetting(const QString& value, const QString& configFile)
{
    const QString text = value.trimmed();
    if (text.isEmpty() || text.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    QString number = text;
    number.replace(u',', u'.');
    bool ok = false;
    const double factor = number.toDouble(&ok);
    // Written as a negated range so that "nan", which compares false with everything, is refused
    // too.
    if (!ok || !(factor >= kSmallestScale && factor <= kLargestScale)) {
        throw Error(QStringLiteral("Файл настроек %1, раздел [display]: масштаб scale=%2 не подходит. Укажите auto "
                                   "или число от %3 до %4, например 1.25.")
                        .arg(configFile, text, QString::number(kSmallestScale), QString::number(kLargestScale)));
    }
    return factor;
}

std::optional<double> loadScaleSetting()
{
    const ConfigLocation location = findConfigFile();
    if (location.path.isEmpty())
        return std::nullopt;
    const IniFile ini = IniFile::load(location.path);
    return parseScaleSetting(ini.value(QStringLiteral("display"), QStringLiteral("scale")), location.path);
}

DisplayScale displayScale(const std::optional<double>& setting, int screenWidth, int screenHeight)
{
    // A setting is used as it is, so unlike the screen's factor it may go below 1.
    return {setting ? *setting : scaleForScreen(screenWidth, screenHeight)};
}

} // namespace dirdesk
