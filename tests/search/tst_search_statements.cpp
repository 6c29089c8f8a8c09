// What the two searches build from the window's fields: conditions in their fixed order, AND in front of all
// but the first, the where clause exactly when a condition was built, and statement text free of operator text.

#include "data/SqlRenderer.h"
#include "search/DirectorySearch.h"

#include <QTest>

#include <variant>

using namespace Qt::StringLiterals;

using namespace dirdesk;

namespace {

// A search of either window, with the fields it takes.
using WindowFields = std::variant<PersonsSearchFields, EnterpriseSearchFields>;

// Every field of a window, filled in; the conditions come in the window's fixed order all the same.
const PersonsSearchFields kEveryPersonsField {.phone = u"123456"_s,
    .body = u"А"_s,
    .house = u"12"_s,
    .flat = u"7"_s,
    .settlement = u"лес"_s,
    .street = u"ленина"_s,
    .name = u"иван"_s};
// The phone is left out because a phone sends the search down its own path, which ignores the
// other fields. The leading dot of the name takes the pattern rules along: ".завод" becomes
// "%завод%".
const EnterpriseSearchFields kEveryEnterpriseFieldButPhone {.body = u"б"_s,
    .house = u"1"_s,
    .flat = u"3"_s,
    .settlement = u"лес"_s,
    .street = u"мира"_s,
    .department = u"бухгалтерия"_s,
    .name = u".завод"_s};

// Flattens each condition to one string such as "AND street:%мира%", so a wrong order, join,
// column or value fails in a single list comparison. The kind of comparison is not part of the
// string.
QStringList describe(const SearchQuery& q)
{
    QStringList out;
    // The arg() with several arguments substitutes them in one pass, so a "%" inside a value is
    // not read as another place marker.
    for (const Condition& c : q.conditions)
        out << QStringLiteral("%1%2:%3").arg(c.joinedWithAnd ? u"AND "_s : QString(), c.column, c.value);
    return out;
}

SqlRenderer renderer(SqlDialect dialect)
{
    return SqlRenderer(
        dialect, TableAccess {u"main.chast_am"_s, u"rowid"_s}, TableAccess {u"firms.firsttable_am"_s, u"rowid"_s});
}

} // namespace

// The macro specialises a Qt template, so it has to stand outside the namespaces; addColumn and
// QFETCH need these types known to the metatype system.
Q_DECLARE_METATYPE(dirdesk::EditionId)
Q_DECLARE_METATYPE(WindowFields)

class SearchStatementsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What a window's fields become, with the window's own pattern rules in each edition: conditions in their
    // fixed order, AND in front of all but the first, the same conditions for the count, and the where clause
    // exactly when a condition was built.
    void conditions_data()
    {
        QTest::addColumn<EditionId>("edition");
        QTest::addColumn<WindowFields>("fields");
        QTest::addColumn<QStringList>("conditions");
        QTest::newRow("persons, every field")
            << EditionId::A << WindowFields(kEveryPersonsField)
            << QStringList {u"phone:123456"_s, u"AND body:А"_s, u"AND house:12"_s, u"AND flat:7"_s,
                   u"AND settlement:лес%"_s, u"AND street:%ленина%"_s, u"AND name:иван%"_s};
        // Empty fields leave no gap: the street comes first here and so carries no AND, although
        // five fields stand before it in the fixed order.
        QTest::newRow("persons, name and street")
            << EditionId::A << WindowFields(PersonsSearchFields {.street = u"мира"_s, .name = u"сидоров"_s})
            << QStringList {u"street:%мира%"_s, u"AND name:сидоров%"_s};
        QTest::newRow("persons, no field, A") << EditionId::A << WindowFields(PersonsSearchFields {}) << QStringList {};
        // Edition B's settlement shortcut stands for any settlement when the field is empty.
        QTest::newRow("persons, no field, B")
            << EditionId::B << WindowFields(PersonsSearchFields {}) << QStringList {u"settlement:%%"_s};
        // The department is searched in the comment column and, like the street, gets a wildcard
        // in front as well as behind.
        QTest::newRow("enterprise, every field but the phone")
            << EditionId::A << WindowFields(kEveryEnterpriseFieldButPhone)
            << QStringList {u"body:б"_s, u"AND house:1"_s, u"AND flat:3"_s, u"AND settlement:лес%"_s,
                   u"AND street:%мира%"_s, u"AND comment:%бухгалтерия%"_s, u"AND name:%завод%"_s};
    }

    void conditions()
    {
        QFETCH(EditionId, edition);
        QFETCH(WindowFields, fields);
        QFETCH(QStringList, conditions);
        const Edition& e = Edition::byId(edition);
        const bool persons = std::holds_alternative<PersonsSearchFields>(fields);
        ConditionBuilder state(persons ? e.personsPatterns : e.enterprisePatterns);
        SearchStatements s;
        if (persons) {
            s = buildPersonsSearch(std::get<PersonsSearchFields>(fields), e, state);
        } else {
            const EnterpriseSearch enterprise
                = buildEnterpriseSearch(std::get<EnterpriseSearchFields>(fields), e, state);
            // A filled phone would take the phone path, where there are no conditions to compare;
            // the enterprise row leaves it empty.
            QVERIFY(!enterprise.phonePath);
            s = enterprise.statements;
        }
        QCOMPARE(describe(s.rows.query), conditions);
        // The where clause and both flags must agree with the list, as a WHERE with no condition
        // behind it is not valid SQL.
        QCOMPARE(s.rows.query.hasWhere, !conditions.isEmpty());
        QCOMPARE(state.HasCondition, !conditions.isEmpty());
        QCOMPARE(state.NeedWhere, !conditions.isEmpty());
        QCOMPARE(s.count.kind, StatementKind::Count);
        // The count has to carry the same conditions, otherwise it would count other rows than the
        // search returns.
        QCOMPARE(s.count.query.conditions, s.rows.query.conditions);
    }

    // Persons come sorted by name and place, each row as it is.
    void personsOrder()
    {
        ConditionBuilder state(PatternVariant::SingleDot);
        const SearchStatements s = buildPersonsSearch(kEveryPersonsField, Edition::a(), state);
        QCOMPARE(s.rows.query.orderBy,
            (QStringList {u"name"_s, u"settlement"_s, u"street"_s, u"house"_s, u"body"_s, u"flat"_s}));
        QVERIFY(!s.rows.query.distinct);
    }

    void searchResetsThePreviousState()
    {
        ConditionBuilder state(PatternVariant::SingleDot);
        PersonsSearchFields f;
        f.name = u"а"_s;
        // Run only for its effect on the state; the check after it proves that the flag was really
        // up, so that finding it down later means something.
        buildPersonsSearch(f, Edition::a(), state);
        QVERIFY(state.HasCondition);
        // Only dots give no pattern, so the second search has no condition at all, and flags left
        // over from the first would wrongly call for a WHERE.
        f.name = u"..."_s;
        const SearchStatements s = buildPersonsSearch(f, Edition::a(), state);
        QVERIFY(!state.HasCondition && !state.NeedWhere);
        QVERIFY(!s.rows.query.hasWhere);
    }

    // An organisation's rows come once each, sorted last by the phone.
    void enterpriseRowsAreDistinctAndEndWithThePhone()
    {
        ConditionBuilder state(PatternVariant::SingleDot);
        const EnterpriseSearch s = buildEnterpriseSearch(kEveryEnterpriseFieldButPhone, Edition::a(), state);
        QVERIFY(s.statements.rows.query.distinct);
        QCOMPARE(s.statements.rows.query.orderBy.last(), u"phone"_s);
    }

    void enterprisePhonePathIgnoresTheOtherFields()
    {
        ConditionBuilder state(PatternVariant::SingleDot);
        EnterpriseSearchFields f;
        f.phone = u" 123456\t"_s;
        f.name = u"завод"_s;
        f.street = u"мира"_s;
        // Edition B turns an empty settlement into a condition on the normal path, so the empty
        // list below also shows that the shortcut is passed over here. The phone is trimmed: "
        // 123456\t" becomes "123456".
        const EnterpriseSearch s = buildEnterpriseSearch(f, Edition::b(), state);
        QVERIFY(s.phonePath);
        QCOMPARE(s.typedPhone, u"123456"_s);
        QCOMPARE(s.statements.rows.query.ownerOfPhone, std::optional<QString>(u"123456"_s));
        QVERIFY(s.statements.rows.query.conditions.empty());
        QVERIFY(!state.HasCondition && !state.NeedWhere);
    }

    void operatorTextNeverReachesTheStatementText_data()
    {
        // The dialect travels as an int, so SqlDialect needs no metatype declaration here; the
        // test casts it back.
        QTest::addColumn<int>("dialect");
        QTest::newRow("sqlite") << int(SqlDialect::Sqlite);
        QTest::newRow("postgres") << int(SqlDialect::Postgres);
    }

    void operatorTextNeverReachesTheStatementText()
    {
        QFETCH(int, dialect);
        const SqlRenderer r = renderer(SqlDialect(dialect));
        // Holds quotes, a statement end, a comment mark, a backslash and wildcards, so pasting it
        // in instead of binding it would bring DROP and a stray quote into the text.
        const QString hostile = u"x'); DROP TABLE chast_am;--\\\"%_"_s;
        ConditionBuilder state(PatternVariant::SingleDot);
        const PersonsSearchFields f {.phone = hostile,
            .body = hostile,
            .house = hostile,
            .flat = hostile,
            .settlement = hostile,
            .street = hostile,
            .name = hostile};
        const SearchStatements s = buildPersonsSearch(f, Edition::a(), state);
        for (const Statement& statement : {s.rows, s.count}) {
            const RenderedStatement out = r.render(statement);
            QVERIFY2(!out.text.contains(u"DROP"_s), qPrintable(out.text));
            // The renderer writes the quotes of its ESCAPE clause itself, so they are taken out
            // first. remove() changes the string it is called on, hence the copy.
            QVERIFY(!QString(out.text).remove(u"ESCAPE ''"_s).contains(u'\''));
            // Seven filled fields must give seven values and seven placeholders: none dropped,
            // none written into the text.
            QCOMPARE(out.values.size(), 7);
            QCOMPARE(out.text.count(u'?'), 7);
        }
        ConditionBuilder enterpriseState(PatternVariant::SingleDot);
        EnterpriseSearchFields e;
        e.phone = hostile;
        const EnterpriseSearch phone = buildEnterpriseSearch(e, Edition::a(), enterpriseState);
        const RenderedStatement out = r.render(phone.statements.rows);
        QCOMPARE(out.values, QVariantList {hostile});
        QVERIFY(!out.text.contains(u"DROP"_s));
    }

    void renderedShape()
    {
        ConditionBuilder state(PatternVariant::SingleDot);
        PersonsSearchFields f;
        f.street = u"мира"_s;
        f.name = u"ив"_s;
        const SearchStatements s = buildPersonsSearch(f, Edition::a(), state);
        // The query's six sort columns come first and the table's rowid is added last, so rows
        // equal in all six still have a fixed order.
        QCOMPARE(renderer(SqlDialect::Sqlite).render(s.rows).text,
            u"SELECT hidden, name, street, house, body, flat, phone, settlement FROM main.chast_am WHERE "
            "(lower(street) LIKE lower(?)) AND (lower(name) LIKE lower(?)) "
            "ORDER BY name, settlement, street, house, body, flat, rowid"_s);
        QCOMPARE(renderer(SqlDialect::Sqlite).render(s.count).text,
            u"SELECT count(a.phone) AS \"COUNT OF phone\" FROM main.chast_am a WHERE "
            "(lower(street) LIKE lower(?)) AND (lower(name) LIKE lower(?))"_s);
        const QString pg = renderer(SqlDialect::Postgres).render(s.rows).text;
        QVERIFY(pg.contains(u"LIKE lower(CAST(? AS text)) ESCAPE ''"_s));
        // By default PostgreSQL sorts nulls last and text by the database's collation, while
        // SQLite puts nulls first and compares bytes. These two clauses bring the engines to the
        // same order.
        QVERIFY(pg.contains(u"ORDER BY name COLLATE \"C\" NULLS FIRST"_s));
    }
};

QTEST_GUILESS_MAIN(SearchStatementsTest)
#include "tst_search_statements.moc"
