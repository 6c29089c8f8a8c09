#pragma once
// Reads a posting list (bytea) from PostgreSQL in the binary format, on the connection the desk's QPSQL session
// already has open. Through Qt a list of a megabyte arrives as hexadecimal text and costs several times the
// server's own work to decode; in the binary format it arrives as it is stored.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace dirdesk {

// The bytea of the one row the statement (with one text parameter $1) yields, or nothing when it yields no row.
// Throws Error. The connection must have no result left unread.
std::optional<QByteArray> fetchPostgresList(const QSqlDatabase& db, const QByteArray& statement, const QString& value);

} // namespace dirdesk
