// Finding and opening the directory: every way it can be missing or broken gives a text that names what is
// missing and where the desk looked; a mended fault works on the next attempt without a restart.

#include "data/AliasConfig.h"
#include "data/Directory.h"
#include "data/Error.h"
#include "data/RowQuery.h"
#include "data/SqliteEngine.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

namespace {

// Drives the search for the configuration file, the reading of an alias from INI text and the
// opening of a data directory, largely through faults made on purpose. errorOf turns a thrown
// Error into its text, so a case can check what the operator would read. The configuration cases
// steer the lookup through environment variables or parse INI text in memory. The broken-directory
// cases write a good SQLite directory, damage its persons file, look for the expected words in the
// error, then put the files back and open the same query again.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // QVERIFY leaves the enclosing function with a plain return, so this helper has to return
    // void.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        return error.text();
    }
    // No exception gives an empty text, which contains none of the words a case looks for, so an
    // action that wrongly succeeds fails the check.
    return QString();
}

// Cells are positional: eight for a person, nine for an enterprise. In a person's row the second
// is the name and the seventh the phone.
DirectoryRows oneRowEach()
{
    DirectoryRows rows;
    rows.persons.push_back(
        Row {null(), QVariant(u"Иванов"_s), null(), null(), null(), null(), QVariant(u"1"_s), null()});
    rows.enterprises.push_back(
        Row {null(), QVariant(u"Завод"_s), null(), null(), null(), null(), null(), null(), null()});
    return rows;
}

} // namespace

class DirectoryOpenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Climbs from the weakest place to the strongest: no file at all, then the one in the system
    // directory, then the user's own, which wins over it, and last DIRDESK_CONFIG.
    void configLookupOrder()
    {
        QTemporaryDir home;
        // An empty value must count as not set: the error below has to name the two XDG places.
        qputenv("DIRDESK_CONFIG", QByteArray());
        qputenv("XDG_CONFIG_HOME", home.filePath(u"cfg"_s).toUtf8());
        qputenv("XDG_CONFIG_DIRS", home.filePath(u"sys"_s).toUtf8());
        QString text = errorOf([] { requireConfigFile(); });
        QVERIFY2(text.contains(home.filePath(u"cfg/dirdesk/dirdesk.conf"_s)), qPrintable(text));
        QVERIFY2(text.contains(home.filePath(u"sys/dirdesk/dirdesk.conf"_s)), qPrintable(text));

        QDir().mkpath(home.filePath(u"sys/dirdesk"_s));
        writeFile(home.filePath(u"sys/dirdesk/dirdesk.conf"_s), "[firms1]\ndriver=sqlite\npath=data\n");
        QCOMPARE(findConfigFile().path, home.filePath(u"sys/dirdesk/dirdesk.conf"_s));
        // A relative data directory is relative to the file that names it.
        QCOMPARE(resolveAlias(u"firms1"_s).path, home.filePath(u"sys/dirdesk/data"_s));
        // A name that starts with ':' is a directory too, not one of Qt's resources.
        writeFile(home.filePath(u"sys/dirdesk/dirdesk.conf"_s), "[firms1]\ndriver=sqlite\npath=:d\n");
        QCOMPARE(resolveAlias(u"firms1"_s).path, home.filePath(u"sys/dirdesk/:d"_s));
        writeFile(home.filePath(u"sys/dirdesk/dirdesk.conf"_s), "[firms1]\ndriver=sqlite\npath=data\n");

        QDir().mkpath(home.filePath(u"cfg/dirdesk"_s));
        writeFile(home.filePath(u"cfg/dirdesk/dirdesk.conf"_s), "[firms1]\ndriver=sqlite\npath=/srv/x\n");
        QCOMPARE(findConfigFile().path, home.filePath(u"cfg/dirdesk/dirdesk.conf"_s));

        // Both XDG files exist by now, so an error here shows that a path given in the variable is
        // never passed over in favour of them.
        qputenv("DIRDESK_CONFIG", home.filePath(u"missing.conf"_s).toUtf8());
        text = errorOf([] { requireConfigFile(); });
        QVERIFY2(
            text.contains(home.filePath(u"missing.conf"_s)) && text.contains(u"DIRDESK_CONFIG"_s), qPrintable(text));
        qunsetenv("DIRDESK_CONFIG");
    }

    void aliasErrors_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("no section") << QByteArray("[other]\ndriver=sqlite\n") << u"[firms1]"_s;
        QTest::newRow("unknown driver") << QByteArray("[firms1]\ndriver=oracle\n") << u"oracle"_s;
        QTest::newRow("no data directory") << QByteArray("[firms1]\ndriver=sqlite\n") << u"path="_s;
        QTest::newRow("no database name") << QByteArray("[firms1]\ndriver=postgres\nhost=h\n") << u"dbname="_s;
    }

    void aliasErrors()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, mentions);
        // The settings come from the text in memory; the path is passed along so that the message
        // can name the file to mend.
        const QString text = errorOf([&] { aliasFromIni(IniFile::parse(ini), u"firms1"_s, u"/etc/dd.conf"_s); });
        QVERIFY2(text.contains(mentions) && text.contains(u"/etc/dd.conf"_s), qPrintable(text));
    }

    // libpq's connect_timeout of options= is the desk's bound on a server that does not answer; never unbounded.
    void connectTimeout_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("seconds");
        QTest::newRow("not given") << QString() << 5;
        QTest::newRow("given") << u"target_session_attrs=prefer-standby connect_timeout=3"_s << 3;
        QTest::newRow("quoted, spaced") << u"connect_timeout = '7' sslmode=require"_s << 7;
        // Anything below two is raised to two, so 1 and 0 both give 2 and a zero cannot become an
        // endless wait.
        QTest::newRow("below libpq's least") << u"connect_timeout=1"_s << 2;
        QTest::newRow("zero, which libpq takes as for ever") << u"connect_timeout=0"_s << 2;
        // The key has to match as a whole: here it is only the end of a longer word, so its 9 is
        // ignored and the default of 5 holds.
        QTest::newRow("another option's tail") << u"xconnect_timeout=9"_s << 5;
    }

    void connectTimeout()
    {
        QFETCH(QString, options);
        QFETCH(int, seconds);
        // With the empty row this line ends right after "options=", which must read as no timeout
        // given.
        const QByteArray ini = "[firms1]\ndriver=postgres\ndbname=d\noptions=" + options.toUtf8() + "\n";
        const AliasSettings alias = aliasFromIni(IniFile::parse(ini), u"firms1"_s, u"/etc/dd.conf"_s);
        QCOMPARE(alias.connectTimeoutSeconds, seconds);
    }

    void iniValuesAsWritten()
    {
        // Section and key names match in any case, and the blanks and the carriage return around
        // them are dropped. A value runs from the first equals sign to the end of the line, so the
        // later ones in options, its quotes and the comma in host stay as they are.
        const IniFile ini = IniFile::parse("; comment\n# another\n[FIRMS1]\r\n DRIVER = postgres \nhost=a,b\n"
                                           "options=sslmode=prefer options='-c x=y'\n[update]\nport=2121\n");
        QCOMPARE(ini.value(u"firms1"_s, u"driver"_s), u"postgres"_s);
        QCOMPARE(ini.value(u"firms1"_s, u"host"_s), u"a,b"_s);
        QCOMPARE(ini.value(u"firms1"_s, u"options"_s), u"sslmode=prefer options='-c x=y'"_s);
        QCOMPARE(ini.value(u"update"_s, u"port"_s), u"2121"_s);
        // The key exists under [firms1] only; a lookup does not cross sections and returns the
        // given default.
        QCOMPARE(ini.value(u"update"_s, u"host"_s, u"none"_s), u"none"_s);
    }

    void brokenDataDirectory_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("directory missing") << u"no-dir"_s << u"Каталог данных"_s;
        QTest::newRow("table file missing") << u"no-file"_s << u"chast_am.DB не найден"_s;
        QTest::newRow("table file is a directory") << u"file-is-dir"_s << u"не является обычным файлом"_s;
        // SQLite takes a file of zero length for a valid empty database, so the fault shows up as
        // a missing table and not as an unreadable file.
        QTest::newRow("table file empty") << u"empty"_s << u"нет таблицы chast_am"_s;
        QTest::newRow("table file random bytes") << u"garbage"_s << u"chast_am.DB"_s;
        QTest::newRow("field missing") << u"no-field"_s << u"нет полей: phone"_s;
    }

    void brokenDataDirectory()
    {
        QFETCH(QString, damage);
        QFETCH(QString, mentions);
        QTemporaryDir dir;
        const QString data = dir.filePath(u"data"_s);
        writeSqliteDirectory(data, oneRowEach());
        const QString persons = QDir(data).filePath(SqliteEngine::personsFileName());
        QByteArray good;
        {
            QFile f(persons);
            QVERIFY(f.open(QIODevice::ReadOnly));
            good = f.readAll();
        }
        if (damage == u"no-dir")
            QVERIFY(QDir(data).removeRecursively());
        else if (damage == u"no-file")
            QVERIFY(QFile::remove(persons));
        else if (damage == u"file-is-dir")
            QVERIFY(QFile::remove(persons) && QDir().mkdir(persons));
        else if (damage == u"empty")
            writeFile(persons, QByteArray());
        else if (damage == u"garbage")
            writeFile(persons, QByteArray(8192, '\x5a'));
        else if (damage == u"no-field") {
            DirectoryRows rows = oneRowEach();
            QVERIFY(QFile::remove(persons));
            QProcess sqlite;
            // Makes the table anew with seven of its eight columns, all but phone. This needs the
            // sqlite3 command-line program on the PATH.
            sqlite.start(u"sqlite3"_s,
                {persons, u"CREATE TABLE chast_am(hidden, name, street, house, body, flat, settlement)"_s});
            QVERIFY(sqlite.waitForFinished() && sqlite.exitCode() == 0);
        }

        // Both objects are made outside errorOf: damage has to be reported by open(), not by a
        // constructor. They also outlive the failure, since the repaired directory is opened
        // through the same pair.
        Directory directory(sqliteAlias(data));
        RowQuery query(directory);
        const QString text = errorOf([&] { query.open(); });
        QVERIFY2(text.contains(mentions), qPrintable(text));
        QVERIFY(!query.isOpen());

        // Once the files are back, the next search works.
        QDir(data).removeRecursively();
        writeSqliteDirectory(data, oneRowEach());
        query.open();
        QVERIFY(query.isOpen());
        QCOMPARE(query.fieldValue(u"name"_s).toString(), u"Иванов"_s);
    }
};

// Runs under a QCoreApplication, so no display is needed. The moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(DirectoryOpenTest)
#include "tst_directory_open.moc"
