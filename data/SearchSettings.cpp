/*
 * Turns the [search] section into SearchSettings, starting from the defaults and replacing only
 * what a key sets. searchSettingsFrom works on an INI file already read and uses configFile only
 * in its error messages; loadSearchSettings finds and reads the file first.
 */
#include "data/SearchSettings.h"

#include "data/AliasConfig.h"
#include "data/Error.h"

using namespace Qt::StringLiterals;

namespace dirdesk {

std::optional<YoLetters> parseYoLetters(const QString& value)
{
    const QString text = value.trimmed().toLower();
    if (text == u"same")
        return YoLetters::Same;
    if (text == u"exact")
        return YoLetters::Apart;
    return std::nullopt;
}

QString yoLettersName(YoLetters yo)
{
    return yo == YoLetters::Same ? u"same"_s : u"exact"_s;
}

SearchSettings searchSettingsFrom(const IniFile& ini, const QString& configFile)
{
    SearchSettings settings;
    const QString section = u"search"_s;
    const QString yo = ini.value(section, u"yo"_s).trimmed();
    // parseYoLetters refuses an empty text, so a blank yo= has to be passed over here.
    if (!yo.isEmpty()) {
        const std::optional<YoLetters> letters = parseYoLetters(yo);
        if (!letters)
            throw Error(u"Файл настроек %1, раздел [search]: yo=%2 не подходит. Укажите same (ё и е как одна буква) "
                        u"или exact (ё и е различаются)."_s.arg(configFile, yo));
        settings.yo = *letters;
    }
    // Lowered for comparing only: the error reads the key again, so that live=Yes is quoted as
    // written.
    const QString live = ini.value(section, u"live"_s).trimmed().toLower();
    if (live == u"on")
        settings.live = true;
    else if (!live.isEmpty() && live != u"off")
        throw Error(u"Файл настроек %1, раздел [search]: live=%2 не подходит. Укажите on (результат следует за "
                    u"вводом) или off."_s.arg(configFile, ini.value(section, u"live"_s).trimmed()));
    return settings;
}

SearchSettings loadSearchSettings()
{
    const ConfigLocation location = findConfigFile();
    // Having no settings file is not an error.
    if (location.path.isEmpty())
        return {};
    return searchSettingsFrom(IniFile::load(location.path), location.path);
}

} // namespace dirdesk
