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

using namespace dirdesk;
using namespace dirdesk::test;

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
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
    return QString();
}

DirectoryRows oneRowEach()
{
    DirectoryRows rows;
    rows.persons.push_back(
        Row {null(), QVariant(u"Иванов"_qs), null(), null(), null(), null(), QVariant(u"1"_qs), null()});
    rows.enterprises.push_back(
        Row {null(), QVariant(u"Завод"_qs), null(), null(), null(), null(), null(), null(), null()});
    return rows;
}

} // namespace

class DirectoryOpenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void configLookupOrder()
    {
        QTemporaryDir home;
        qputenv("DIRDESK_CONFIG", QByteArray());
        qputenv("XDG_CONFIG_HOME", home.filePath(u"cfg"_qs).toUtf8());
        qputenv("XDG_CONFIG_DIRS", home.filePath(u"sys"_qs).toUtf8());
        QString text = errorOf([] { requireConfigFile(); });
        QVERIFY2(text.contains(home.filePath(u"cfg/dirdesk/dirdesk.conf"_qs)), qPrintable(text));
        QVERIFY2(text.contains(home.filePath(u"sys/dirdesk/dirdesk.conf"_qs)), qPrintable(text));

        QDir().mkpath(home.filePath(u"sys/dirdesk"_qs));
        writeFile(home.filePath(u"sys/dirdesk/dirdesk.conf"_qs), "[firms1]\ndriver=sqlite\npath=data\n");
        QCOMPARE(findConfigFile().path, home.filePath(u"sys/dirdesk/dirdesk.conf"_qs));
        // A relative data directory is relative to the file that names it.
        QCOMPARE(resolveAlias(u"firms1"_qs).path, home.filePath(u"sys/dirdesk/data"_qs));

        QDir().mkpath(home.filePath(u"cfg/dirdesk"_qs));
        writeFile(home.filePath(u"cfg/dirdesk/dirdesk.conf"_qs), "[firms1]\ndriver=sqlite\npath=/srv/x\n");
        QCOMPARE(findConfigFile().path, home.filePath(u"cfg/dirdesk/dirdesk.conf"_qs));

        qputenv("DIRDESK_CONFIG", home.filePath(u"missing.conf"_qs).toUtf8());
        text = errorOf([] { requireConfigFile(); });
        QVERIFY2(
            text.contains(home.filePath(u"missing.conf"_qs)) && text.contains(u"DIRDESK_CONFIG"_qs), qPrintable(text));
        qunsetenv("DIRDESK_CONFIG");
    }

    void aliasErrors_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("no section") << QByteArray("[other]\ndriver=sqlite\n") << u"[firms1]"_qs;
        QTest::newRow("unknown driver") << QByteArray("[firms1]\ndriver=oracle\n") << u"oracle"_qs;
        QTest::newRow("no data directory") << QByteArray("[firms1]\ndriver=sqlite\n") << u"path="_qs;
        QTest::newRow("no database name") << QByteArray("[firms1]\ndriver=postgres\nhost=h\n") << u"dbname="_qs;
    }

    void aliasErrors()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, mentions);
        const QString text = errorOf([&] { aliasFromIni(IniFile::parse(ini), u"firms1"_qs, u"/etc/dd.conf"_qs); });
        QVERIFY2(text.contains(mentions) && text.contains(u"/etc/dd.conf"_qs), qPrintable(text));
    }

    // libpq's connect_timeout of options= is the desk's bound on a server that does not answer; never unbounded.
    void connectTimeout_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("seconds");
        QTest::newRow("not given") << QString() << 5;
        QTest::newRow("given") << u"target_session_attrs=prefer-standby connect_timeout=3"_qs << 3;
        QTest::newRow("quoted, spaced") << u"connect_timeout = '7' sslmode=require"_qs << 7;
        QTest::newRow("below libpq's least") << u"connect_timeout=1"_qs << 2;
        QTest::newRow("zero, which libpq takes as for ever") << u"connect_timeout=0"_qs << 2;
        QTest::newRow("another option's tail") << u"xconnect_timeout=9"_qs << 5;
    }

    void connectTimeout()
    {
        QFETCH(QString, options);
        QFETCH(int, seconds);
        const QByteArray ini = "[firms1]\ndriver=postgres\ndbname=d\noptions=" + options.toUtf8() + "\n";
        const AliasSettings alias = aliasFromIni(IniFile::parse(ini), u"firms1"_qs, u"/etc/dd.conf"_qs);
        QCOMPARE(alias.connectTimeoutSeconds, seconds);
    }

    void iniValuesAsWritten()
    {
        const IniFile ini = IniFile::parse("; comment\n# another\n[FIRMS1]\r\n DRIVER = postgres \nhost=a,b\n"
                                           "options=sslmode=prefer options='-c x=y'\n[update]\nport=2121\n");
        QCOMPARE(ini.value(u"firms1"_qs, u"driver"_qs), u"postgres"_qs);
        QCOMPARE(ini.value(u"firms1"_qs, u"host"_qs), u"a,b"_qs);
        QCOMPARE(ini.value(u"firms1"_qs, u"options"_qs), u"sslmode=prefer options='-c x=y'"_qs);
        QCOMPARE(ini.value(u"update"_qs, u"port"_qs), u"2121"_qs);
        QCOMPARE(ini.value(u"update"_qs, u"host"_qs, u"none"_qs), u"none"_qs);
    }

    void brokenDataDirectory_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("directory missing") << u"no-dir"_qs << u"Каталог данных"_qs;
        QTest::newRow("table file missing") << u"no-file"_qs << u"chast_am.DB не найден"_qs;
        QTest::newRow("table file is a directory") << u"file-is-dir"_qs << u"не является обычным файлом"_qs;
        QTest::newRow("table file empty") << u"empty"_qs << u"нет таблицы chast_am"_qs;
        QTest::newRow("table file random bytes") << u"garbage"_qs << u"chast_am.DB"_qs;
        QTest::newRow("field missing") << u"no-field"_qs << u"нет полей: phone"_qs;
    }

    void brokenDataDirectory()
    {
        QFETCH(QString, damage);
        QFETCH(QString, mentions);
        QTemporaryDir dir;
        const QString data = dir.filePath(u"data"_qs);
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
            sqlite.start(u"sqlite3"_qs,
                {persons, u"CREATE TABLE chast_am(hidden, name, street, house, body, flat, settlement)"_qs});
            QVERIFY(sqlite.waitForFinished() && sqlite.exitCode() == 0);
        }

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
        QCOMPARE(query.fieldValue(u"name"_qs).toString(), u"Иванов"_qs);
    }
};

QTEST_GUILESS_MAIN(DirectoryOpenTest)
#include "tst_directory_open.moc"
