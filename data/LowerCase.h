#pragma once
// The desk's lower-case folding of UTF-8 text: every letter of the Basic Multilingual Plane, the Cyrillic
// letters of the Russian, Ukrainian and Belarusian alphabets (Ё, Є, І, Ї, Ў, Ґ ...) and Latin among them, so
// that SQLite folds what PostgreSQL folds under C.UTF-8. SQLite's own lower() folds ASCII only.

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

struct sqlite3;

namespace dirdesk {

// Appends the folded form of in to out. Bytes that are not valid UTF-8 are copied unchanged. Returns whether
// anything was changed.
bool lowerUtf8(std::string_view in, std::string& out);

QString lowerText(const QString& text);

// Registers lower() (replacing the built-in one) and the single-name aggregate of the phone lookup on a SQLite
// connection. Returns an SQLite result code.
int registerSqliteFunctions(sqlite3* db);

} // namespace dirdesk
