// Any bytes as the desk's INI file: the reader never crashes, its values are trimmed single lines, and reading
// the alias firms1 from it gives complete settings or a clear error that names the file.

#include "data/AliasConfig.h"
#include "data/Error.h"
#include "fuzz/FuzzSupport.h"

using namespace Qt::StringLiterals;

using namespace dirdesk;
using dirdesk::fuzz::check;

namespace {

void checkValue(const QString& value)
{
    check(value == value.trimmed(), "a value is trimmed", value);
    check(!value.contains(u'\n'), "a value is one line", value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const IniFile ini = IniFile::parse(QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size)));
    const QString file = u"/etc/xdg/dirdesk/dirdesk.conf"_s;
    for (const char* key : {"driver", "path", "host", "port", "dbname", "user", "options"})
        checkValue(ini.value(defaultAlias(), QString::fromLatin1(key)));
    try {
        const AliasSettings settings = aliasFromIni(ini, defaultAlias(), file);
        check(ini.hasSection(defaultAlias()), "settings come only from the alias's own section");
        if (settings.driver == AliasSettings::Driver::Sqlite)
            check(settings.path.startsWith(u'/'), "the data directory is absolute", settings.path);
        else
            check(!settings.dbname.isEmpty(), "a server alias names its database");
    } catch (const Error& error) {
        check(error.text().contains(file), "an error names the file", error.text());
    }
    return 0;
}
