// The order in which the desk tries an alias's servers after one of them failed: the failed one last, the others
// as written, so that a standby written before the primary is always tried before it.

#include "data/HostList.h"

#include <QTest>

using namespace dirdesk;

class HostListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failedLast_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("failedHost");
        QTest::addColumn<QString>("failedPort");
        QTest::addColumn<QString>("hosts"); // the order of the retry
        QTest::addColumn<QString>("ports");

        QTest::newRow("first standby failed")
            << u"s1,s2,p"_qs << u"5433,5434,5432"_qs << u"s1"_qs << u"5433"_qs << u"s2,p,s1"_qs << u"5434,5432,5433"_qs;
        // A rotation would start at the primary here, while the first standby may answer.
        QTest::newRow("second standby failed: the first still before the primary")
            << u"s1,s2,p"_qs << u"5433,5434,5432"_qs << u"s2"_qs << u"5434"_qs << u"s1,p,s2"_qs << u"5433,5432,5434"_qs;
        QTest::newRow("one host on several ports")
            << u"127.0.0.1,127.0.0.1,127.0.0.1"_qs << u"1,2,3"_qs << u"127.0.0.1"_qs << u"2"_qs
            << u"127.0.0.1,127.0.0.1,127.0.0.1"_qs << u"1,3,2"_qs;
        QTest::newRow("one port for all hosts")
            << u"a, b"_qs << u"5432"_qs << u"a"_qs << u"5432"_qs << u"b,a"_qs << u"5432,5432"_qs;
        QTest::newRow("no port: libpq's default reported")
            << u"a,b"_qs << QString() << u"a"_qs << u"5432"_qs << u"b,a"_qs << QString();
        QTest::newRow("a single host stays")
            << u"db"_qs << u"5432"_qs << u"db"_qs << u"5432"_qs << u"db"_qs << u"5432"_qs;
        QTest::newRow("a server not in the list")
            << u"a,b"_qs << u"1,2"_qs << u"c"_qs << u"1"_qs << u"a,b"_qs << u"1,2"_qs;
        QTest::newRow("the right host on another port")
            << u"a,b"_qs << u"1,2"_qs << u"a"_qs << u"2"_qs << u"a,b"_qs << u"1,2"_qs;
        QTest::newRow("ports that do not match the hosts are left to libpq")
            << u"a,b,c"_qs << u"1,2"_qs << u"a"_qs << u"1"_qs << u"a,b,c"_qs << u"1,2"_qs;
    }

    void failedLast()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, failedHost);
        QFETCH(QString, failedPort);
        QFETCH(QString, hosts);
        QFETCH(QString, ports);
        const HostList order = HostList::parse(host, port).withFailedLast(failedHost, failedPort);
        QCOMPARE(order.hostText(), hosts);
        QCOMPARE(order.portText(), ports);
    }
};

QTEST_GUILESS_MAIN(HostListTest)
#include "tst_host_list.moc"
