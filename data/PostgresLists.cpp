/*
 * Reads bytea values through libpq directly, on the PGconn that the Qt driver already holds. One
 * path fetches a whole value with a single statement; the other looks up the table's oid and the
 * value's size once, then hands back a closure that fetches pieces on demand. The closure's state
 * lives in a shared_ptr, so copies of a stream share the piece read last. Opening a stream runs
 * its lookup without taking the lock, so the caller must have the connection to itself at that
 * moment.
 */
#include "data/PostgresLists.h"

#include "data/Error.h"
#include "data/SqlExecution.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace dirdesk {

namespace {

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

PGconn* connectionOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The type name is checked because the handle is read as a raw pointer below: another driver's
    // handle would be taken for a PGconn.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0)
        throw Error(QStringLiteral("Ошибка базы данных: соединение с PostgreSQL недоступно"));
    // constData() points at the pointer stored in the variant, hence the extra dereference. The
    // connection stays the driver's and must not be closed here.
    return *static_cast<PGconn* const*>(handle.constData());
}

// Runs a statement with text parameters; its one column comes in the binary format. Throws Error.
Result run(PGconn* connection, const QByteArray& statement, const std::vector<QByteArray>& parameters)
{
    // Only pointers are gathered, so the parameters must outlive the call. With no lengths or
    // formats given, libpq takes each one as text up to its first zero byte.
    std::vector<const char*> values;
    for (const QByteArray& p : parameters)
        values.push_back(p.constData());
    Result result(PQexecParams(connection, statement.constData(), int(values.size()), nullptr, values.data(), nullptr,
                      nullptr, 1),
        PQclear);
    if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        const QString reason
            = QString::fromUtf8(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(connection));
        // The SQLSTATE belongs to a result; when libpq returns none, only the connection's message
        // is left.
        const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
        throw databaseError(reason, QString::fromLatin1(state ? state : ""));
    }
    return result;
}

// A value of the binary format: a big-endian integer of its width.
qint64 integerAt(const PGresult* result, int column)
{
    // Reads row 0, which the caller has checked to exist. Bytes 00 00 01 02 give 258; a four-byte
    // FF FF FF FF is narrowed to 32 bits first and so gives -1.
    const auto* p = reinterpret_cast<const unsigned char*>(PQgetvalue(result, 0, column));
    quint64 v = 0;
    for (int i = 0; i < PQgetlength(result, 0, column); ++i)
        v = v << 8 | p[i];
    return PQgetlength(result, 0, column) == 4 ? qint64(qint32(quint32(v))) : qint64(v);
}

// A server reads a bytea stored out of line in chunks of 2 KB, through the chunks' index: a piece costs by its
// length, so a piece is what the reader asks for, and 64 KB at least.
constexpr qsizetype kStreamPiece = 64 * 1024;

// What a stream of a bytea holds between reads: the piece read last.
struct StreamedBytea {
    PGconn* connection;
    QByteArray statement;
    QByteArray gram;
    QByteArray table; // its oid
    qsizetype size = 0;
    QByteArray piece;
    qsizetype pieceStart = 0;
};

} // namespace

std::optional<QByteArray> fetchPostgresList(const QSqlDatabase& db, const QByteArray& statement, const QString& value)
{
    const Result result = run(connectionOf(db), statement, {value.toUtf8()});
    // A NULL counts as no list, while an empty bytea comes back as an empty array.
    if (PQntuples(result.get()) == 0 || PQgetisnull(result.get(), 0, 0))
        return std::nullopt;
    return QByteArray(PQgetvalue(result.get(), 0, 0), PQgetlength(result.get(), 0, 0));
}

std::optional<ListStream> openPostgresStream(
    const QSqlDatabase& db, const QString& table, const QString& gram, std::shared_ptr<std::mutex> lock)
{
    auto state = std::make_shared<StreamedBytea>();
    state->connection = connectionOf(db);
    state->gram = gram.toUtf8();
    {
        // The table name is spliced in, since an identifier cannot be a bound parameter; it must
        // arrive ready for SQL. The casts to bigint fix the width of both numbers.
        const Result found = run(state->connection,
            (QStringLiteral("SELECT tableoid::bigint, octet_length(postings)::bigint FROM ") + table
                + QStringLiteral(" WHERE gram = $1"))
                .toUtf8(),
            {state->gram});
        if (PQntuples(found.get()) == 0 || PQgetisnull(found.get(), 0, 1))
            return std::nullopt;
        state->table = QByteArray::number(integerAt(found.get(), 0));
        state->size = qsizetype(integerAt(found.get(), 1));
    }
    // The name finds whichever table bears it now. The oid condition makes a replacement table
    // yield no row instead of bytes from another list.
    state->statement = (QStringLiteral("SELECT substring(postings FROM $2::integer FOR $3::integer) FROM ") + table
        + QStringLiteral(" WHERE gram = $1 AND tableoid = $4::oid"))
                           .toUtf8();
    ListStream stream;
    stream.size = state->size;
    // The closure keeps the raw connection, so the stream must not be read after that connection
    // is closed.
    stream.read = [state, lock](qsizetype offset, char* to, qsizetype n) {
        const std::lock_guard<std::mutex> hold(*lock);
        while (n > 0) {
            if (offset < state->pieceStart || offset >= state->pieceStart + state->piece.size()) {
                // With 100000 bytes in all, a read of 10 at offset 65536 asks for 64 KB but is cut
                // to the remaining 34464.
                const qsizetype length = std::min(std::max(kStreamPiece, n), state->size - offset);
                if (offset < 0 || length <= 0)
                    throw Error(QStringLiteral("Поисковые структуры повреждены: чтение за концом списка строк"));
                // substring counts bytes from 1, offsets here from 0.
                const Result piece = run(state->connection, state->statement,
                    {state->gram, QByteArray::number(offset + 1), QByteArray::number(length), state->table});
                if (PQntuples(piece.get()) == 0)
                    throw DirectoryChanged();
                if (PQgetlength(piece.get(), 0, 0) != length)
                    throw Error(QStringLiteral("Поисковые структуры повреждены: список строк короче, чем сказано"));
                state->piece = QByteArray(PQgetvalue(piece.get(), 0, 0), length);
                state->pieceStart = offset;
            }
            // A read may cross pieces: with bytes 0 to 65535 held, 1000 bytes from 65000 take 536
            // here and the rest from the next piece.
            const qsizetype here = std::min(n, state->pieceStart + state->piece.size() - offset);
            std::copy_n(state->piece.constData() + (offset - state->pieceStart), here, to);
            offset += here;
            to += here;
            n -= here;
        }
    };
    return stream;
}

} // namespace dirdesk
