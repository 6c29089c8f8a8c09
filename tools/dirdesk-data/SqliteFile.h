#pragma once
// A SQLite database file the support tool writes, opened read-write through the plain C interface (the desk
// itself only ever opens these files read-only through Qt).

#include <QString>

#include <string_view>

struct sqlite3;

namespace dirdesk::tooling {

class SqliteFile {
public:
    // Creates the file when missing; throws Error.
    explicit SqliteFile(const QString& path);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    // Runs one or more statements; throws Error with SQLite's reason.
    void exec(std::string_view sql);
    [[noreturn]] void fail(const QString& what) const;

    sqlite3* handle() const { return m_db; }
    const QString& path() const { return m_path; }
    void close();

private:
    QString m_path;
    sqlite3* m_db = nullptr;
};

} // namespace dirdesk::tooling
