#include "app/Utf8Locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <strings.h>

namespace dirdesk {

namespace {

bool characterTypeIsUtf8()
{
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

bool localeExists(const std::string& name)
{
    locale_t probe = newlocale(LC_CTYPE_MASK, name.c_str(), locale_t(nullptr));
    if (!probe)
        return false;
    freelocale(probe);
    return true;
}

// The UTF-8 form of the language the environment asks for (ru_RU.KOI8-R becomes ru_RU.UTF-8), else C.UTF-8,
// which every Debian system has.
std::string utf8CharacterType()
{
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    std::string language = current ? current : "";
    language = language.substr(0, language.find_first_of(".@"));
    if (!language.empty() && language != "C" && language != "POSIX" && localeExists(language + ".UTF-8"))
        return language + ".UTF-8";
    return localeExists("C.UTF-8") ? "C.UTF-8" : "C.utf8";
}

} // namespace

void useUtf8CharacterType()
{
    // Qt applies the environment's locale again when its application object is made, and Xlib encodes the
    // window titles it stores in X properties by LC_CTYPE: under the C locale the UTF-8 bytes of a Cyrillic
    // title would be stored as Latin-1 text. So the environment itself is corrected, not only this process.
    if (std::setlocale(LC_ALL, "") && characterTypeIsUtf8())
        return;
    const std::string utf8 = utf8CharacterType();
    const char* all = std::getenv("LC_ALL");
    if (all && *all) {
        // LC_ALL overrides every category: hand its value to each category but the character type.
        const std::string value = all;
        for (const char* category : {"LC_COLLATE", "LC_MONETARY", "LC_NUMERIC", "LC_TIME", "LC_MESSAGES", "LC_PAPER",
                 "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"})
            setenv(category, value.c_str(), 1);
        unsetenv("LC_ALL");
    }
    setenv("LC_CTYPE", utf8.c_str(), 1);
    if (std::setlocale(LC_ALL, "") && characterTypeIsUtf8())
        return;
    // Some category names a locale this system lacks, and then the environment is refused as a whole: the UTF-8
    // character type goes for every category.
    setenv("LC_ALL", utf8.c_str(), 1);
    std::setlocale(LC_ALL, "");
}

} // namespace dirdesk
