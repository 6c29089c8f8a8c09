// SQLite's files read through the read-ahead layer: a blob whose pages run forward or backward reads as it was
// written, and a change made by another connection between two transactions is seen, never served from what the
// layer read before it.

#include "data/ReadAheadVfs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

class Connection {
public:
    explicit Connection(const QString& path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
    }
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void exec(const char* sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK)
            qFatal("%s: %s", sql, message);
    }

    void put(int id, const QByteArray& value)
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(m_db, "INSERT OR REPLACE INTO t VALUES (?, ?)", -1, &s, nullptr);
        sqlite3_bind_int(s, 1, id);
        sqlite3_bind_blob(s, 2, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(s) != SQLITE_DONE)
            qFatal("insert: %s", sqlite3_errmsg(m_db));
        sqlite3_finalize(s);
    }

    // Read as the desk reads a posting list: through an open blob, a piece at a time.
    QByteArray blob(int id, int piece)
    {
        sqlite3_blob* b = nullptr;
        if (sqlite3_blob_open(m_db, "main", "t", "v", id, 0, &b) != SQLITE_OK)
            qFatal("blob: %s", sqlite3_errmsg(m_db));
        QByteArray out(sqlite3_blob_bytes(b), Qt::Uninitialized);
        for (int at = 0; at < out.size(); at += piece) {
            const int n = std::min<int>(piece, int(out.size()) - at);
            if (sqlite3_blob_read(b, out.data() + at, n, at) != SQLITE_OK)
                qFatal("read: %s", sqlite3_errmsg(m_db));
        }
        sqlite3_blob_close(b);
        return out;
    }

private:
    sqlite3* m_db = nullptr;
};

QByteArray pattern(int size, char seed)
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = char(seed + i * 7 + i / 4093);
    return out;
}

// A plain file opened through the layer as the main file of a database.
class LayerFile {
public:
    LayerFile(const QString& path, const QByteArray& bytes) : m_path(path)
    {
        rewrite(bytes);
        sqlite3_vfs* layer = sqlite3_vfs_find("dirdesk-read-ahead");
        if (!layer)
            qFatal("the read-ahead layer is not registered");
        m_memory.resize(layer->szOsFile);
        m_file = reinterpret_cast<sqlite3_file*>(m_memory.data());
        const QByteArray name = path.toUtf8();
        int flags = 0;
        if (layer->xOpen(layer, name.constData(), m_file, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &flags)
            != SQLITE_OK)
            qFatal("cannot open %s", name.constData());
    }
    ~LayerFile() { m_file->pMethods->xClose(m_file); }
    LayerFile(const LayerFile&) = delete;
    LayerFile& operator=(const LayerFile&) = delete;

    void rewrite(const QByteArray& bytes)
    {
        QFile f(m_path);
        if (!f.open(QIODevice::ReadWrite) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(m_path));
    }
    int read(qsizetype offset, int amount)
    {
        m_last = QByteArray(amount, '?');
        return m_file->pMethods->xRead(m_file, m_last.data(), amount, offset);
    }
    const QByteArray& last() const { return m_last; }
    void lock(int level) { QCOMPARE(m_file->pMethods->xLock(m_file, level), SQLITE_OK); }
    void unlock(int level) { QCOMPARE(m_file->pMethods->xUnlock(m_file, level), SQLITE_OK); }

private:
    QString m_path;
    QByteArray m_memory;
    sqlite3_file* m_file = nullptr;
    QByteArray m_last;
};

} // namespace

class ReadAheadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { dirdesk::readAheadInSqlite(); }

    // The layer's own reads, page by page in every order SQLite may ask for them, against the file's bytes.
    void pagesReadInAnyOrder_data()
    {
        QTest::addColumn<QList<int>>("pages");
        QList<int> forward, backward, everyOther, pastTheEnd;
        for (int p = 0; p < 40; ++p) {
            forward << p;
            backward << 39 - p;
            everyOther << (p * 2) % 40;
        }
        pastTheEnd << 36 << 37 << 38 << 39 << 40 << 41;
        QTest::newRow("forward") << forward;
        QTest::newRow("backward") << backward;
        QTest::newRow("every other page") << everyOther;
        QTest::newRow("forward past the end") << pastTheEnd;
        QTest::newRow("back and forth") << (QList<int> {10, 9, 8, 9, 10, 11, 12, 11, 30, 29, 28, 0, 1, 2});
    }

    void pagesReadInAnyOrder()
    {
        QFETCH(QList<int>, pages);
        QTemporaryDir dir;
        const QByteArray bytes = pattern(40 * 4096 + 1000, 5);
        LayerFile file(dir.filePath(u"pages"_s), bytes);
        for (int page : pages) {
            const qsizetype at = qsizetype(page) * 4096;
            QByteArray expected = bytes.mid(at, 4096);
            const int rc = file.read(at, 4096);
            // Past the end SQLite expects the bytes there, then zeros, and to be told so.
            QCOMPARE(rc, expected.size() < 4096 ? SQLITE_IOERR_SHORT_READ : SQLITE_OK);
            expected.append(QByteArray(4096 - expected.size(), '\0'));
            QVERIFY2(file.last() == expected, qPrintable(u"page %1"_s.arg(page)));
        }
    }

    // The file changes between two transactions (its lock let go and taken again): what was read ahead before is
    // not served after, not even the few bytes at its start that tell SQLite whether the file changed at all.
    void nothingReadBeforeALockIsServedAfterIt()
    {
        QTemporaryDir dir;
        QByteArray bytes = pattern(20 * 4096, 6);
        LayerFile file(dir.filePath(u"pages"_s), bytes);
        file.lock(SQLITE_LOCK_SHARED);
        for (int page = 3; page >= 0; --page)
            QCOMPARE(file.read(page * 4096, 4096), SQLITE_OK);
        file.unlock(SQLITE_LOCK_NONE);
        bytes.replace(24, 16, QByteArray(16, 'x'));
        file.rewrite(bytes);
        file.lock(SQLITE_LOCK_SHARED);
        QCOMPARE(file.read(24, 16), SQLITE_OK);
        QCOMPARE(file.last(), QByteArray(16, 'x'));
        file.unlock(SQLITE_LOCK_NONE);
    }

    void blobsReadAsWritten_data()
    {
        QTest::addColumn<int>("piece");
        QTest::newRow("64 KB pieces") << 64 * 1024;
        QTest::newRow("odd pieces") << 5000;
    }

    void blobsReadAsWritten()
    {
        QFETCH(int, piece);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"t.db"_s);
        Connection writer(path);
        writer.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v BLOB)");
        const QByteArray first = pattern(1'500'000, 1);
        const QByteArray second = pattern(700'001, 2);
        writer.put(1, first);
        writer.put(2, second);
        Connection reader(path);
        QCOMPARE(reader.blob(1, piece), first);
        QCOMPARE(reader.blob(2, piece), second);
        QCOMPARE(reader.blob(1, piece), first);
    }

    void changesBetweenTransactionsAreSeen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"t.db"_s);
        Connection writer(path);
        writer.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v BLOB)");
        const QByteArray before = pattern(1'000'000, 3);
        writer.put(1, before);
        Connection reader(path);
        QCOMPARE(reader.blob(1, 64 * 1024), before);
        // The same pages, other bytes: what the reader read ahead last is now out of date.
        writer.exec("UPDATE t SET v = zeroblob(1000000) WHERE id = 1");
        QByteArray after(1'000'000, '\0');
        QCOMPARE(reader.blob(1, 64 * 1024), after);
        after = pattern(1'000'000, 4);
        writer.put(1, after);
        QCOMPARE(reader.blob(1, 64 * 1024), after);
    }
};

QTEST_GUILESS_MAIN(ReadAheadTest)
#include "tst_read_ahead.moc"
