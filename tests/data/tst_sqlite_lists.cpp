// A posting list longer than a part is stored in parts and read back whole, from its start or from any of its
// restarts, as the name index of an SQLite file; parts that do not fit together are refused as damage.

#include "data/Error.h"
#include "data/NameGrams.h"
#include "data/SearchStructures.h"
#include "data/SqliteLists.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

namespace {

// One row of the list as a reader gives it. The positions are zero-based indexes into the lowered
// name at which the letter starts, in ascending order.
struct ExpectedRow {
    qint64 rank;
    qint64 phones;
    std::vector<int> positions;
};

// Names of many a's, each of its own length, so that rows take different numbers of bytes and a part joined in
// the wrong place cannot read as a row boundary.
DirectoryRows manyLetters(int persons)
{
    // A fixed seed gives the same names on every run, so the checks on the number of parts and
    // restarts cannot pass one day and fail the next.
    QRandomGenerator rng(20261218);
    DirectoryRows rows;
    for (int i = 0; i < persons; ++i) {
        // bounded(40) yields 0 to 39, so a name opens with 1 to 40 letters А. At least one is
        // always there, which puts every person in the list of "а".
        const QString name = QString(qsizetype(1 + rng.bounded(40)), u'А') + u' '
            + QString(qsizetype(1 + rng.bounded(4)), u'Б') + QString(qsizetype(rng.bounded(3)), u'а');
        rows.persons.push_back(Row {null(), name, u"ул. Мира"_s, u"1"_s, u"0"_s, QString::number(i % 50),
            i % 7 == 0 ? null() : QVariant(QString::number(100000 + i)), u"Амурск"_s});
    }
    return rows;
}

// Walks from wherever the reader stands to its end, so after a skip it returns only the rest. The
// positions are copied out before the next step moves the reader on.
std::vector<ExpectedRow> rowsRead(PostingListReader& reader)
{
    std::vector<ExpectedRow> rows;
    while (reader.next())
        rows.push_back({reader.rank(), reader.phones(), std::vector<int>(reader.beginStarts(), reader.endStarts())});
    return rows;
}

// Comparing two vectors of rows needs this; it sits in the namespace of ExpectedRow so that the
// lookup from inside std finds it.
bool operator==(const ExpectedRow& a, const ExpectedRow& b)
{
    return a.rank == b.rank && a.phones == b.phones && a.positions == b.positions;
}

} // namespace

// The database is built once in initTestCase, which Qt Test runs first. The tests after it only
// read that file, and the damage cases change copies of it.
class SqliteListsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    std::vector<ExpectedRow> m_expected; // the list of "а", from the lowered names of the search table

    // Each caller passes a connection name of its own, because addDatabase replaces an existing
    // connection of the same name.
    QSqlDatabase open(const QString& path, const QString& name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(path));
        return db;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        writeSqliteDirectory(m_dir.path(), manyLetters(30000), Structures::Built);
        m_file = m_dir.filePath(u"chast_am.DB"_s);
        QSqlDatabase db = open(m_file, u"oracle"_s);
        QSqlQuery q(db);
        // The order matters: rows are compared one by one with the list, and fromEveryRestart
        // looks for the first rank above a limit.
        QVERIFY(q.exec(u"SELECT rank, lname, phones FROM chast_am_search ORDER BY rank"_s));
        while (q.next()) {
            const QString name = q.value(1).toString();
            ExpectedRow row {q.value(0).toLongLong(), q.value(2).toLongLong(), {}};
            // The lowered name "аа ба" gives the positions 0, 1 and 4.
            for (int i = 0; i < name.size(); ++i) {
                if (name[i] == u'а')
                    row.positions.push_back(i);
            }
            if (!row.positions.empty())
                m_expected.push_back(row);
        }
        q.finish();
        // Two rows here mean three parts, since the first part is not kept in this table. The
        // damage cases need that many: part 1 must have another part after it.
        QVERIFY(q.exec(u"SELECT count(*) FROM chast_am_name_pieces_parts WHERE gram = 'а'"_s) && q.next());
        QVERIFY2(q.value(0).toInt() >= 2, "the fixture's list of а must take three parts at least");
        QVERIFY(m_expected.size() == 30000);
    }

    void wholeListFromItsParts()
    {
        QSqlDatabase db = open(m_file, u"whole"_s);
        SqliteListSource source(db, QString(), structures::namePieces(DirectoryTable::Persons));
        std::optional<PostingListReader> list = source.open(u"а"_s);
        QVERIFY(list);
        QVERIFY(list->bytes() > 2 * structures::kListPartBytes);
        QVERIFY(rowsRead(*list) == m_expected);
    }

    // A walk that begins at a restart opens the part that holds it, wherever the restart falls in it.
    void fromEveryRestart()
    {
        QSqlDatabase db = open(m_file, u"restarts"_s);
        SqliteListSource source(db, QString(), structures::namePieces(DirectoryTable::Persons));
        // The restarts are copied, as the reader they come from is a temporary that ends with this
        // statement.
        const std::vector<ListRestart> restarts = source.open(u"а"_s)->restarts();
        QVERIFY(restarts.size() >= 8);
        for (const ListRestart& at : restarts) {
            std::optional<PostingListReader> list = source.open(u"а"_s);
            // With a rankBefore of 512 the walk is asked for 513, and the rows must begin with the
            // first rank above 512. Stopping even one row early would fail the comparison.
            list->skipTowards(at.rankBefore + 1);
            const auto from = std::find_if(
                m_expected.begin(), m_expected.end(), [&](const ExpectedRow& r) { return r.rank > at.rankBefore; });
            QVERIFY(rowsRead(*list) == std::vector<ExpectedRow>(from, m_expected.end()));
        }
    }

    void partsThatDoNotFit_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a part missing") << u"DELETE FROM chast_am_name_pieces_parts WHERE gram = 'а' AND part = 1"_s;
        QTest::newRow("a part short before the last")
            << u"UPDATE chast_am_name_pieces_parts SET postings = substr(postings, 1, 1000) "
               "WHERE gram = 'а' AND part = 1"_s;
        // Parts 1 and 2 become 1 and 3: no bytes are lost, only the numbering is broken.
        QTest::newRow("parts numbered with a gap")
            << u"UPDATE chast_am_name_pieces_parts SET part = part + 1 WHERE gram = 'а' AND part >= 2"_s;
        QTest::newRow("the last part empty")
            << u"UPDATE chast_am_name_pieces_parts SET postings = x'' WHERE gram = 'а' AND part = "
               "(SELECT max(part) FROM chast_am_name_pieces_parts WHERE gram = 'а')"_s;
        QTest::newRow("no parts table") << u"DROP TABLE chast_am_name_pieces_parts"_s;
    }

    void partsThatDoNotFit()
    {
        QFETCH(QString, change);
        // The tag names both the file and the connection, so each case has its own; QFile::copy
        // does not overwrite an existing file.
        const QString copy = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
        QVERIFY(QFile::copy(m_file, copy));
        QSqlDatabase db = open(copy, copy);
        QSqlQuery q(db);
        QVERIFY2(q.exec(change), qPrintable(q.lastError().text()));
        // Opening and reading are both inside the check, because damage may show only when the
        // walk reaches the bad part.
        QVERIFY_THROWS_EXCEPTION(Error, {
            SqliteListSource source(db, QString(), structures::namePieces(DirectoryTable::Persons));
            std::optional<PostingListReader> list = source.open(u"а"_s);
            rowsRead(*list);
        });
    }
};

QTEST_GUILESS_MAIN(SqliteListsTest)
#include "tst_sqlite_lists.moc"
