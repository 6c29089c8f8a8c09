#pragma once
// The desk's diagnostics for the people who support it, as logging categories: all off below warnings unless
// switched on by QT_LOGGING_RULES or the INI file's [diagnostics] rules=. No message of them holds a secret: a
// connection is named by host, port, database and user, never by its options or a password.

#include <QLoggingCategory>
#include <QString>

namespace dirdesk {

// Connects, reconnects and fail-overs (which server answered, how long it took, why the desk connected again);
// the SQLite files opened.
Q_DECLARE_LOGGING_CATEGORY(connectLog)
// Per search: the statement kind, the table, the access path chosen and the time to the first rows or the count.
Q_DECLARE_LOGGING_CATEGORY(searchLog)
// The outcome of edition A's start-up table check.
Q_DECLARE_LOGGING_CATEGORY(tableCheckLog)
// A refresh of the directory noticed under a result or between searches.
Q_DECLARE_LOGGING_CATEGORY(refreshLog)
// Minimize and restore of the desk's windows.
Q_DECLARE_LOGGING_CATEGORY(windowsLog)

// The INI file's [diagnostics] rules= as filter rules: the syntax of QT_LOGGING_RULES, rules separated by ';'.
QString diagnosticsFilterRules(const QString& iniValue);

// Reads [diagnostics] rules= from the desk's INI file, when there is one, and applies it. QT_LOGGING_RULES
// still decides over it. Throws Error when the file cannot be read.
void applyDiagnosticsSetting();

} // namespace dirdesk
