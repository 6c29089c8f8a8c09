// The rules of the detail panel and the notice, without a window: the worked examples of the phone display,
// the verdict, the zero blanking and the notice's ticks.

#include "present/DetailRules.h"
#include "present/NoticeRule.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace dirdesk;

// These rules are plain functions of their arguments, so each can be pinned down here without a
// query or a panel. The detail refresh tests rely on the same results.
class DetailRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void phoneDisplay_data()
    {
        QTest::addColumn<QString>("phone");
        // Counted from 1: in 342000 the digits 42 stand at position 2.
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("shown");
        // The worked examples, both test positions.
        QTest::newRow("1421234567 @2") << u"1421234567"_s << 2 << u"34567"_s;
        // The same number tested one place earlier begins with 14, does not match and is shown
        // whole.
        QTest::newRow("1421234567 @1") << u"1421234567"_s << 1 << u"1421234567"_s;
        QTest::newRow("4212345678 @2") << u"4212345678"_s << 2 << u"4212345678"_s;
        QTest::newRow("4212345678 @1") << u"4212345678"_s << 1 << u"45678"_s;
        // 42 is found at position 2 and five characters are dropped, which leaves the final 0.
        QTest::newRow("342000 @2") << u"342000"_s << 2 << u"0"_s;
        QTest::newRow("342000 @1") << u"342000"_s << 1 << u"342000"_s;
        QTest::newRow("425 @2") << u"425"_s << 2 << u"425"_s;
        // Matches, but has fewer than five characters to drop, so the result is empty rather than
        // an error.
        QTest::newRow("425 @1") << u"425"_s << 1 << QString();
        QTest::newRow("123456 @2") << u"123456"_s << 2 << u"123456"_s;
        QTest::newRow("123456 @1") << u"123456"_s << 1 << u"123456"_s;
        // Edges: six characters show only the last; five or fewer show nothing; one character cannot match.
        QTest::newRow("421234 @1") << u"421234"_s << 1 << u"4"_s;
        QTest::newRow("42123 @1") << u"42123"_s << 1 << QString();
        QTest::newRow("4 @1") << u"4"_s << 1 << u"4"_s;
        QTest::newRow("4 @2") << u"4"_s << 2 << u"4"_s;
        QTest::newRow("empty") << QString() << 2 << QString();
    }

    void phoneDisplay()
    {
        QFETCH(QString, phone);
        QFETCH(int, position);
        QFETCH(QString, shown);
        // The qualifier is needed because the test method of the same name hides the free function
        // inside this class.
        QCOMPARE(dirdesk::phoneDisplay(phone, position), shown);
        // The box text for a phone that is present must agree with the plain rule; absent ones are
        // covered below.
        QCOMPARE(phoneBoxText(phone, position), shown);
    }

    void absentPhoneShowsEmpty()
    {
        QCOMPARE(phoneBoxText(QVariant(), 1), QString());
        QCOMPARE(phoneBoxText(QVariant(), 2), QString());
    }

    void verdict_data()
    {
        // A variant, so that an absent value and an empty text can be told apart on input. Both
        // must give the same verdict.
        QTest::addColumn<QVariant>("hidden");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("warning");
        QTest::newRow("marker") << QVariant(u"!"_s) << u"Не давать"_s << true;
        QTest::newRow("absent") << QVariant() << u"Давать"_s << false;
        QTest::newRow("empty text") << QVariant(QString(u""_s)) << u"Давать"_s << false;
        // The marker has to be the whole value; a search for "!" inside the text would flag this
        // row and the next.
        QTest::newRow("two marks") << QVariant(u"!!"_s) << u"Давать"_s << false;
        QTest::newRow("blank before") << QVariant(u" !"_s) << u"Давать"_s << false;
    }

    void verdict()
    {
        QFETCH(QVariant, hidden);
        QFETCH(QString, text);
        QFETCH(bool, warning);
        const Verdict v = verdictFor(hidden);
        QCOMPARE(v.text, text);
        QCOMPARE(v.colour == PanelColour::Warning, warning);
    }

    void warningColour()
    {
        QCOMPARE(kWarningColour.red, 255);
        QCOMPARE(kWarningColour.green, 106);
        QCOMPARE(kWarningColour.blue, 106);
    }

    void zero_data()
    {
        QTest::addColumn<QString>("displayed");
        QTest::addColumn<bool>("blanked");
        QTest::newRow("0") << u"0"_s << true;
        // The displayed text is compared, not its number: 00 and a blank before 0 are both
        // numerically zero and both stay.
        QTest::newRow("00") << u"00"_s << false;
        QTest::newRow("10") << u"10"_s << false;
        QTest::newRow(" 0") << u" 0"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void zero()
    {
        QFETCH(QString, displayed);
        QFETCH(bool, blanked);
        QCOMPARE(blanksZero(displayed), blanked);
    }

    void noticeShown()
    {
        // Uses the same exact match on "0" as the blanking, so an empty count does not bring up
        // the notice.
        QVERIFY(noticeShownFor(u"0"_s));
        QVERIFY(!noticeShownFor(u"00"_s));
        QVERIFY(!noticeShownFor(u"10"_s));
        QVERIFY(!noticeShownFor(QString()));
    }

    void noticeHiddenOnEleventhTick()
    {
        // The caller owns the counter and noticeTick() changes it in place. A true result means
        // the notice is to be hidden.
        qint32 ticks = 0;
        for (int i = 1; i <= 10; ++i) {
            // Ticks 1 to 10 only count up; the message gives the tick that failed.
            QVERIFY2(!noticeTick(ticks, true), qPrintable(QString::number(i)));
            QCOMPARE(ticks, i);
        }
        // The eleventh tick hides the notice and sets the counter back, so the next one starts
        // from 0.
        QVERIFY(noticeTick(ticks, true));
        QCOMPARE(ticks, 0);
    }

    void hiddenNoticeKeepsCounting()
    {
        qint32 ticks = 0;
        // While hidden, the count runs past the limit and is not reset.
        for (int i = 0; i < 100; ++i)
            QVERIFY(!noticeTick(ticks, false));
        QCOMPARE(ticks, 100);
        // A notice shown now, without a reset, goes on the next tick.
        QVERIFY(noticeTick(ticks, true));
        QCOMPARE(ticks, 0);
    }
};

QTEST_GUILESS_MAIN(DetailRulesTest)
#include "tst_detail_rules.moc"
