#pragma once
// The desk's search settings, the [search] section of its INI file: how ё and е compare (yo=same takes them as one
// letter, Ё and Е alike; yo=exact, the default, as two), and whether the result follows the operator's typing
// (live=on; off by default). The support tool reads the same section for its searches.

#include "data/IniFile.h"
#include "search/SearchQuery.h"

#include <QString>

#include <optional>

namespace dirdesk {

struct SearchSettings {
    YoLetters yo = YoLetters::Apart;
    bool live = false;
};

// yo= as written: same or exact, without regard to case; nothing for another value.
std::optional<YoLetters> parseYoLetters(const QString& value);
QString yoLettersName(YoLetters yo);

// The [search] section of an INI file; a key that is missing or empty keeps its default. Throws Error naming the
// file and the key for a value it does not know.
SearchSettings searchSettingsFrom(const IniFile& ini, const QString& configFile);

// From the desk's INI file, where the alias is defined (the defaults when there is none). Throws Error as above.
SearchSettings loadSearchSettings();

} // namespace dirdesk
