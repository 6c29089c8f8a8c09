// The order in which the desk tries an alias's servers after one of them failed: the failed one last, the others
// as written, so that a standby written before the primary is always tried before it.

#include "data/HostList.h"

#include <QTest>

using namespace Qt::StringLiterals;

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
            << u"s1,s2,p"_s << u"5433,5434,5432"_s << u"s1"_s << u"5433"_s << u"s2,p,s1"_s << u"5434,5432,5433"_s;
        // A rotation would start at the primary here, while the first standby may answer.
        QTest::newRow("second standby failed: the first still before the primary")
            << u"s1,s2,p"_s << u"5433,5434,5432"_s << u"s2"_s << u"5434"_s << u"s1,p,s2"_s << u"5433,5432,5434"_s;
        QTest::newRow("one host on several ports") << u"127.0.0.1,127.0.0.1,127.0.0.1"_s << u"1,2,3"_s << u"127.0.0.1"_s
                                                   << u"2"_s << u"127.0.0.1,127.0.0.1,127.0.0.1"_s << u"1,3,2"_s;
        QTest::newRow("one port for all hosts")
            << u"a, b"_s << u"5432"_s << u"a"_s << u"5432"_s << u"b,a"_s << u"5432,5432"_s;
        QTest::newRow("no port: libpq's default reported")
            << u"a,b"_s << QString() << u"a"_s << u"5432"_s << u"b,a"_s << QString();
        QTest::newRow("a single host stays") << u"db"_s << u"5432"_s << u"db"_s << u"5432"_s << u"db"_s << u"5432"_s;
        QTest::newRow("a server not in the list") << u"a,b"_s << u"1,2"_s << u"c"_s << u"1"_s << u"a,b"_s << u"1,2"_s;
        QTest::newRow("the right host on another port")
            << u"a,b"_s << u"1,2"_s << u"a"_s << u"2"_s << u"a,b"_s << u"1,2"_s;
        QTest::newRow("ports that do not match the hosts are left to libpq")
            << u"a,b,c"_s << u"1,2"_s << u"a"_s << u"1"_s << u"a,b,c"_s << u"1,2"_s;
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
