// A directory refreshed under a running desk: a result is read whole from one generation of the directory or
// is reported superseded, never a mix, never an empty or foreign row; the next search reads the new directory
// without a restart; two loads into one directory cannot both write it.

#include "data/Directory.h"
#include "data/Error.h"
#include "data/RowQuery.h"
#include "data/SqliteEngine.h"
#include "search/DirectorySearch.h"
#include "tests/support/TestSupport.h"
#include "tools/dirdesk-data/DirectoryWriter.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

namespace {

// Generation g of the directory: n persons "Иванов g-i" with the phone g*100000+i, so that every row tells which
// generation it came from and whether its phone belongs to its name.
DirectoryRows generation(int g, int n)
{
    DirectoryRows rows;
    for (int i = 0; i < n; ++i) {
        rows.persons.push_back(Row {null(), QVariant(u"Иванов %1-%2"_s.arg(g).arg(i, 4, 10, QLatin1Char('0'))),
            QVariant(u"ул. Мира"_s), QVariant(u"1"_s), null(), QVariant(u"1"_s),
            QVariant(QString::number(g * 100000 + i)), QVariant(u"Лесной"_s)});
    }
    rows.enterprises.push_back(Row {
        null(), QVariant(u"Завод"_s), null(), null(), null(), null(), QVariant(QString::number(g)), null(), null()});
    return rows;
}

SearchStatements ivanov()
{
    ConditionBuilder conditions(PatternVariant::SingleDot);
    PersonsSearchFields f;
    f.name = u"иванов"_s;
    return buildPersonsSearch(f, Edition::a(), conditions);
}

// Checks every row read so far: all of generation g, each phone its own name's. Returns the first fault.
QString faultIn(const RowQuery& rows, int g)
{
    const int name = rows.columnIndex(u"name"_s);
    const int phone = rows.columnIndex(u"phone"_s);
    if (name < 0 || phone < 0)
        return u"no name or phone column"_s;
    for (qsizetype r = 0; r < rows.fetchedRowCount(); ++r) {
        const Row& row = rows.row(r);
        if (row.size() <= std::max(name, phone) || row[name].isNull())
            return u"row %1 is empty"_s.arg(r);
        const QStringList tag = row[name].toString().section(u' ', 1).split(u'-');
        if (tag.size() != 2 || tag[0].toInt() != g)
            return u"row %1 is of another generation: %2"_s.arg(r).arg(row[name].toString());
        if (row[phone].toString() != QString::number(g * 100000 + tag[1].toInt()))
            return u"row %1: %2 beside %3"_s.arg(r).arg(row[phone].toString(), row[name].toString());
    }
    return QString();
}

void readToEnd(RowQuery& rows)
{
    while (rows.canFetchMore())
        rows.fetchMore(100);
}

QString countOf(Directory& directory)
{
    RowQuery count(directory);
    count.setStatement(ivanov().count);
    count.open();
    return countBoxText(count);
}

enum class Refresh { Import, CopyOver };

} // namespace

Q_DECLARE_METATYPE(Refresh)
Q_DECLARE_METATYPE(Structures)

class LiveDirectoryTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_round = 0;

#ifdef DIRDESK_TEST_POSTGRES
    PostgresServer m_server;
    QString m_dbname;
#else
    QString m_data;
#endif

    // A directory of generation 1 under a fresh alias.
    AliasSettings prepare(Structures structures)
    {
        ++m_round;
#ifdef DIRDESK_TEST_POSTGRES
        m_dbname = u"dirdesk_live_%1"_s.arg(m_round);
        createPostgresDatabase(m_server, m_dbname);
        writePostgresDirectory(m_server.conninfo(m_dbname), generation(1, 700), structures);
        return postgresAlias(m_server, m_dbname);
#else
        m_data = m_dir.filePath(u"data-%1"_s.arg(m_round));
        writeSqliteDirectory(m_data, generation(1, 700), structures);
        return sqliteAlias(m_data);
#endif
    }

    void refresh(Refresh how, Structures structures)
    {
#ifdef DIRDESK_TEST_POSTGRES
        Q_UNUSED(how);
        writePostgresDirectory(m_server.conninfo(m_dbname), generation(2, 500), structures);
#else
        if (how == Refresh::Import) {
            writeSqliteDirectory(m_data, generation(2, 500), structures);
            return;
        }
        // As `cp new/chast_am.DB data/` does: the open file is rewritten in place.
        const QString fresh = m_data + u"-new"_s;
        writeSqliteDirectory(fresh, generation(2, 500), structures);
        for (const QString& name : {SqliteEngine::personsFileName(), SqliteEngine::enterprisesFileName()}) {
            QFile from(QDir(fresh).filePath(name));
            QFile to(QDir(m_data).filePath(name));
            QVERIFY(from.open(QIODevice::ReadOnly));
            QVERIFY(to.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(to.write(from.readAll()) == from.size());
        }
#endif
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
#ifdef DIRDESK_TEST_POSTGRES
        const std::optional<PostgresServer> server = postgresServer();
        QVERIFY2(server, "the PostgreSQL fixture of the test run is not available");
        m_server = *server;
#endif
    }

    void refreshUnderAnOpenResult_data()
    {
        QTest::addColumn<Refresh>("how");
        QTest::addColumn<Structures>("structures");
        QTest::addColumn<bool>("keepsOldResult"); // else: the result is superseded
#ifdef DIRDESK_TEST_POSTGRES
        QTest::newRow("import, plain") << Refresh::Import << Structures::None << false;
        QTest::newRow("import, structures") << Refresh::Import << Structures::Built << false;
#else
        // A load replaces the files by rename: the open files keep the old directory, whole, to its end.
        QTest::newRow("import, plain") << Refresh::Import << Structures::None << true;
        QTest::newRow("import, structures") << Refresh::Import << Structures::Built << true;
        QTest::newRow("copied over, plain") << Refresh::CopyOver << Structures::None << false;
        QTest::newRow("copied over, structures") << Refresh::CopyOver << Structures::Built << false;
#endif
    }

    void refreshUnderAnOpenResult()
    {
        QFETCH(Refresh, how);
        QFETCH(Structures, structures);
        QFETCH(bool, keepsOldResult);
        Directory directory(prepare(structures));
        RowQuery rows(directory);
        rows.setStatement(ivanov().rows);
        rows.open();
        QCOMPARE(countOf(directory), u"700"_s);
        const qsizetype before = rows.fetchedRowCount();
        QVERIFY(before < 700);
        bool superseded = false;
        connect(&rows, &RowQuery::superseded, this, [&] { superseded = true; });

        refresh(how, structures);
        readToEnd(rows);
        QCOMPARE(faultIn(rows, 1), QString());
        if (keepsOldResult) {
            QCOMPARE(rows.fetchedRowCount(), qsizetype(700));
            QVERIFY(!superseded && !rows.isSuperseded());
        } else {
            QVERIFY(superseded && rows.isSuperseded());
            QCOMPARE(rows.fetchedRowCount(), before);
        }

        // The next search reads the refreshed directory, rows and count alike.
        RowQuery again(directory);
        again.setStatement(ivanov().rows);
        again.open();
        readToEnd(again);
        QCOMPARE(faultIn(again, 2), QString());
        QCOMPARE(again.fetchedRowCount(), qsizetype(500));
        QCOMPARE(countOf(directory), u"500"_s);
    }

    // A count read from another generation than the rows it stands beside supersedes them.
    void countOfAnotherGeneration()
    {
        Directory directory(prepare(Structures::Built));
        RowQuery rows(directory);
        RowQuery count(directory);
        count.pairWith(&rows);
        rows.setStatement(ivanov().rows);
        rows.open();
        refresh(Refresh::Import, Structures::Built);
        count.setStatement(ivanov().count);
        count.open();
        QCOMPARE(countBoxText(count), u"500"_s);
        QVERIFY(rows.isSuperseded());
        QCOMPARE(faultIn(rows, 1), QString());
    }

    // A second load into a directory that is being loaded is refused and changes nothing; the first one's data
    // is what stays. What a killed load left aside is removed by the next one.
    void loadsCannotCollide()
    {
        const AliasSettings alias = prepare(Structures::None);
#ifdef DIRDESK_TEST_POSTGRES
        const QString target = m_server.conninfo(m_dbname);
        const auto open = [&] { return tooling::openPostgresWriter(target); };
        const auto write = [&](const DirectoryRows& rows) { writePostgresDirectory(target, rows); };
#else
        const QString target = m_data;
        const auto open = [&] { return tooling::openSqliteWriter(target); };
        const auto write = [&](const DirectoryRows& rows) { writeSqliteDirectory(target, rows); };
        for (const QString& leftover : {u"chast_am.DB.loading"_s, u"firsttable_am.DB.indexing"_s}) {
            QFile file(QDir(target).filePath(leftover));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("left by a load that was killed");
        }
#endif
        {
            std::unique_ptr<tooling::DirectoryWriter> first = open();
            QString refused;
            try {
                write(generation(3, 10));
            } catch (const Error& error) {
                refused = error.text();
            }
            QVERIFY2(refused.contains(u"дождитесь его окончания"_s), qPrintable(refused));
        }
#ifndef DIRDESK_TEST_POSTGRES
        QCOMPARE(QDir(target).entryList({u"*.loading"_s, u"*.indexing"_s}, QDir::Files), QStringList());
#endif
        write(generation(2, 500));
        Directory directory(alias);
        QCOMPARE(countOf(directory), u"500"_s);
    }
};

QTEST_GUILESS_MAIN(LiveDirectoryTest)
#include "tst_live_directory.moc"
