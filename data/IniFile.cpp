/*
 * Parses the text line by line into nested hashes and skips lines that fit no known form without
 * reporting them. Section and key names are lower-cased both when stored and when looked up.
 * Sections of the same name merge, and a repeated key keeps its last value. Keys before the first
 * header belong to the section with the empty name.
 */
#include "data/IniFile.h"

#include "data/Error.h"

#include <QFile>

namespace dirdesk {

IniFile IniFile::parse(const QByteArray& content)
{
    IniFile ini;
    QString section;
    const QString text = QString::fromUtf8(content);
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        // Trimming also removes the '\r' of Windows line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            if (close > 0) {
                section = line.mid(1, close - 1).trimmed().toString().toLower();
                // The bare access creates the entry, so hasSection() finds a section without keys
                // too.
                ini.m_sections[section];
            }
            continue;
        }
        // Only the first '=' divides: "options=a=b" gives the key "options" and the value "a=b".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString().toLower();
        if (!key.isEmpty())
            ini.m_sections[section].insert(key, line.mid(eq + 1).trimmed().toString());
    }
    return ini;
}

IniFile IniFile::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Не удалось прочитать файл настроек %1: %2").arg(path, file.errorString()));
    // A configuration file is a few hundred bytes; a huge one is a mistake, not something to load.
    constexpr qint64 limit = 1 << 20;
    if (file.size() > limit)
        throw Error(QStringLiteral("Файл настроек %1 слишком велик (больше 1 МБ)").arg(path));
    // The bound holds even if the file grows after the size check.
    return parse(file.read(limit));
}

bool IniFile::hasSection(const QString& section) const
{
    return m_sections.contains(section.toLower());
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const
{
    const auto s = m_sections.constFind(section.toLower());
    if (s == m_sections.cend())
        return fallback;
    return s->value(key.toLower(), fallback);
}

} // namespace dirdesk
