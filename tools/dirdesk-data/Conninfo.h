#pragma once
// libpq connection strings in messages: the password never appears, neither as password=... nor inside a
// postgresql:// address nor echoed back in a libpq error text.

#include <QString>

namespace dirdesk::tooling {

// The connection string with every password value replaced by ***.
QString maskConninfo(const QString& conninfo);

// Whether libpq can read the string. libpq's own complaint about one it cannot read quotes a piece of it,
// which may be the password, so callers report this case in words of their own.
bool conninfoParses(const QString& conninfo);

// text with the password of conninfo (if any) replaced by *** wherever it occurs.
QString maskPassword(const QString& text, const QString& conninfo);

} // namespace dirdesk::tooling
