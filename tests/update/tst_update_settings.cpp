// Where the check finds its server and data directory: section [update] of the desk's INI file.

#include "data/Error.h"
#include "data/update/UpdateSettings.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace dirdesk;

class UpdateSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void settings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("dataDir"); // relative to the INI file's directory unless absolute
        QTest::addColumn<QString>("error"); // a part of the error text; empty: none

        QTest::newRow("everything given")
            << QByteArray("[update]\nhost=ftp.example.net\nport=2121\ndatadir=/srv/tables\n") << u"ftp.example.net"_s
            << 2121 << u"/srv/tables"_s << QString();
        QTest::newRow("defaults from the alias")
            << QByteArray("[firms1]\ndriver=sqlite\npath=tables\n\n[update]\nhost=10.0.0.5\n") << u"10.0.0.5"_s << 21
            << u"tables"_s << QString();
        QTest::newRow("relative data directory")
            << QByteArray("[update]\nhost=h\ndatadir=local/../data/\n") << u"h"_s << 21 << u"data"_s << QString();
        QTest::newRow("data directory beats the alias")
            << QByteArray("[firms1]\ndriver=sqlite\npath=tables\n[update]\nhost=h\ndatadir=/srv/x\n") << u"h"_s << 21
            << u"/srv/x"_s << QString();

        QTest::newRow("no host") << QByteArray("[update]\nport=21\ndatadir=/srv\n") << QString() << 0 << QString()
                                 << u"в разделе [update] не указан сервер обновлений (host=)"_s;
        QTest::newRow("no section") << QByteArray("[firms1]\ndriver=sqlite\npath=tables\n") << QString() << 0
                                    << QString() << u"в разделе [update] не указан сервер обновлений (host=)"_s;
        QTest::newRow("port 0") << QByteArray("[update]\nhost=h\nport=0\ndatadir=/srv\n") << QString() << 0 << QString()
                                << u"недопустимый порт «0»"_s;
        QTest::newRow("port too big") << QByteArray("[update]\nhost=h\nport=70000\ndatadir=/srv\n") << QString() << 0
                                      << QString() << u"недопустимый порт"_s;
        QTest::newRow("port not a number") << QByteArray("[update]\nhost=h\nport=ftp\ndatadir=/srv\n") << QString() << 0
                                           << QString() << u"недопустимый порт"_s;
        QTest::newRow("alias on PostgreSQL, no datadir")
            << QByteArray("[firms1]\ndriver=postgres\ndbname=d\n[update]\nhost=h\n") << QString() << 0 << QString()
            << u"(datadir=)"_s;
        QTest::newRow("no alias, no datadir")
            << QByteArray("[update]\nhost=h\n") << QString() << 0 << QString() << u"firms1"_s;
    }

    void settings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, dataDir);
        QFETCH(QString, error);

        const QTemporaryDir dir;
        const QString configFile = dir.filePath(QStringLiteral("dirdesk.conf"));
        try {
            const UpdateSettings settings = updateSettingsFromIni(IniFile::parse(ini), configFile);
            QVERIFY2(error.isEmpty(), "no error");
            QCOMPARE(settings.host, host);
            QCOMPARE(settings.port, port);
            QCOMPARE(settings.dataDir, dataDir.startsWith(u'/') ? dataDir : dir.filePath(dataDir));
        } catch (const Error& e) {
            QVERIFY2(!error.isEmpty() && e.text().contains(error), qPrintable(e.text()));
            QVERIFY2(e.text().contains(configFile), qPrintable(e.text()));
        }
    }
};

QTEST_GUILESS_MAIN(UpdateSettingsTest)
#include "tst_update_settings.moc"
