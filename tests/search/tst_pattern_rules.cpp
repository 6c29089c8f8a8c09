// The dot rules of the free-text fields in both variants.

#include "search/ConditionBuilder.h"
#include "search/PatternRules.h"

#include <QTest>

using namespace dirdesk;

class PatternRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void patterns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("singleDot");
        QTest::addColumn<QString>("repeatedDot");

        // The worked examples of the name field (no fixed head).
        QTest::newRow("prefix") << u"иван"_qs << u"иван%"_qs << u"иван%"_qs;
        QTest::newRow("leading dot") << u".иван"_qs << u"%иван%"_qs << u"%иван%"_qs;
        QTest::newRow("trailing dot") << u"иван."_qs << u"иван%"_qs << u"иван%"_qs;
        QTest::newRow("both dots") << u".иван."_qs << u"%иван%"_qs << u"%иван%"_qs;
        QTest::newRow("two leading dots") << u"..иван"_qs << u"%%иван%"_qs << u"%иван%"_qs;
        QTest::newRow("two trailing dots") << u"иван.."_qs << u"иван%%"_qs << u"иван%"_qs;
        QTest::newRow("inner dot") << u"ив.петр"_qs << u"ив%петр%"_qs << u"ив%петр%"_qs;
        QTest::newRow("inner and outer dots") << u".ив.петр."_qs << u"%ив%петр%"_qs << u"%ив%петр%"_qs;
        QTest::newRow("underscore kept") << u"а_б"_qs << u"а_б%"_qs << u"а_б%"_qs;
        QTest::newRow("company") << u"ооо.ромашка"_qs << u"ооо%ромашка%"_qs << u"ооо%ромашка%"_qs;
        QTest::newRow("percent kept") << u"50%"_qs << u"50%%"_qs << u"50%%"_qs;
        QTest::newRow("one letter") << u"а"_qs << u"а%"_qs << u"а%"_qs;
        QTest::newRow("dot letter") << u".а"_qs << u"%а%"_qs << u"%а%"_qs;
        QTest::newRow("letter dot") << u"а."_qs << u"а%"_qs << u"а%"_qs;
        QTest::newRow("percent alone") << u"%"_qs << u"%%"_qs << u"%%"_qs;
        QTest::newRow("quotes and blanks") << u"д'Арк \"x\": "_qs << u"д'Арк \"x\": %"_qs << u"д'Арк \"x\": %"_qs;
        QTest::newRow("dots inside runs") << u"a..b"_qs << u"a%%b%"_qs << u"a%%b%"_qs;
        QTest::newRow("three leading") << u"...а"_qs << u"%%%а%"_qs << u"%а%"_qs;
    }

    void patterns()
    {
        QFETCH(QString, text);
        QFETCH(QString, singleDot);
        QFETCH(QString, repeatedDot);
        QCOMPARE(likePattern(text, PatternVariant::SingleDot, false), std::optional<QString>(singleDot));
        QCOMPARE(likePattern(text, PatternVariant::RepeatedDot, false), std::optional<QString>(repeatedDot));
        // The street and department fields put one more wildcard in front.
        QCOMPARE(likePattern(text, PatternVariant::SingleDot, true), std::optional<QString>(u'%' + singleDot));
        QCOMPARE(likePattern(text, PatternVariant::RepeatedDot, true), std::optional<QString>(u'%' + repeatedDot));
    }

    void streetExamples()
    {
        QCOMPARE(likePattern(u"ленина"_qs, PatternVariant::SingleDot, true), std::optional<QString>(u"%ленина%"_qs));
        QCOMPARE(likePattern(u".ленина"_qs, PatternVariant::SingleDot, true), std::optional<QString>(u"%%ленина%"_qs));
    }

    void onlyDotsAskForNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << u"."_qs;
        QTest::newRow("two") << u".."_qs;
        QTest::newRow("five") << u"....."_qs;
    }

    void onlyDotsAskForNothing()
    {
        QFETCH(QString, text);
        for (PatternVariant variant : {PatternVariant::SingleDot, PatternVariant::RepeatedDot}) {
            QCOMPARE(likePattern(text, variant, false), std::nullopt);
            QCOMPARE(likePattern(text, variant, true), std::nullopt);
            ConditionBuilder builder(variant);
            std::vector<Condition> conditions;
            builder.addLike(conditions, u"name"_qs, text, false);
            QVERIFY(conditions.empty());
            QVERIFY(!builder.HasCondition);
            QVERIFY(!builder.NeedWhere);
        }
    }

    void buildLikeConditionKeepsTheFlags()
    {
        ConditionBuilder builder(PatternVariant::SingleDot);
        const std::optional<Condition> c = builder.BuildLikeCondition(u"Ив"_qs, u"name"_qs, true, false);
        QVERIFY(c);
        QCOMPARE(c->column, u"name"_qs);
        QCOMPARE(c->comparison, Comparison::LowerLike);
        QCOMPARE(c->value, u"Ив%"_qs); // the program never changes the case itself
        QVERIFY(c->joinedWithAnd);
        QVERIFY(!builder.HasCondition);
        builder.MarkCondition();
        QVERIFY(builder.HasCondition && builder.NeedWhere);
        builder.ResetConditions();
        QVERIFY(!builder.HasCondition && !builder.NeedWhere);
    }
};

QTEST_GUILESS_MAIN(PatternRulesTest)
#include "tst_pattern_rules.moc"
