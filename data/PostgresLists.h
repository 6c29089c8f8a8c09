#pragma once
// Reads a posting list (bytea) from PostgreSQL in the binary format, on the connection the desk's QPSQL session
// already has open. Through Qt a list of a megabyte arrives as hexadecimal text and costs several times the
// server's own work to decode; in the binary format it arrives as it is stored.

#include "data/NameGrams.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace dirdesk {

// The bytea of the one row the statement (with one text parameter $1) yields, or nothing when it yields no row.
// Throws Error. The connection must have no result left unread.
std::optional<QByteArray> fetchPostgresList(const QSqlDatabase& db, const QByteArray& statement, const QString& value);

// The bytea of one row of a list table (gram, postings) read a piece at a time with substring, as an SQLite blob is
// read: a pass over the names of a few ranks reads their part of the names' text alone, and a pass over the whole
// text never holds all of it. Every piece comes from the table the stream was opened on: once a
// refresh has replaced the table, a read throws DirectoryChanged. lock: held by every read, for streams that share
// the connection across threads. Nothing when the table has no such row. Throws Error.
std::optional<ListStream> openPostgresStream(
    const QSqlDatabase& db, const QString& table, const QString& gram, std::shared_ptr<std::mutex> lock);

} // namespace dirdesk
