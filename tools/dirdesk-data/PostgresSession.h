#pragma once
// A libpq connection of the support tool: plain commands, parameterised queries and COPY FROM STDIN, every
// failure an Error whose text names the server by its connection string with the password masked.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <string_view>

struct pg_conn;
struct pg_result;

namespace dirdesk::tooling {

class PostgresSession {
public:
    // Connects (client encoding UTF8); throws Error.
    explicit PostgresSession(const QString& conninfo);
    ~PostgresSession();
    PostgresSession(const PostgresSession&) = delete;
    PostgresSession& operator=(const PostgresSession&) = delete;

    // Runs a statement without result rows; values are bound as $1, $2 ... Throws Error.
    void exec(const QString& sql, const QStringList& values = {});
    // Runs a statement and returns its rows as texts (a null as a null QString). Throws Error.
    QList<QStringList> query(const QString& sql, const QStringList& values = {});

    // A quoted identifier for statement text built from a name the server or the tool supplied.
    QString identifier(const QString& name) const;

    // COPY ... FROM STDIN: start, data in COPY text format (whole lines, any chunking), finish.
    void beginCopy(const QString& sql);
    void putCopyData(std::string_view data);
    void endCopy();

    // COPY ... TO STDOUT: line is called with every line of the COPY text format, without its line break.
    void copyOut(const QString& sql, const std::function<void(std::string_view)>& line);

    // The connection string as it may be shown (password masked).
    const QString& shownConninfo() const { return m_shown; }

private:
    // Reads the results of a finished COPY; the server's reason for the first failure, or empty.
    QString finishCommand();
    [[noreturn]] void fail(const QString& what, pg_result* result = nullptr) const;
    pg_result* run(const QString& sql, const QStringList& values);

    QString m_conninfo;
    QString m_shown;
    pg_conn* m_conn = nullptr;
};

} // namespace dirdesk::tooling
