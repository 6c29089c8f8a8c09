// The planned searches over the search structures give exactly the rows, order and count of the plain
// statements: a differential test over a generated directory, with the plain statements as the reference.

#include "data/Directory.h"
#include "data/PhoneCursor.h"
#include "data/Planner.h"
#include "data/RowQuery.h"
#include "data/SqliteEngine.h"
#include "search/DirectorySearch.h"
#include "tests/support/TestSupport.h"
#include "tools/dirdesk-data/IndexCommand.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace dirdesk;
using namespace dirdesk::test;

namespace {

constexpr int kCrowdedPersons = 30000;

QVariant maybe(QRandomGenerator& rng, const QString& value, int nullPercent)
{
    return int(rng.bounded(100)) < nullPercent ? QVariant() : QVariant(value);
}

// Names crowd on a few surnames in several spellings, so that prefixes match thousands of rows.
DirectoryRows generate()
{
    QRandomGenerator rng(20261217);
    const QStringList surnames {u"Иванов"_qs, u"ИВАНОВ"_qs, u"иванов"_qs, u"Иванова"_qs, u"Петров"_qs, u"Ёлкин"_qs,
        u"Ян"_qs, u"Щукин"_qs, u"Зарецкий"_qs, u"Back\\slash"_qs, u"О'Нил"_qs, u"Иваненко"_qs};
    const QStringList given {u"Иван"_qs, u"Пётр"_qs, u"Анна"_qs, u"Яна"_qs, u"Ирина"_qs, u"Ян"_qs};
    const QStringList streets {
        u"ул. Ленина"_qs, u"пер. Ленина"_qs, u"ул. Мира"_qs, u"пр-т Мира"_qs, u"ул. 50% скидки"_qs, u"ул. Ёлочная"_qs};
    const QStringList settlements {
        u"Комсомольск"_qs, u"Амурск"_qs, u"Амгунь"_qs, u"Осиновая Речка"_qs, u"с. Комсомольское"_qs, u"Лесной"_qs};
    const QStringList bodies {u"0"_qs, u"0"_qs, u"0"_qs, u"1"_qs, u"а"_qs, u"А"_qs};
    DirectoryRows rows;
    for (int i = 0; i < 6000; ++i) {
        const QString name = surnames[rng.bounded(int(surnames.size()))] + u' ' + given[rng.bounded(int(given.size()))];
        // A rare street and a rare house, few enough to be looked up through their indexes.
        const QString street = rng.bounded(100) == 0 ? u"ул. Тихая"_qs : streets[rng.bounded(int(streets.size()))];
        const QString house = rng.bounded(100) == 0 ? u"99"_qs : QString::number(rng.bounded(1, 15));
        rows.persons.push_back(Row {maybe(rng, u"!"_qs, 95), maybe(rng, name, 1), maybe(rng, street, 1),
            maybe(rng, house, 1), maybe(rng, bodies[rng.bounded(int(bodies.size()))], 2),
            maybe(rng, QString::number(rng.bounded(0, 20)), 1),
            maybe(rng, QString::number(rng.bounded(100000, 100400)), 2),
            maybe(rng, settlements[rng.bounded(int(settlements.size()))], 2)});
    }
    const QStringList firms {u"ООО «Ромашка»"_qs, u"Завод «Прогресс»"_qs, u"Школа №1"_qs, u"Аптека"_qs, u"ЯН и К"_qs};
    const QStringList departments {u"приёмная"_qs, u"бухгалтерия"_qs, u"Бухгалтерия"_qs, u"склад"_qs};
    for (int i = 0; i < 1500; ++i) {
        const int firm = int(rng.bounded(int(firms.size())));
        rows.enterprises.push_back(
            Row {maybe(rng, u"!"_qs, 90), QVariant(firms[firm]), QVariant(streets[firm % streets.size()]),
                QVariant(QString::number(firm + 1)), QVariant(u"0"_qs), QVariant(QString::number(rng.bounded(0, 4))),
                maybe(rng, QString::number(200000 + firm * 10 + int(rng.bounded(3))), 5),
                maybe(rng, settlements[firm % settlements.size()], 3),
                maybe(rng, departments[rng.bounded(int(departments.size()))], 5)});
    }
    return rows;
}

// Tens of thousands of rows crowded on a few surnames written in several letter cases, with ё and е, with a
// Latin look-alike letter, and alone or with given names: short prefixes then match thousands of rows in several
// result-order ranges, and the other fields are spread so that each of them alone matches many rows too.
DirectoryRows generateCrowded(int persons)
{
    QRandomGenerator rng(20261218);
    const QStringList surnames {u"Сидоров"_qs, u"СИДОРОВ"_qs, u"сидоров"_qs, u"Сидорова"_qs,
        u"Cидоров"_qs /* Latin C */, u"Семёнов"_qs, u"Семенов"_qs, u"СЕМЁНОВ"_qs, u"семенова"_qs, u"Зайцев"_qs,
        u"ЗАХАРОВ"_qs, u"Захаров"_qs, u"Яковлев"_qs, u"ЯКОВЛЕВ"_qs, u"Петров"_qs, u"ПЕТРОВ"_qs, u"Пестов"_qs,
        u"Ёлкин"_qs, u"Елкин"_qs, u"Ивaнов"_qs /* Latin a */, u"Иванов"_qs, u"ИВАНОВ"_qs};
    const QStringList given {u"Алексей Сергеевич"_qs, u"Фёдор Сергеевич"_qs, u"Анна Ивановна"_qs, u"Яна"_qs, u"Ёжик"_qs,
        u"елена"_qs, u"Olga"_qs};
    const QStringList streets {u"ул. Ленина"_qs, u"пер. Ленина"_qs, u"ул. Мира"_qs, u"пр-т Мира"_qs, u"ул. Ёлочная"_qs,
        u"ул. Елочная"_qs, u"Lenina"_qs};
    const QStringList settlements {u"Комсомольск"_qs, u"КОМСОМОЛЬСК"_qs, u"Амурск"_qs, u"Амгунь"_qs,
        u"Осиновая Речка"_qs, u"Лесной"_qs, u"Сёлы"_qs, u"Селы"_qs};
    const QStringList bodies {u"0"_qs, u"0"_qs, u"0"_qs, u"1"_qs, u"а"_qs, u"А"_qs};
    // Houses 1 and 12 are common, the others rare: an engine that judges a house by its average count takes it
    // for selective where it is not.
    const auto house = [](QRandomGenerator& r) {
        const int share = int(r.bounded(100));
        return share < 20 ? u"1"_qs : share < 30 ? u"12"_qs : QString::number(r.bounded(2, 300));
    };
    DirectoryRows rows;
    for (int i = 0; i < persons; ++i) {
        const QString surname = surnames[rng.bounded(int(surnames.size()))];
        const QString name = rng.bounded(8) == 0 ? surname : surname + u' ' + given[rng.bounded(int(given.size()))];
        rows.persons.push_back(Row {maybe(rng, u"!"_qs, 95), maybe(rng, name, 1),
            maybe(rng, streets[rng.bounded(int(streets.size()))], 1), maybe(rng, house(rng), 1),
            maybe(rng, bodies[rng.bounded(int(bodies.size()))], 2), maybe(rng, QString::number(rng.bounded(0, 40)), 1),
            maybe(rng, QString::number(rng.bounded(100000, 400000)), 2),
            maybe(rng, settlements[rng.bounded(int(settlements.size()))], 2)});
    }
    // A given name that few of a crowded surname's rows have: the rest of a prefix's pattern then leaves a handful
    // of the prefix's thousands of rows.
    for (int i = 0; i < 12; ++i) {
        const QString name = i % 2 ? u"Семёнов Аристарх Ильич"_qs : u"СЕМЕНОВ АРИСТАРХ"_qs;
        rows.persons.push_back(Row {QVariant(), QVariant(name), QVariant(streets[i % streets.size()]),
            QVariant(QString::number(i + 1)), QVariant(u"0"_qs), QVariant(QString::number(i % 3)),
            QVariant(QString::number(450000 + i)), QVariant(settlements[i % settlements.size()])});
    }
    // One organisation of many rows, so that the phone lookup reads past the first batches.
    for (int i = 0; i < 700; ++i) {
        rows.enterprises.push_back(Row {maybe(rng, u"!"_qs, 90), QVariant(u"Администрация"_qs),
            QVariant(streets[i % streets.size()]), QVariant(QString::number(i % 40)), QVariant(u"0"_qs),
            QVariant(QString::number(i % 7)), maybe(rng, QString::number(500000 + i), 3),
            maybe(rng, settlements[i % settlements.size()], 3), QVariant(u"отдел %1"_qs.arg(i % 11))});
    }
    return rows;
}

struct Result {
    std::vector<Row> rows;
    QString count;
    qsizetype cursor = -1;
};

Result run(Directory& directory, const SearchStatements& statements, const std::optional<QString>& phone)
{
    RowQuery rows(directory);
    RowQuery count(directory);
    rows.setStatement(statements.rows);
    rows.open();
    count.setStatement(statements.count);
    count.open();
    Result result;
    if (phone) {
        moveToTypedPhone(rows, *phone);
        result.cursor = rows.currentRow();
    }
    while (rows.canFetchMore())
        rows.fetchMore(1000);
    for (qsizetype i = 0; i < rows.fetchedRowCount(); ++i)
        result.rows.push_back(rows.row(i));
    result.count = countBoxText(count);
    return result;
}

bool same(const Result& a, const Result& b, QString& why)
{
    if (a.count != b.count) {
        why = u"count %1 instead of %2"_qs.arg(a.count, b.count);
        return false;
    }
    if (a.cursor != b.cursor) {
        why = u"cursor %1 instead of %2"_qs.arg(a.cursor).arg(b.cursor);
        return false;
    }
    if (a.rows.size() != b.rows.size()) {
        why = u"%1 rows instead of %2"_qs.arg(a.rows.size()).arg(b.rows.size());
        return false;
    }
    for (size_t i = 0; i < a.rows.size(); ++i) {
        for (qsizetype c = 0; c < a.rows[i].size(); ++c) {
            if (a.rows[i][c].isNull() != b.rows[i][c].isNull() || a.rows[i][c].toString() != b.rows[i][c].toString()) {
                why = u"row %1 differs in column %2"_qs.arg(i).arg(c);
                return false;
            }
        }
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(dirdesk::PersonsSearchFields)
Q_DECLARE_METATYPE(dirdesk::EnterpriseSearchFields)
Q_DECLARE_METATYPE(dirdesk::EditionId)

class PlannerEquivalenceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_paths; // the access paths the cases went through
    std::unique_ptr<Directory> m_plain;
    std::unique_ptr<Directory> m_indexed;
    std::unique_ptr<Directory> m_crowdedPlain;
    std::unique_ptr<Directory> m_crowdedIndexed;

    void compare(Directory& plain, Directory& indexed, const SearchStatements& statements,
        const std::optional<QString>& phone = std::nullopt)
    {
        const Result expected = run(plain, statements, phone);
        const Result planned = run(indexed, statements, phone);
        const QString explained = indexed.explain(statements.rows);
        m_paths << explained.section(u"access kind: "_qs, 1).section(u'\n', 0, 0);
        QString why;
        QVERIFY2(same(planned, expected, why), qPrintable(why + u"\n"_qs + explained));
    }

private Q_SLOTS:
    void initTestCase()
    {
        const DirectoryRows rows = generate();
#ifdef DIRDESK_TEST_POSTGRES
        const std::optional<PostgresServer> server = postgresServer();
        QVERIFY2(server, "the PostgreSQL fixture of the test run is not available");
        createPostgresDatabase(*server, u"dirdesk_plan_plain"_qs);
        createPostgresDatabase(*server, u"dirdesk_plan_indexed"_qs);
        writePostgresDirectory(server->conninfo(u"dirdesk_plan_plain"_qs), rows);
        writePostgresDirectory(server->conninfo(u"dirdesk_plan_indexed"_qs), rows, Structures::Built);
        m_plain = std::make_unique<Directory>(postgresAlias(*server, u"dirdesk_plan_plain"_qs));
        m_indexed = std::make_unique<Directory>(postgresAlias(*server, u"dirdesk_plan_indexed"_qs));
        const DirectoryRows crowded = generateCrowded(kCrowdedPersons);
        createPostgresDatabase(*server, u"dirdesk_plan_crowded_plain"_qs);
        createPostgresDatabase(*server, u"dirdesk_plan_crowded_indexed"_qs);
        writePostgresDirectory(server->conninfo(u"dirdesk_plan_crowded_plain"_qs), crowded);
        writePostgresDirectory(server->conninfo(u"dirdesk_plan_crowded_indexed"_qs), crowded, Structures::Built);
        m_crowdedPlain = std::make_unique<Directory>(postgresAlias(*server, u"dirdesk_plan_crowded_plain"_qs));
        m_crowdedIndexed = std::make_unique<Directory>(postgresAlias(*server, u"dirdesk_plan_crowded_indexed"_qs));
#else
        const QString plain = m_dir.filePath(u"plain"_qs);
        const QString indexed = m_dir.filePath(u"indexed"_qs);
        writeSqliteDirectory(plain, rows);
        writeSqliteDirectory(indexed, rows, Structures::Built);
        m_plain = std::make_unique<Directory>(sqliteAlias(plain));
        m_indexed = std::make_unique<Directory>(sqliteAlias(indexed));
        const DirectoryRows crowded = generateCrowded(kCrowdedPersons);
        writeSqliteDirectory(m_dir.filePath(u"crowded-plain"_qs), crowded);
        writeSqliteDirectory(m_dir.filePath(u"crowded-indexed"_qs), crowded, Structures::Built);
        m_crowdedPlain = std::make_unique<Directory>(sqliteAlias(m_dir.filePath(u"crowded-plain"_qs)));
        m_crowdedIndexed = std::make_unique<Directory>(sqliteAlias(m_dir.filePath(u"crowded-indexed"_qs)));
#endif
        // The indexed copy really is planned.
        ConditionBuilder conditions(PatternVariant::SingleDot);
        PersonsSearchFields f;
        f.name = u"иван"_qs;
        const QString explained = m_indexed->explain(buildPersonsSearch(f, Edition::a(), conditions).rows);
        QVERIFY2(explained.contains(u"result-order ranges"_qs), qPrintable(explained));
        QVERIFY(m_plain->explain(buildPersonsSearch(f, Edition::a(), conditions).rows)
                    .contains(u"no search structures"_qs));
    }

    void persons_data()
    {
        QTest::addColumn<EditionId>("edition");
        QTest::addColumn<PersonsSearchFields>("fields");
        const QStringList names {u"иванов"_qs, u"ИВАН"_qs, u"и"_qs, u"ив"_qs, u"иванова я"_qs, u"иванов "_qs, u"зар"_qs,
            u".ян"_qs, u".я"_qs, u".ва"_qs, u".петр"_qs, u".ов ян"_qs, u"ив.ян"_qs, u"ив.ова"_qs, u".и.а"_qs, u"и_а"_qs,
            u".%"_qs, u"%"_qs, u"_"_qs, u"back\\"_qs, u".o'н"_qs, u"о'н"_qs, u"ёлк"_qs, u".щукин ян"_qs, u"ж"_qs,
            u".жж"_qs, u"..ив..ан.."_qs, u"ив.."_qs, u".ива.ова"_qs, u"иванов.иван"_qs, u".ан.ан"_qs, u".нов.нов"_qs,
            u"ива.ива"_qs, u".ова.ова"_qs, u".ван иван"_qs, u"щук.ян"_qs, u".щукин ян.а"_qs, u".петр.а"_qs,
            u".ив.ов"_qs, u".о_а"_qs, u".а.а.а"_qs, u".о.а"_qs, u".ов_"_qs, u"ив_"_qs, u".а__"_qs, u"иванов_"_qs,
            u".ан.ов_"_qs, u".я_"_qs, u".ва___"_qs, u"__"_qs, u"____________"_qs};
        for (const QString& name : names) {
            for (EditionId e : {EditionId::A, EditionId::B}) {
                PersonsSearchFields f;
                f.name = name;
                QTest::addRow("name %s %s", qPrintable(name), e == EditionId::A ? "A" : "B") << e << f;
            }
        }
        const auto add = [](const char* label, PersonsSearchFields f, EditionId e = EditionId::A) {
            QTest::newRow(label) << e << f;
        };
        add("street", PersonsSearchFields {.street = u"ленина"_qs});
        add("street 50%", PersonsSearchFields {.street = u"50%"_qs});
        add("street none", PersonsSearchFields {.street = u"тверская"_qs});
        add("settlement", PersonsSearchFields {.settlement = u"ком"_qs});
        add("settlement B", PersonsSearchFields {.settlement = u"ам"_qs}, EditionId::B);
        add("empty B", PersonsSearchFields {}, EditionId::B);
        add("empty A", PersonsSearchFields {});
        add("house flat", PersonsSearchFields {.house = u"7"_qs, .flat = u"3"_qs});
        add("house flat street", PersonsSearchFields {.house = u"7"_qs, .flat = u"3"_qs, .street = u"мира"_qs});
        add("flat only", PersonsSearchFields {.flat = u"3"_qs});
        add("body А", PersonsSearchFields {.body = u"А"_qs});
        add("body and name", PersonsSearchFields {.body = u"а"_qs, .name = u"иван"_qs});
        add("phone", PersonsSearchFields {.phone = u"100123"_qs});
        add("phone and street", PersonsSearchFields {.phone = u"100123"_qs, .street = u"мира"_qs});
        add("name, street, settlement",
            PersonsSearchFields {.settlement = u"амур"_qs, .street = u"мира"_qs, .name = u"петров"_qs});
        add("two-letter contains and street", PersonsSearchFields {.street = u"ленина"_qs, .name = u".ян"_qs});
        add("prefix and contains with settlement", PersonsSearchFields {.settlement = u"ле"_qs, .name = u"ив.на"_qs});
        add("rare street", PersonsSearchFields {.street = u"тих"_qs});
        add("rare house and flat", PersonsSearchFields {.house = u"99"_qs, .flat = u"3"_qs});
        add("rare house, flat, name", PersonsSearchFields {.house = u"99"_qs, .flat = u"3"_qs, .name = u"и"_qs});
        add("no such house", PersonsSearchFields {.house = u"999"_qs});
    }

    void persons()
    {
        QFETCH(EditionId, edition);
        QFETCH(PersonsSearchFields, fields);
        const Edition& e = Edition::byId(edition);
        ConditionBuilder conditions(e.personsPatterns);
        compare(*m_plain, *m_indexed, buildPersonsSearch(fields, e, conditions));
    }

    // Short name prefixes and fragments over crowded spellings, each with the other fields of the window: the
    // planned rows must come in the plain statement's order, not only as the same set.
    void crowdedCombinations_data()
    {
        QTest::addColumn<EditionId>("edition");
        QTest::addColumn<PersonsSearchFields>("fields");
        const QStringList names {u"с"_qs, u"С"_qs, u"си"_qs, u"СИДОРОВ"_qs, u"c"_qs /* Latin */, u"се"_qs, u"сё"_qs,
            u"за"_qs, u"ЯКОВЛЕВ"_qs, u"Пе"_qs, u"ё"_qs, u"е"_qs, u"ив"_qs, u".ов"_qs, u".ов.на"_qs, u"с.ов"_qs,
            u"сидоров.с"_qs, u"_е"_qs, u".сид.ов"_qs, u".вич.о"_qs, u".о_а"_qs, u"се.аристарх_"_qs, u".ов_"_qs,
            u"с.ов__"_qs};
        struct Other {
            const char* label;
            PersonsSearchFields fields;
        };
        const std::vector<Other> others {
            {"house", {.house = u"1"_qs}},
            {"house body", {.body = u"0"_qs, .house = u"12"_qs}},
            {"flat", {.flat = u"3"_qs}},
            {"house flat", {.house = u"7"_qs, .flat = u"3"_qs}},
            {"body", {.body = u"А"_qs}},
            {"street", {.street = u"ленина"_qs}},
            {"street house", {.house = u"5"_qs, .street = u".мира"_qs}},
            {"settlement", {.settlement = u"ком"_qs}},
            {"settlement ё", {.settlement = u"сё"_qs}},
            {"phone", {.phone = u"100123"_qs}},
        };
        for (const QString& name : names) {
            for (const Other& other : others) {
                for (EditionId e : {EditionId::A, EditionId::B}) {
                    PersonsSearchFields f = other.fields;
                    f.name = name;
                    QTest::addRow("%s + %s %s", qPrintable(name), other.label, e == EditionId::A ? "A" : "B") << e << f;
                }
            }
        }
    }

    void crowdedCombinations()
    {
        QFETCH(EditionId, edition);
        QFETCH(PersonsSearchFields, fields);
        const Edition& e = Edition::byId(edition);
        ConditionBuilder conditions(e.personsPatterns);
        compare(*m_crowdedPlain, *m_crowdedIndexed, buildPersonsSearch(fields, e, conditions));
    }

    // The phone lookup of an organisation of several hundred rows: rows, count and cursor as the plain statements
    // give them, wherever the typed number stands.
    void crowdedPhoneLookup_data()
    {
        QTest::addColumn<QString>("phone");
        for (const char* phone : {"500003", "500300", "500699", " 500010 ", "999"})
            QTest::newRow(phone) << QString::fromLatin1(phone);
    }

    void crowdedPhoneLookup()
    {
        QFETCH(QString, phone);
        for (EditionId edition : {EditionId::A, EditionId::B}) {
            const Edition& e = Edition::byId(edition);
            ConditionBuilder conditions(e.enterprisePatterns);
            EnterpriseSearchFields f;
            f.phone = phone;
            const EnterpriseSearch search = buildEnterpriseSearch(f, e, conditions);
            QVERIFY(search.phonePath);
            compare(*m_crowdedPlain, *m_crowdedIndexed, search.statements, search.typedPhone);
        }
    }

    // The cases above went through every kind of access path the planner has.
    void everyAccessPathWasTried_data()
    {
        QTest::addColumn<QString>("path");
        for (AccessPath path : kAccessPaths)
            QTest::newRow(accessPathName(path)) << QString::fromLatin1(accessPathName(path));
    }

    void everyAccessPathWasTried()
    {
        QFETCH(QString, path);
        QVERIFY2(m_paths.contains(path), qPrintable(m_paths.join(u'\n')));
    }

    void enterprises_data()
    {
        QTest::addColumn<EnterpriseSearchFields>("fields");
        const auto add = [](const char* label, EnterpriseSearchFields f) { QTest::newRow(label) << f; };
        add("all", EnterpriseSearchFields {});
        add("phone", EnterpriseSearchFields {.phone = u"200011"_qs});
        add("phone with blank", EnterpriseSearchFields {.phone = u" 200011"_qs});
        add("phone unknown", EnterpriseSearchFields {.phone = u"999999"_qs});
        add("department", EnterpriseSearchFields {.department = u"бухгалтерия"_qs});
        add("name contains", EnterpriseSearchFields {.name = u".ромаш"_qs});
        add("name two letters", EnterpriseSearchFields {.name = u".ян"_qs});
        add("name prefix", EnterpriseSearchFields {.name = u"оо"_qs});
        add("flat and department", EnterpriseSearchFields {.flat = u"2"_qs, .department = u"склад"_qs});
        add("settlement shortcut", EnterpriseSearchFields {.settlement = u"Комета"_qs});
    }

    void enterprises()
    {
        QFETCH(EnterpriseSearchFields, fields);
        for (EditionId edition : {EditionId::A, EditionId::B}) {
            const Edition& e = Edition::byId(edition);
            ConditionBuilder conditions(e.enterprisePatterns);
            const EnterpriseSearch search = buildEnterpriseSearch(fields, e, conditions);
            const std::optional<QString> phone
                = search.phonePath ? std::optional<QString>(search.typedPhone) : std::nullopt;
            const Result expected = run(*m_plain, search.statements, phone);
            const Result planned = run(*m_indexed, search.statements, phone);
            QString why;
            QVERIFY2(
                same(planned, expected, why), qPrintable(why + u"\n"_qs + m_indexed->explain(search.statements.rows)));
        }
    }

    // A table changed by hand after its structures were built is searched with the plain statements.
    // Structures that no longer describe their table, or that were damaged, never change a result: the search
    // gives the rows of the plain statements over the same table, or one clear message.
    void damagedStructures_data()
    {
        QTest::addColumn<QString>("sqlite"); // statements run on the copy of the table file
        QTest::addColumn<QString>("postgres");
        QTest::newRow("a row changed") << u"UPDATE chast_am SET name = 'Zzz' WHERE rowid = 1"_qs
                                       << u"UPDATE chast_am SET name = 'Zzz' WHERE id = 1"_qs;
        QTest::newRow("table rebuilt by hand, same row count")
            << u"CREATE TABLE t AS SELECT * FROM chast_am; UPDATE t SET name = 'Zzz' WHERE rowid = 1; "
               "DROP TABLE chast_am; ALTER TABLE t RENAME TO chast_am"_qs
            << u"CREATE TABLE t AS SELECT * FROM chast_am; UPDATE t SET name = 'Zzz' WHERE id = 1; "
               "DROP TABLE chast_am CASCADE; ALTER TABLE t RENAME TO chast_am"_qs;
        QTest::newRow("rows deleted from the search table") << u"DELETE FROM chast_am_search WHERE rank % 7 = 3"_qs
                                                            << u"DELETE FROM chast_am_search WHERE rank % 7 = 3"_qs;
        QTest::newRow("an index of the structures dropped")
            << u"DROP INDEX chast_am_search_name"_qs << u"DROP INDEX chast_am_search_name"_qs;
        QTest::newRow("posting lists damaged")
            << u"UPDATE chast_am_name_trigrams SET postings = x'ffffffffffffffffffff7f'; "
               "UPDATE chast_am_name_pieces SET postings = x'80'"_qs
            << u"UPDATE chast_am_name_trigrams SET postings = '\\xffffffffffffffffffff7f'::bytea; "
               "UPDATE chast_am_name_pieces SET postings = '\\x80'::bytea"_qs;
    }

    void damagedStructures()
    {
        QFETCH(QString, sqlite);
        QFETCH(QString, postgres);
        static int round = 0;
        ++round;
#ifdef DIRDESK_TEST_POSTGRES
        Q_UNUSED(sqlite);
        const std::optional<PostgresServer> server = postgresServer();
        QVERIFY(server);
        const QString damaged = u"dirdesk_plan_damaged_%1"_qs.arg(round);
        const QString reference = u"dirdesk_plan_reference_%1"_qs.arg(round);
        createPostgresDatabase(*server, damaged);
        writePostgresDirectory(server->conninfo(damaged), generate(), Structures::Built);
        const auto exec = [&](const QString& dbname, const QString& statements) {
            const QString connection = u"damage-"_qs + dbname;
            bool ok = true;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_qs, connection);
                db.setConnectOptions(server->conninfo(dbname));
                ok = db.open();
                QSqlQuery q(db);
                for (const QString& statement : statements.split(u"; "_qs))
                    ok = ok && q.exec(statement);
                if (!ok)
                    qWarning("%s: %s", qPrintable(statements), qPrintable(q.lastError().text()));
                db.close();
            }
            QSqlDatabase::removeDatabase(connection);
            return ok;
        };
        QVERIFY(exec(damaged, postgres));
        // The reference is the damaged database without its catalogue of structures: the plain statements.
        QVERIFY(exec(
            u"postgres"_qs, u"DROP DATABASE IF EXISTS %1; CREATE DATABASE %1 TEMPLATE %2"_qs.arg(reference, damaged)));
        QVERIFY(exec(reference, u"DROP TABLE dirdesk_search_meta"_qs));
        Directory indexed(postgresAlias(*server, damaged));
        Directory plain(postgresAlias(*server, reference));
#else
        Q_UNUSED(postgres);
        const QString damaged = m_dir.filePath(u"damaged-%1"_qs.arg(round));
        const QString reference = m_dir.filePath(u"reference-%1"_qs.arg(round));
        const auto sqlite3 = [](const QString& file, const QString& statements) {
            QProcess tool;
            tool.start(u"sqlite3"_qs, {file, statements});
            return tool.waitForFinished() && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
        };
        for (const QString& dir : {damaged, reference}) {
            QVERIFY(QDir().mkpath(dir));
            for (const QString& file : {SqliteEngine::personsFileName(), SqliteEngine::enterprisesFileName()})
                QVERIFY(QFile::copy(QDir(m_dir.filePath(u"indexed"_qs)).filePath(file), QDir(dir).filePath(file)));
            QVERIFY(sqlite3(QDir(dir).filePath(SqliteEngine::personsFileName()), sqlite));
        }
        QVERIFY(
            sqlite3(QDir(reference).filePath(SqliteEngine::personsFileName()), u"DROP TABLE dirdesk_search_meta"_qs));
        Directory indexed(sqliteAlias(damaged));
        Directory plain(sqliteAlias(reference));
#endif
        for (const QString& name : {u"zzz"_qs, u"иван"_qs, u".ов"_qs, u"иванов.иван"_qs, u"ив.ова"_qs}) {
            ConditionBuilder conditions(PatternVariant::SingleDot);
            PersonsSearchFields f;
            f.name = name;
            compare(plain, indexed, buildPersonsSearch(f, Edition::a(), conditions));
            f.house = u"7"_qs;
            compare(plain, indexed, buildPersonsSearch(f, Edition::a(), conditions));
        }
    }
};

QTEST_GUILESS_MAIN(PlannerEquivalenceTest)
#include "tst_planner_equivalence.moc"
