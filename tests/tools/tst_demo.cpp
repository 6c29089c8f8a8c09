// dirdesk-data demo: one seed gives one directory, another seed another; the directory holds what the desk's
// rules are about (shortcut settlements, hidden numbers, absent phones, duplicates, a number listed under two
// organisations), and the windows' searches run on it.

#include "tests/tools/ToolProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace dirdesk::test;

namespace {

// Passed to the demo command and expected back as exact row counts. Limits further down, such as
// more than 800 surnames, are set for this size.
constexpr int kPersons = 5000;
constexpr int kEnterprises = 5000;

// Every row of a table file as text lines, in load order (a null as \N).
QStringList dumpTable(const QString& file, const QString& table)
{
    QStringList lines;
    const QString connection = u"tst_demo_dump"_s;
    {
        // The handle and the query must be gone before removeDatabase, or Qt warns that the
        // connection is still in use and the query stops working; the inner block ends their lives
        // in time.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(file);
        // Read-only mode also keeps SQLite from creating the file when it is missing: open fails,
        // the list stays empty and the size check in sameSeedSameRows catches it.
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(u"SELECT * FROM "_s + table + u" ORDER BY rowid"_s);
            while (q.next()) {
                QStringList values;
                for (int i = 0; q.isValid() && i < q.record().count(); ++i)
                    values << (q.isNull(i) ? u"\\N"_s : q.value(i).toString());
                lines << values.join(u'\t');
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return lines;
}

// The first value of a query on one table file.
QString scalar(const QString& file, const QString& sql)
{
    QString result;
    const QString connection = u"tst_demo_scalar"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(file);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        // Failures come back as text in the place of the value, so a comparison with "1" fails and
        // prints the database's own message. A query without rows gives an empty string.
        if (!db.open()) {
            result = u"(cannot open) "_s + db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(sql))
                result = u"(error) "_s + q.lastError().text();
            else if (q.next())
                result = q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return result;
}

// The count box of a search's output ("COUNT OF phone\tN"), or -1.
int countOf(const ToolRun& run)
{
    // MultilineOption lets ^ and $ match at each line of the output, where the count line is one
    // among many.
    static const QRegularExpression line(u"^COUNT OF phone\\t(\\d+)$"_s, QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(run.out);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

// initTestCase builds three directories, a and b from seed 7 and c from seed 8. sameSeedSameRows
// compares all three, the slots after it work on a. The editions a and b in the search arguments
// have nothing to do with the directories a and b. buildTimesAreReported rebuilds the search
// structures of a, so the slots after it read the rebuilt ones.
class DemoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        for (const auto& [dir, seed] : {std::pair {u"a"_s, u"7"_s}, {u"b"_s, u"7"_s}, {u"c"_s, u"8"_s}}) {
            const ToolRun run = runTool({u"demo"_s, m_tmp.filePath(dir), u"--persons"_s, QString::number(kPersons),
                u"--enterprises"_s, QString::number(kEnterprises), u"--seed"_s, seed});
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        }
    }

    void sameSeedSameRows()
    {
        for (const auto& [file, table] : tables()) {
            const QStringList a = dumpTable(m_tmp.filePath(u"a/"_s + file), table);
            const QStringList b = dumpTable(m_tmp.filePath(u"b/"_s + file), table);
            const QStringList c = dumpTable(m_tmp.filePath(u"c/"_s + file), table);
            // The exact count comes first: two unreadable files would both dump as empty lists and
            // compare equal.
            QCOMPARE(a.size(), table == u"chast_am" ? kPersons : kEnterprises);
            QCOMPARE(b, a);
            QCOMPARE(c.size(), a.size());
            QVERIFY2(c != a, "another seed gives the same rows");
        }
    }

    void holdsWhatTheRulesAreAbout_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sql"); // yields 1 when the directory holds it

        const QString persons = u"chast_am.DB"_s;
        const QString enterprises = u"firsttable_am.DB"_s;
        for (const QString& file : {persons, enterprises}) {
            const QString table = file == persons ? u"chast_am"_s : u"firsttable_am"_s;
            // Turns a WHERE condition into a query that yields 1 when at least one row meets it,
            // and names the test row after the table and the given words.
            const auto row = [&](const char* what, const QString& condition) {
                QTest::addRow("%s: %s", qPrintable(table), what)
                    << file << u"SELECT count(*) > 0 FROM "_s + table + u" WHERE "_s + condition;
            };
            // SQLite's own LIKE ignores case for ASCII letters only, so 'Ком%' finds the Cyrillic
            // beginning in just this spelling.
            row("settlement beginning with КОМ", u"settlement LIKE 'Ком%'"_s);
            row("settlement beginning with ОСИ", u"settlement LIKE 'Оси%'"_s);
            row("Амурск", u"settlement = 'Амурск'"_s);
            row("Амгунь", u"settlement = 'Амгунь'"_s);
            // substr counts characters from 1, so (settlement, 4, 3) takes characters 4 to 6 and
            // leaves exactly three before them.
            row("КОМ after exactly three characters", u"substr(settlement, 4, 3) = 'Ком'"_s);
            row("ОСИ after exactly three characters", u"substr(settlement, 4, 3) = 'Оси'"_s);
            row("6-digit phone", u"length(phone) = 6"_s);
            // The position matters: 4212345678 would meet this condition, 9421234567 the next one.
            row("10-digit phone with 42 in first place", u"length(phone) = 10 AND substr(phone, 1, 2) = '42'"_s);
            row("10-digit phone with 42 in second place", u"length(phone) = 10 AND substr(phone, 2, 2) = '42'"_s);
            row("body 0 and other bodies", u"body = '0'"_s);
            row("body other than 0", u"body <> '0'"_s);
            row("private house (flat 0)", u"flat = '0'"_s);
            // The pattern asks for at least one character that is no digit, so 12а matches and 12
            // does not.
            row("house with a letter", u"house GLOB '*[^0-9]*'"_s);
            for (const char* column : {"hidden", "name", "street", "house", "body", "flat", "phone", "settlement"})
                row(qPrintable(u"null "_s + QLatin1String(column)), QLatin1String(column) + u" IS NULL"_s);
            // IS yields 0 for a null where = would yield null, and avg leaves nulls out. With =
            // the rows that have a null here would drop out and the share would come out too high.
            // Of 5000 rows, 150 to 350 may be hidden.
            QTest::addRow("%s: about 5%% hidden", qPrintable(table))
                << file << u"SELECT avg(hidden IS '!') BETWEEN 0.03 AND 0.07 FROM "_s + table;
            QTest::addRow("%s: about 1%% null phones", qPrintable(table))
                << file << u"SELECT avg(phone IS NULL) BETWEEN 0.003 AND 0.03 FROM "_s + table;
            // Here = is used, so rows with a null body do not count on either side of the share.
            QTest::addRow("%s: mostly body 0", qPrintable(table))
                << file << u"SELECT avg(body = '0') > 0.8 FROM "_s + table;
            // GROUP BY puts nulls together, so two rows that agree in absent values as well count
            // as duplicates. Every data column is listed, comment for the enterprises included.
            QTest::addRow("%s: duplicate rows", qPrintable(table))
                << file
                << u"SELECT count(*) > 0 FROM (SELECT 1 FROM %1 GROUP BY %2 HAVING count(*) > 1)"_s.arg(table,
                       file == persons ? u"hidden, name, street, house, body, flat, phone, settlement"_s
                                       : u"hidden, name, street, house, body, flat, phone, settlement, comment"_s);
        }
        // Each _% asks for at least one character, so a given name and a patronymic ending in вна
        // must both follow the surname.
        QTest::newRow("persons: name, given name, patronymic agree (woman)")
            << persons << u"SELECT count(*) > 0 FROM chast_am WHERE name LIKE 'Иванова _% _%вна'"_s;
        // This one yields 1 when nothing is found. The row before makes sure that there are women
        // named Иванова, so it cannot pass merely for want of them.
        QTest::newRow("persons: no woman's surname with a man's patronymic")
            << persons << u"SELECT count(*) = 0 FROM chast_am WHERE name LIKE 'Иванова %вич'"_s;
        QTest::newRow("persons: some names in capitals")
            << persons << u"SELECT count(*) > 0 FROM chast_am WHERE name = upper(name) AND name GLOB 'ИВАНОВ*'"_s;
        // LIKE 'Иванов%' takes in Иванова too. The NOT NULL test makes a null name count as 0
        // rather than drop out, so the share is of all 5000 rows: more than 50 must match.
        QTest::newRow("persons: Иванов common")
            << persons << u"SELECT avg(name IS NOT NULL AND name LIKE 'Иванов%') > 0.01 FROM chast_am"_s;
        // The text up to the first space is the surname, and distinct ones are counted; null names
        // are ignored. Names without a space add at most one value, the empty text, since instr
        // gives 0.
        QTest::newRow("persons: a long tail of surnames")
            << persons << u"SELECT count(DISTINCT substr(name, 1, instr(name, ' '))) > 800 FROM chast_am"_s;
        QTest::newRow("enterprises: several rows per organisation")
            << enterprises << u"SELECT max(n) >= 5 FROM (SELECT count(*) n FROM firsttable_am GROUP BY name)"_s;
        QTest::newRow("enterprises: departments")
            << enterprises << u"SELECT count(*) > 0 FROM firsttable_am WHERE comment = 'бухгалтерия'"_s;
        QTest::newRow("enterprises: a phone listed under two names")
            << enterprises
            << u"SELECT count(*) > 0 FROM (SELECT phone FROM firsttable_am WHERE phone IS NOT NULL "
               "GROUP BY phone HAVING count(DISTINCT name) > 1)"_s;
    }

    void holdsWhatTheRulesAreAbout()
    {
        QFETCH(QString, file);
        QFETCH(QString, sql);
        QCOMPARE(scalar(m_tmp.filePath(u"a/"_s + file), sql), u"1"_s);
    }

    void searchesRun_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("finds"); // more than 0 in the count box

        const auto P = QStringList {u"--window"_s, u"persons"_s};
        const auto E = QStringList {u"--window"_s, u"enterprise"_s};
        for (const QString& edition : {u"a"_s, u"b"_s}) {
            const QStringList ed {u"--edition"_s, edition};
            QTest::addRow("persons %s, no fields", qPrintable(edition)) << P + ed << true;
            QTest::addRow("persons %s, name Иван", qPrintable(edition))
                << P + ed + QStringList {u"--name"_s, u"Иван"_s} << true;
            QTest::addRow("persons %s, street .ленин, house 1", qPrintable(edition))
                << P + ed + QStringList {u"--street"_s, u".ленин"_s, u"--house"_s, u"1"_s} << true;
            QTest::addRow("enterprise %s, no fields", qPrintable(edition)) << E + ed << true;
            QTest::addRow("enterprise %s, department .бухг", qPrintable(edition))
                << E + ed + QStringList {u"--department"_s, u".бухг"_s} << true;
        }
        // The shortcut settlements find rows in the windows whose rule they serve.
        QTest::newRow("A persons Комета")
            << P + QStringList {u"--edition"_s, u"a"_s, u"--settlement"_s, u"Комета"_s} << true;
        QTest::newRow("A persons осина") << P + QStringList {u"--edition"_s, u"a"_s, u"--settlement"_s, u"осина"_s}
                                         << true;
        QTest::newRow("A enterprise Комета")
            << E + QStringList {u"--edition"_s, u"a"_s, u"--settlement"_s, u"Комета"_s} << true;
        QTest::newRow("A enterprise осина")
            << E + QStringList {u"--edition"_s, u"a"_s, u"--settlement"_s, u"осина"_s} << true;
        QTest::newRow("B persons ам") << P + QStringList {u"--edition"_s, u"b"_s, u"--settlement"_s, u"ам"_s} << true;
        QTest::newRow("B enterprise амгу")
            << E + QStringList {u"--edition"_s, u"b"_s, u"--settlement"_s, u"амгу"_s} << true;
        // The one search that must find nothing. It still has to end with exit code 0 and print a
        // count of 0.
        QTest::newRow("A persons no such name")
            << P + QStringList {u"--edition"_s, u"a"_s, u"--name"_s, u"Щщщ"_s} << false;
    }

    void searchesRun()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, finds);
        const ToolRun run
            = runTool(QStringList {u"search"_s, u"--config"_s, m_tmp.filePath(u"a/dirdesk.conf"_s)} + args);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const bool enterprise = args.contains(u"enterprise"_s);
        QVERIFY(
            run.out.startsWith(enterprise ? u"hidden\tname\tstreet\thouse\tbody\tflat\tphone\tsettlement\tcomment\n"_s
                                          : u"hidden\tname\tstreet\thouse\tbody\tflat\tphone\tsettlement\n"_s));
        // Without a count line this is -1 and fails here; otherwise such a run would pass for one
        // that found nothing.
        const int count = countOf(run);
        QVERIFY2(count >= 0, qPrintable(run.out.right(200)));
        QCOMPARE(count > 0, finds);
    }

    // The space report names each structure of both table files and leaves the files as they were.
    void spaceIsReported()
    {
        const QString dir = m_tmp.filePath(u"a"_s);
        const QFileInfo before(QDir(dir).filePath(u"chast_am.DB"_s));
        const ToolRun run = runTool({u"index"_s, dir, u"--stats"_s});
        QCOMPARE(run.exitCode, 0);
        // The structure names end with a space so that a longer name beginning the same way, as
        // chast_am_search_phone for chast_am_search, cannot stand in for them.
        for (const char* part : {"chast_am.DB: rows ", "firsttable_am.DB: rows ", "chast_am_search ",
                 "chast_am_name_trigrams ", "firsttable_am_search_phone "})
            QVERIFY2(run.out.contains(QString::fromUtf8(part)), qPrintable(run.out));
        // The directory table itself is counted as rows, never as a structure.
        QVERIFY2(!run.out.contains(u"\n  chast_am "_s), qPrintable(run.out));
        const QFileInfo after(QDir(dir).filePath(u"chast_am.DB"_s));
        QCOMPARE(after.lastModified(), before.lastModified());
        QCOMPARE(after.size(), before.size());
        // An option that index does not know ends with 2; a refused search or a failed import ends
        // with 1 in these tests.
        QCOMPARE(runTool({u"index"_s, dir, u"--what"_s}).exitCode, 2);
    }

    // A rebuild says where its time went, step by step, also when its output is a log and not a terminal.
    void buildTimesAreReported()
    {
        const ToolRun run = runTool({u"index"_s, m_tmp.filePath(u"a"_s)});
        QCOMPARE(run.exitCode, 0);
        const QString all = run.out + run.err;
        for (const char* table : {"chast_am", "firsttable_am"}) {
            const QRegularExpression line(QString::fromLatin1(table)
                + uR"(: search structures [0-9.]+ s \(search table [0-9.]+ s, indexes [0-9.]+ s, .*name index [0-9.]+ s)"_s);
            QVERIFY2(line.match(all).hasMatch(), qPrintable(all));
        }
    }

    void sharedPhoneIsReported()
    {
        // ORDER BY with LIMIT 1 picks the same number on every run. Such a number exists: the row
        // "a phone listed under two names" asks for one.
        const QString phone = scalar(m_tmp.filePath(u"a/firsttable_am.DB"_s),
            u"SELECT phone FROM firsttable_am WHERE phone IS NOT NULL GROUP BY phone "
            "HAVING count(DISTINCT name) > 1 ORDER BY phone LIMIT 1"_s);
        QVERIFY(!phone.isEmpty());
        const ToolRun run = runTool({u"search"_s, u"--config"_s, m_tmp.filePath(u"a/dirdesk.conf"_s), u"--window"_s,
            u"enterprise"_s, u"--edition"_s, u"a"_s, u"--phone"_s, phone});
        // The search ends with 1 and an error text that names the number, unlike a search without
        // hits, which ends with 0.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(phone), qPrintable(run.err));
    }

    void configAndHelpFile()
    {
        // The desk finds the demo through DIRDESK_CONFIG alone.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DIRDESK_CONFIG"_s, m_tmp.filePath(u"a/dirdesk.conf"_s));
        const ToolRun run = runTool(
            {u"search"_s, u"--window"_s, u"persons"_s, u"--edition"_s, u"a"_s, u"--name"_s, u"Иванов"_s}, environment);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(countOf(run) > 0);

        // The operator's help file goes along when the source tree has it.
        const QString source = qEnvironmentVariable("DIRDESK_SOURCE_DIR") + u"/resources/help/09_help.HLP"_s;
        QFile copy(m_tmp.filePath(u"a/09_help.HLP"_s));
        QFile original(source);
        // Without a source file that can be opened the test asks for the opposite: the demo
        // directory must have no help file at all.
        if (original.open(QIODevice::ReadOnly)) {
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), original.readAll());
        } else {
            QVERIFY(!copy.exists());
        }
    }

private:
    static QList<std::pair<QString, QString>> tables()
    {
        return {{u"chast_am.DB"_s, u"chast_am"_s}, {u"firsttable_am.DB"_s, u"firsttable_am"_s}};
    }

    QTemporaryDir m_tmp;
};

QTEST_GUILESS_MAIN(DemoTest)
#include "tst_demo.moc"
