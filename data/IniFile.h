#pragma once
// A small reader for the desk's INI file: [section] headers, key=value lines, ; and # comments. Values are
// taken as written (trimmed), so a host list "a,b" or libpq options with quotes reach their user unchanged.

#include <QByteArray>
#include <QHash>
#include <QString>

namespace dirdesk {

class IniFile {
public:
    static IniFile parse(const QByteArray& content);
    // Throws Error when the file cannot be read.
    static IniFile load(const QString& path);

    bool hasSection(const QString& section) const;
    // Keys are matched without regard to case; a key missing from the section gives fallback.
    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;

private:
    // section (lower case) -> key (lower case) -> value
    QHash<QString, QHash<QString, QString>> m_sections;
};

} // namespace dirdesk
