// The dot rules of the free-text fields in both variants.

#include "search/ConditionBuilder.h"
#include "search/PatternRules.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace dirdesk;

// The table rows pin down likePattern in both variants; the later slots check that
// ConditionBuilder turns its result into a condition and leaves its flags alone when there is
// none. Qt Test runs a slot once for each row of the function with the same name plus _data.
class PatternRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void patterns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("singleDot");
        QTest::addColumn<QString>("repeatedDot");

        // The worked examples of the name field (no fixed head).
        QTest::newRow("prefix") << u"иван"_s << u"иван%"_s << u"иван%"_s;
        QTest::newRow("leading dot") << u".иван"_s << u"%иван%"_s << u"%иван%"_s;
        QTest::newRow("trailing dot") << u"иван."_s << u"иван%"_s << u"иван%"_s;
        QTest::newRow("both dots") << u".иван."_s << u"%иван%"_s << u"%иван%"_s;
        // SingleDot turns each leading dot into a wildcard of its own, giving "%%иван%", while
        // RepeatedDot takes the whole outer run as one, giving "%иван%".
        QTest::newRow("two leading dots") << u"..иван"_s << u"%%иван%"_s << u"%иван%"_s;
        // The closing wildcard comes even without a dot, and a lone trailing dot adds none to it:
        // "иван" and "иван." both end in one "%". With two dots SingleDot yields two and
        // RepeatedDot still one.
        QTest::newRow("two trailing dots") << u"иван.."_s << u"иван%%"_s << u"иван%"_s;
        QTest::newRow("inner dot") << u"ив.петр"_s << u"ив%петр%"_s << u"ив%петр%"_s;
        QTest::newRow("inner and outer dots") << u".ив.петр."_s << u"%ив%петр%"_s << u"%ив%петр%"_s;
        QTest::newRow("underscore kept") << u"а_б"_s << u"а_б%"_s << u"а_б%"_s;
        QTest::newRow("company") << u"ооо.ромашка"_s << u"ооо%ромашка%"_s << u"ооо%ромашка%"_s;
        // A typed percent sign is neither escaped nor taken for the closing wildcard, so "50%"
        // becomes "50%%".
        QTest::newRow("percent kept") << u"50%"_s << u"50%%"_s << u"50%%"_s;
        QTest::newRow("one letter") << u"а"_s << u"а%"_s << u"а%"_s;
        QTest::newRow("dot letter") << u".а"_s << u"%а%"_s << u"%а%"_s;
        QTest::newRow("letter dot") << u"а."_s << u"а%"_s << u"а%"_s;
        QTest::newRow("percent alone") << u"%"_s << u"%%"_s << u"%%"_s;
        QTest::newRow("quotes and blanks") << u"д'Арк \"x\": "_s << u"д'Арк \"x\": %"_s << u"д'Арк \"x\": %"_s;
        // RepeatedDot folds only the runs at the ends; between letters both variants give one
        // wildcard for each dot.
        QTest::newRow("dots inside runs") << u"a..b"_s << u"a%%b%"_s << u"a%%b%"_s;
        QTest::newRow("three leading") << u"...а"_s << u"%%%а%"_s << u"%а%"_s;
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
        // The fixed head is not merged with a folded run, so "..иван" becomes "%%иван%" here even
        // with RepeatedDot.
        QCOMPARE(likePattern(text, PatternVariant::RepeatedDot, true), std::optional<QString>(u'%' + repeatedDot));
    }

    void streetExamples()
    {
        QCOMPARE(likePattern(u"ленина"_s, PatternVariant::SingleDot, true), std::optional<QString>(u"%ленина%"_s));
        QCOMPARE(likePattern(u".ленина"_s, PatternVariant::SingleDot, true), std::optional<QString>(u"%%ленина%"_s));
    }

    void onlyDotsAskForNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << u"."_s;
        QTest::newRow("two") << u".."_s;
        QTest::newRow("five") << u"....."_s;
    }

    void onlyDotsAskForNothing()
    {
        QFETCH(QString, text);
        for (PatternVariant variant : {PatternVariant::SingleDot, PatternVariant::RepeatedDot}) {
            // Nothing at all is expected, not a bare "%": a LIKE with that would still drop the
            // rows whose column is null.
            QCOMPARE(likePattern(text, variant, false), std::nullopt);
            QCOMPARE(likePattern(text, variant, true), std::nullopt);
            ConditionBuilder builder(variant);
            std::vector<Condition> conditions;
            builder.addLike(conditions, u"name"_s, text, false);
            QVERIFY(conditions.empty());
            QVERIFY(!builder.HasCondition);
            QVERIFY(!builder.NeedWhere);
        }
    }

    void buildLikeConditionKeepsTheFlags()
    {
        ConditionBuilder builder(PatternVariant::SingleDot);
        const std::optional<Condition> c = builder.BuildLikeCondition(u"Ив"_s, u"name"_s, true, false);
        // QVERIFY leaves the slot on failure, so the dereferences below are reached only with a
        // value.
        QVERIFY(c);
        QCOMPARE(c->column, u"name"_s);
        QCOMPARE(c->comparison, Comparison::LowerLike);
        QCOMPARE(c->value, u"Ив%"_s); // the program never changes the case itself
        QVERIFY(c->joinedWithAnd);
        // Building alone leaves both flags down; the caller raises them with MarkCondition and
        // drops them with ResetConditions. The condition is marked as joined with AND all the
        // same, so that mark does not come from the flags.
        QVERIFY(!builder.HasCondition);
        builder.MarkCondition();
        QVERIFY(builder.HasCondition && builder.NeedWhere);
        builder.ResetConditions();
        QVERIFY(!builder.HasCondition && !builder.NeedWhere);
    }
};

QTEST_GUILESS_MAIN(PatternRulesTest)
#include "tst_pattern_rules.moc"
