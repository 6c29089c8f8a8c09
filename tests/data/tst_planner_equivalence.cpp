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

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

namespace {

// With 22 surname spellings to draw from, 30000 persons leave about 1360 rows to each, so a prefix
// such as с, which several spellings share, matches thousands. A much smaller number would no
// longer give the short prefixes those crowds.
constexpr int kCrowdedPersons = 30000;

// Gives null in nullPercent of a hundred calls: bounded(100) yields 0 to 99, so 95 turns the draws
// 0 to 94 into null and keeps the value for 95 to 99. Each call takes exactly one number from the
// generator, whatever the outcome, so changing a percentage does not shift the numbers that later
// fields draw.
QVariant maybe(QRandomGenerator& rng, const QString& value, int nullPercent)
{
    return int(rng.bounded(100)) < nullPercent ? QVariant() : QVariant(value);
}

// Names crowd on a few surnames in several spellings, so that prefixes match thousands of rows.
DirectoryRows generate()
{
    // The fixed seed makes each run build the same rows, so a row number in a failure message can
    // be looked up again, and a second call of generate() gives the same directory. Adding,
    // dropping or reordering a draw changes the rows that follow it.
    QRandomGenerator rng(20261217);
    // Әлиев and the rare Құдайбергенов hold letters that the names' text keeps no byte for: patterns with them are
    // answered by the posting lists alone.
    const QStringList surnames {u"Иванов"_s, u"ИВАНОВ"_s, u"иванов"_s, u"Иванова"_s, u"Петров"_s, u"Ёлкин"_s, u"Ян"_s,
        u"Щукин"_s, u"Зарецкий"_s, u"Back\\slash"_s, u"О'Нил"_s, u"Иваненко"_s, u"Әлиев"_s};
    // Given names repeat pieces of the surnames, and Ян is both, so a fragment can be found in the
    // first word, in the second, or in both, as иван is in "Иванов Иван".
    const QStringList given {u"Иван"_s, u"Пётр"_s, u"Анна"_s, u"Яна"_s, u"Ирина"_s, u"Ян"_s};
    // Ленина and Мира stand under two kinds of street each, and one street holds a percent sign,
    // which is a wildcard to LIKE and here is part of the text.
    const QStringList streets {
        u"ул. Ленина"_s, u"пер. Ленина"_s, u"ул. Мира"_s, u"пр-т Мира"_s, u"ул. 50% скидки"_s, u"ул. Ёлочная"_s};
    const QStringList settlements {
        u"Комсомольск"_s, u"Амурск"_s, u"Амгунь"_s, u"Осиновая Речка"_s, u"с. Комсомольское"_s, u"Лесной"_s};
    // The value 0 is listed three times, so half of the draws give it. The last two values differ
    // in letter case only.
    const QStringList bodies {u"0"_s, u"0"_s, u"0"_s, u"1"_s, u"а"_s, u"А"_s};
    DirectoryRows rows;
    // Each pass makes one person. Values in a Row go by position: the mark, name, street, house,
    // body, flat, phone and settlement. The braces evaluate their elements from left to right,
    // which keeps the order of the draws fixed.
    for (int i = 0; i < 6000; ++i) {
        // About 60 of the 6000 rows get the rare surname. The second draw is made only when the
        // first is not 0.
        const QString surname
            = rng.bounded(100) == 0 ? u"Құдайбергенов"_s : surnames[rng.bounded(int(surnames.size()))];
        const QString name = surname + u' ' + given[rng.bounded(int(given.size()))];
        // A rare street and a rare house, few enough to be looked up through their indexes.
        const QString street = rng.bounded(100) == 0 ? u"ул. Тихая"_s : streets[rng.bounded(int(streets.size()))];
        // The upper bound is left out, so common houses run from 1 to 14. House 99 comes about 60
        // times, and 999 is left free for a search that finds nothing.
        const QString house = rng.bounded(100) == 0 ? u"99"_s : QString::number(rng.bounded(1, 15));
        // Phones come from 400 numbers, 100000 to 100399, so a number such as 100123 is shared by
        // about 15 persons, and a search by phone gives several rows to put in order.
        rows.persons.push_back(Row {maybe(rng, u"!"_s, 95), maybe(rng, name, 1), maybe(rng, street, 1),
            maybe(rng, house, 1), maybe(rng, bodies[rng.bounded(int(bodies.size()))], 2),
            maybe(rng, QString::number(rng.bounded(0, 20)), 1),
            maybe(rng, QString::number(rng.bounded(100000, 100400)), 2),
            maybe(rng, settlements[rng.bounded(int(settlements.size()))], 2)});
    }
    const QStringList firms {u"ООО «Ромашка»"_s, u"Завод «Прогресс»"_s, u"Школа №1"_s, u"Аптека"_s, u"ЯН и К"_s};
    const QStringList departments {u"приёмная"_s, u"бухгалтерия"_s, u"Бухгалтерия"_s, u"склад"_s};
    // Five organisations share 1500 rows, about 300 each, so their rows tie on the name and the
    // other columns have to decide the order.
    for (int i = 0; i < 1500; ++i) {
        const int firm = int(rng.bounded(int(firms.size())));
        // Street, house and settlement follow from the organisation, while flat, phone and
        // department vary within it. Each organisation has three numbers of its own: index 1 gets
        // 200010 to 200012, so the lookup of 200011 meets about a third of its rows. The
        // department is a ninth column, which persons do not have.
        rows.enterprises.push_back(
            Row {maybe(rng, u"!"_s, 90), QVariant(firms[firm]), QVariant(streets[firm % streets.size()]),
                QVariant(QString::number(firm + 1)), QVariant(u"0"_s), QVariant(QString::number(rng.bounded(0, 4))),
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
    // A seed of its own, fixed for the same reason as in generate(): both crowded directories and
    // each run see the same rows.
    QRandomGenerator rng(20261218);
    const QStringList surnames {u"Сидоров"_s, u"СИДОРОВ"_s, u"сидоров"_s, u"Сидорова"_s, u"Cидоров"_s /* Latin C */,
        u"Семёнов"_s, u"Семенов"_s, u"СЕМЁНОВ"_s, u"семенова"_s, u"Зайцев"_s, u"ЗАХАРОВ"_s, u"Захаров"_s, u"Яковлев"_s,
        u"ЯКОВЛЕВ"_s, u"Петров"_s, u"ПЕТРОВ"_s, u"Пестов"_s, u"Ёлкин"_s, u"Елкин"_s, u"Ивaнов"_s /* Latin a */,
        u"Иванов"_s, u"ИВАНОВ"_s};
    const QStringList given {
        u"Алексей Сергеевич"_s, u"Фёдор Сергеевич"_s, u"Анна Ивановна"_s, u"Яна"_s, u"Ёжик"_s, u"елена"_s, u"Olga"_s};
    // Two of the streets differ only in ё and е, and one is written in Latin letters, so the
    // street condition meets the same spelling questions as the name.
    const QStringList streets {u"ул. Ленина"_s, u"пер. Ленина"_s, u"ул. Мира"_s, u"пр-т Мира"_s, u"ул. Ёлочная"_s,
        u"ул. Елочная"_s, u"Lenina"_s};
    const QStringList settlements {u"Комсомольск"_s, u"КОМСОМОЛЬСК"_s, u"Амурск"_s, u"Амгунь"_s, u"Осиновая Речка"_s,
        u"Лесной"_s, u"Сёлы"_s, u"Селы"_s};
    const QStringList bodies {u"0"_s, u"0"_s, u"0"_s, u"1"_s, u"а"_s, u"А"_s};
    // Houses 1 and 12 are common, the others rare: an engine that judges a house by its average count takes it
    // for selective where it is not.
    const auto house = [](QRandomGenerator& r) {
        // One draw picks the group: 0 to 19 gives house 1, 20 to 29 gives house 12, and the rest
        // spreads over 2 to 299. Of 30000 rows about 6000 are in house 1 and 3000 in house 12, but
        // only some 70 in a house such as 7.
        const int share = int(r.bounded(100));
        return share < 20 ? u"1"_s : share < 30 ? u"12"_s : QString::number(r.bounded(2, 300));
    };
    DirectoryRows rows;
    for (int i = 0; i < persons; ++i) {
        const QString surname = surnames[rng.bounded(int(surnames.size()))];
        // One row in eight has the surname alone, so whole names that are the start of longer ones
        // stand among them in the result order.
        const QString name = rng.bounded(8) == 0 ? surname : surname + u' ' + given[rng.bounded(int(given.size()))];
        // Phones are drawn from 100000 to 399999, ten times as many numbers as there are rows, so
        // a phone leaves a few rows at most or none. The ranges from 450000 and from 500000 stay
        // free for the rows added below.
        rows.persons.push_back(Row {maybe(rng, u"!"_s, 95), maybe(rng, name, 1),
            maybe(rng, streets[rng.bounded(int(streets.size()))], 1), maybe(rng, house(rng), 1),
            maybe(rng, bodies[rng.bounded(int(bodies.size()))], 2), maybe(rng, QString::number(rng.bounded(0, 40)), 1),
            maybe(rng, QString::number(rng.bounded(100000, 400000)), 2),
            maybe(rng, settlements[rng.bounded(int(settlements.size()))], 2)});
    }
    // A given name that few of a crowded surname's rows have: the rest of a prefix's pattern then leaves a handful
    // of the prefix's thousands of rows.
    for (int i = 0; i < 12; ++i) {
        // Odd rows have a patronymic after the given name and even ones end with it. The pattern
        // се.аристарх_ asks for one more letter there, which only the odd rows have. The two forms
        // also differ in ё and in letter case.
        const QString name = i % 2 ? u"Семёнов Аристарх Ильич"_s : u"СЕМЕНОВ АРИСТАРХ"_s;
        rows.persons.push_back(Row {QVariant(), QVariant(name), QVariant(streets[i % streets.size()]),
            QVariant(QString::number(i + 1)), QVariant(u"0"_s), QVariant(QString::number(i % 3)),
            QVariant(QString::number(450000 + i)), QVariant(settlements[i % settlements.size()])});
    }
    // One organisation of many rows, so that the phone lookup reads past the first batches.
    for (int i = 0; i < 700; ++i) {
        // Numbers follow i, so 500003, 500300 and 500699 were given to rows near the start, in the
        // middle and at the end of the 700. The few nulls among them leave rows that a lookup has
        // to pass without a number to compare.
        rows.enterprises.push_back(Row {maybe(rng, u"!"_s, 90), QVariant(u"Администрация"_s),
            QVariant(streets[i % streets.size()]), QVariant(QString::number(i % 40)), QVariant(u"0"_s),
            QVariant(QString::number(i % 7)), maybe(rng, QString::number(500000 + i), 3),
            maybe(rng, settlements[i % settlements.size()], 3), QVariant(u"отдел %1"_s.arg(i % 11))});
    }
    return rows;
}

// What one search shows to the user: the rows in their order, the text of the count box and, for a
// phone lookup, the row the cursor is put on.
struct Result {
    std::vector<Row> rows;
    QString count;
    // Stays -1 when no phone was typed, so two ordinary searches compare equal here.
    qsizetype cursor = -1;
};

// Opens the rows and the count as two queries over one directory and reads the rows to the end.
// The same function serves the plain and the planned side, so a difference between two results
// comes from the directory and not from the way it was read.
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
        // Done before the loop below fetches the rest: the move to the typed number must itself
        // read as far as it needs, and its position is noted before more rows arrive.
        moveToTypedPhone(rows, *phone);
        result.cursor = rows.currentRow();
    }
    // Fetches in steps of up to 1000 until the query has no more, so the rows are also compared
    // across the borders of batches.
    while (rows.canFetchMore())
        rows.fetchMore(1000);
    for (qsizetype i = 0; i < rows.fetchedRowCount(); ++i)
        result.rows.push_back(rows.row(i));
    result.count = countBoxText(count);
    return result;
}

// Compares a, the result under test, with b, the reference; swapping them would turn the "instead
// of" messages round. On the first difference it fills why and stops, and on success why is left
// as it was.
bool same(const Result& a, const Result& b, QString& why)
{
    if (a.count != b.count) {
        why = u"count %1 instead of %2"_s.arg(a.count, b.count);
        return false;
    }
    if (a.cursor != b.cursor) {
        why = u"cursor %1 instead of %2"_s.arg(a.cursor).arg(b.cursor);
        return false;
    }
    // Must come before the loop, which indexes b's rows by the size of a.
    if (a.rows.size() != b.rows.size()) {
        why = u"%1 rows instead of %2"_s.arg(a.rows.size()).arg(b.rows.size());
        return false;
    }
    // Rows are compared place by place, so the same set in another order fails. The column loop
    // runs to the width of a's row and counts on both results coming from the same statement.
    for (size_t i = 0; i < a.rows.size(); ++i) {
        for (qsizetype c = 0; c < a.rows[i].size(); ++c) {
            // Null is compared apart from the text, because a null value and an empty string both
            // turn into an empty string and would otherwise pass as equal.
            if (a.rows[i][c].isNull() != b.rows[i][c].isNull() || a.rows[i][c].toString() != b.rows[i][c].toString()) {
                why = u"row %1 differs in column %2"_s.arg(i).arg(c);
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
Q_DECLARE_METATYPE(dirdesk::YoLetters)

namespace {

// One search of the persons window; addRows() turns it into a row of test data named by the label.
// The label is kept as UTF-8 bytes because QTest takes row names as C strings.
struct PersonsCase {
    QByteArray label;
    EditionId edition;
    PersonsSearchFields fields;
};

QString editionLetter(EditionId edition)
{
    return edition == EditionId::A ? u"A"_s : u"B"_s;
}

// Names of every shape and the other fields of the window over the generated directory.
std::vector<PersonsCase> personsCases()
{
    std::vector<PersonsCase> cases;
    // The shapes are plain starts, fragments with dots before or between them, repeated fragments
    // as in .нов.нов, underscores inside and at the end, and wildcards with no letter at all. No
    // generated name holds ж, so ж and .жж check that nothing is found on both sides.
    const QStringList names {u"иванов"_s, u"ИВАН"_s, u"и"_s, u"ив"_s, u"иванова я"_s, u"иванов "_s, u"зар"_s, u".ян"_s,
        u".я"_s, u".ва"_s, u".петр"_s, u".ов ян"_s, u"ив.ян"_s, u"ив.ова"_s, u".и.а"_s, u"и_а"_s, u".%"_s, u"%"_s,
        u"_"_s, u"back\\"_s, u".o'н"_s, u"о'н"_s, u"ёлк"_s, u".щукин ян"_s, u"ж"_s, u".жж"_s, u"..ив..ан.."_s,
        u"ив.."_s, u".ива.ова"_s, u"иванов.иван"_s, u".ан.ан"_s, u".нов.нов"_s, u"ива.ива"_s, u".ова.ова"_s,
        u".ван иван"_s, u"щук.ян"_s, u".щукин ян.а"_s, u".петр.а"_s, u".ив.ов"_s, u".о_а"_s, u".а.а.а"_s, u".о.а"_s,
        u".ов_"_s, u"ив_"_s, u".а__"_s, u"иванов_"_s, u".ан.ов_"_s, u".я_"_s, u".ва___"_s, u"__"_s, u"____________"_s,
        u".құд.а"_s, u".әли.а"_s, u".лиев.а"_s, u".ә.и"_s, u"_ли%"_s, u".иван.а"_s, u".ван.а"_s};
    for (const QString& name : names) {
        for (EditionId e : {EditionId::A, EditionId::B}) {
            PersonsSearchFields f;
            f.name = name;
            cases.push_back({u"name %1 %2"_s.arg(name, editionLetter(e)).toUtf8(), e, f});
        }
    }
    // Cases go to edition A unless another is named; the labels then carry the edition themselves,
    // as "empty B" does.
    const auto add = [&](const char* label, PersonsSearchFields f, EditionId e = EditionId::A) {
        cases.push_back({label, e, f});
    };
    add("street", PersonsSearchFields {.street = u"ленина"_s});
    add("street 50%", PersonsSearchFields {.street = u"50%"_s});
    // No generated street has this name, so both sides must give no rows and the same count text.
    add("street none", PersonsSearchFields {.street = u"тверская"_s});
    add("settlement", PersonsSearchFields {.settlement = u"ком"_s});
    add("settlement B", PersonsSearchFields {.settlement = u"ам"_s}, EditionId::B);
    add("empty B", PersonsSearchFields {}, EditionId::B);
    // With no field filled there is no condition to narrow the search, so the whole table is
    // compared, row by row in its order.
    add("empty A", PersonsSearchFields {});
    // House 7 and flat 3 together leave about 20 of the 6000 rows: one in 14 by house, then one in
    // 20 by flat.
    add("house flat", PersonsSearchFields {.house = u"7"_s, .flat = u"3"_s});
    add("house flat street", PersonsSearchFields {.house = u"7"_s, .flat = u"3"_s, .street = u"мира"_s});
    add("flat only", PersonsSearchFields {.flat = u"3"_s});
    add("body А", PersonsSearchFields {.body = u"А"_s});
    add("body and name", PersonsSearchFields {.body = u"а"_s, .name = u"иван"_s});
    add("phone", PersonsSearchFields {.phone = u"100123"_s});
    add("phone and street", PersonsSearchFields {.phone = u"100123"_s, .street = u"мира"_s});
    // Named initialisers must follow the order in which the struct declares its fields, so
    // settlement stands before street and name here, whatever order the label gives.
    add("name, street, settlement",
        PersonsSearchFields {.settlement = u"амур"_s, .street = u"мира"_s, .name = u"петров"_s});
    add("two-letter contains and street", PersonsSearchFields {.street = u"ленина"_s, .name = u".ян"_s});
    add("prefix and contains with settlement", PersonsSearchFields {.settlement = u"ле"_s, .name = u"ив.на"_s});
    add("rare street", PersonsSearchFields {.street = u"тих"_s});
    // About 60 rows have house 99, and one in 20 of those has flat 3, so some three rows are left.
    add("rare house and flat", PersonsSearchFields {.house = u"99"_s, .flat = u"3"_s});
    add("rare house, flat, name", PersonsSearchFields {.house = u"99"_s, .flat = u"3"_s, .name = u"и"_s});
    add("no such house", PersonsSearchFields {.house = u"999"_s});
    return cases;
}

// Short name prefixes and fragments over crowded spellings, each with the other fields of the window.
std::vector<PersonsCase> crowdedCases()
{
    std::vector<PersonsCase> cases;
    const QStringList names {u"с"_s, u"С"_s, u"си"_s, u"СИДОРОВ"_s, u"c"_s /* Latin */, u"се"_s, u"сё"_s, u"за"_s,
        u"ЯКОВЛЕВ"_s, u"Пе"_s, u"ё"_s, u"е"_s, u"ив"_s, u".ов"_s, u".ов.на"_s, u"с.ов"_s, u"сидоров.с"_s, u"_е"_s,
        u".сид.ов"_s, u".вич.о"_s, u".о_а"_s, u"се.аристарх_"_s, u".ов_"_s, u"с.ов__"_s, u"сидоров.ә"_s,
        u"се.аристарх.ә"_s, u"%"_s, u"ёлкин"_s /* the last names */, u"ѣ"_s /* past every name */};
    // One setting of the fields other than the name. The name stays empty here and is filled in
    // for each case.
    struct Other {
        const char* label;
        PersonsSearchFields fields;
    };
    const std::vector<Other> others {
        {"nothing else", {}},
        {"house", {.house = u"1"_s}},
        {"house body", {.body = u"0"_s, .house = u"12"_s}},
        {"flat", {.flat = u"3"_s}},
        {"house flat", {.house = u"7"_s, .flat = u"3"_s}},
        {"body", {.body = u"А"_s}},
        {"street", {.street = u"ленина"_s}},
        {"street house", {.house = u"5"_s, .street = u".мира"_s}},
        {"settlement", {.settlement = u"ком"_s}},
        {"settlement ё", {.settlement = u"сё"_s}},
        {"phone", {.phone = u"100123"_s}},
    };
    // Each name meets each setting in both editions: 29 names, 11 settings and 2 editions make 638
    // cases. One more name adds 22 cases, and each of them reads four queries, the rows and the
    // count from two directories.
    for (const QString& name : names) {
        for (const Other& other : others) {
            for (EditionId e : {EditionId::A, EditionId::B}) {
                // A copy, so that the name set here does not stay in the shared setting for the
                // next round.
                PersonsSearchFields f = other.fields;
                f.name = name;
                // All three values are put in by one call of arg(), so a percent sign inside a
                // name is not taken for a place marker by a later replacement.
                cases.push_back(
                    {u"%1 + %2 %3"_s.arg(name, QString::fromUtf8(other.label), editionLetter(e)).toUtf8(), e, f});
            }
        }
    }
    return cases;
}

// Where the typed number stands among the rows of the crowded directory's organisation.
const char* const kLookedUpPhones[] = {"500003", "500300", "500699", " 500010 ", "999"};

SearchStatements personsSearch(EditionId edition, const PersonsSearchFields& fields, YoLetters yo = YoLetters::Apart)
{
    const Edition& e = Edition::byId(edition);
    ConditionBuilder conditions(e.personsPatterns);
    return buildPersonsSearch(fields, e, conditions, yo);
}

EnterpriseSearch phoneLookup(EditionId edition, const QString& phone, YoLetters yo = YoLetters::Apart)
{
    const Edition& e = Edition::byId(edition);
    ConditionBuilder conditions(e.enterprisePatterns);
    EnterpriseSearchFields f;
    f.phone = phone;
    return buildEnterpriseSearch(f, e, conditions, yo);
}

// A few of the crowded cases, for structures that fold ё and е otherwise than the search: names with either letter
// and without, alone and beside fields with either letter.
std::vector<PersonsCase> mixedFoldingCases()
{
    std::vector<PersonsCase> cases;
    for (const QString& name : {u"се"_s, u"сё"_s, u"ё"_s, u"си"_s, u"ив"_s, u".ов.на"_s, u"%"_s}) {
        for (const PersonsSearchFields& other : {PersonsSearchFields {}, PersonsSearchFields {.house = u"1"_s},
                 PersonsSearchFields {.street = u"ёлоч"_s}, PersonsSearchFields {.settlement = u"ком"_s}}) {
            PersonsSearchFields f = other;
            f.name = name;
            cases.push_back(
                {u"%1 + %2%3"_s.arg(name, other.street, other.settlement + other.house).toUtf8(), EditionId::A, f});
        }
    }
    return cases;
}

// Cuts the kind out of the explanation: the text after "access kind: " up to the end of that line.
// An explanation without these words gives an empty string, which equals no path's name, so a
// search that was not planned counts for none.
QString accessPath(Directory& directory, const Statement& rows)
{
    return directory.explain(rows).section(u"access kind: "_s, 1).section(u'\n', 0, 0);
}

// The column names must match the QFETCH names in persons() and crowdedCombinations(), and the
// values are streamed in the order the columns were added.
void addRows(const std::vector<PersonsCase>& cases)
{
    QTest::addColumn<EditionId>("edition");
    QTest::addColumn<PersonsSearchFields>("fields");
    for (const PersonsCase& c : cases)
        QTest::newRow(c.label.constData()) << c.edition << c.fields;
}

} // namespace

class PlannerEquivalenceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::optional<QStringList> m_paths; // the access paths of the cases, found when first asked for
    std::unique_ptr<Directory> m_plain;
    std::unique_ptr<Directory> m_indexed;
    std::unique_ptr<Directory> m_crowdedPlain;
    std::unique_ptr<Directory> m_crowdedIndexed;
    // The same directories with structures built for ё and е as one letter.
    std::unique_ptr<Directory> m_yoIndexed;
    std::unique_ptr<Directory> m_crowdedYoIndexed;

    // QVERIFY2 leaves only this helper when it fails, not the test that called it. The failure is
    // recorded, but the caller goes on with its next edition or name, so one row of data can
    // report several differences.
    void compare(Directory& plain, Directory& indexed, const SearchStatements& statements,
        const std::optional<QString>& phone = std::nullopt)
    {
        const Result expected = run(plain, statements, phone);
        const Result planned = run(indexed, statements, phone);
        const QString explained = indexed.explain(statements.rows);
        QString why;
        QVERIFY2(same(planned, expected, why), qPrintable(why + u"\n"_s + explained));
    }

private Q_SLOTS:
    void initTestCase()
    {
        const DirectoryRows rows = generate();
#ifdef DIRDESK_TEST_POSTGRES
        const std::optional<PostgresServer> server = postgresServer();
        QVERIFY2(server, "the PostgreSQL fixture of the test run is not available");
        createPostgresDatabase(*server, u"dirdesk_plan_plain"_s);
        createPostgresDatabase(*server, u"dirdesk_plan_indexed"_s);
        writePostgresDirectory(server->conninfo(u"dirdesk_plan_plain"_s), rows);
        writePostgresDirectory(server->conninfo(u"dirdesk_plan_indexed"_s), rows, Structures::Built);
        m_plain = std::make_unique<Directory>(postgresAlias(*server, u"dirdesk_plan_plain"_s));
        m_indexed = std::make_unique<Directory>(postgresAlias(*server, u"dirdesk_plan_indexed"_s));
        const DirectoryRows crowded = generateCrowded(kCrowdedPersons);
        createPostgresDatabase(*server, u"dirdesk_plan_crowded_plain"_s);
        createPostgresDatabase(*server, u"dirdesk_plan_crowded_indexed"_s);
        writePostgresDirectory(server->conninfo(u"dirdesk_plan_crowded_plain"_s), crowded);
        writePostgresDirectory(server->conninfo(u"dirdesk_plan_crowded_indexed"_s), crowded, Structures::Built);
        m_crowdedPlain = std::make_unique<Directory>(postgresAlias(*server, u"dirdesk_plan_crowded_plain"_s));
        m_crowdedIndexed = std::make_unique<Directory>(postgresAlias(*server, u"dirdesk_plan_crowded_indexed"_s));
        createPostgresDatabase(*server, u"dirdesk_plan_yo_indexed"_s);
        createPostgresDatabase(*server, u"dirdesk_plan_crowded_yo_indexed"_s);
        writePostgresDirectory(server->conninfo(u"dirdesk_plan_yo_indexed"_s), rows, Structures::BuiltYoSame);
        writePostgresDirectory(
            server->conninfo(u"dirdesk_plan_crowded_yo_indexed"_s), crowded, Structures::BuiltYoSame);
        m_yoIndexed = std::make_unique<Directory>(postgresAlias(*server, u"dirdesk_plan_yo_indexed"_s));
        m_crowdedYoIndexed = std::make_unique<Directory>(postgresAlias(*server, u"dirdesk_plan_crowded_yo_indexed"_s));
#else
        const QString plain = m_dir.filePath(u"plain"_s);
        const QString indexed = m_dir.filePath(u"indexed"_s);
        writeSqliteDirectory(plain, rows);
        writeSqliteDirectory(indexed, rows, Structures::Built);
        m_plain = std::make_unique<Directory>(sqliteAlias(plain));
        m_indexed = std::make_unique<Directory>(sqliteAlias(indexed));
        const DirectoryRows crowded = generateCrowded(kCrowdedPersons);
        writeSqliteDirectory(m_dir.filePath(u"crowded-plain"_s), crowded);
        writeSqliteDirectory(m_dir.filePath(u"crowded-indexed"_s), crowded, Structures::Built);
        m_crowdedPlain = std::make_unique<Directory>(sqliteAlias(m_dir.filePath(u"crowded-plain"_s)));
        m_crowdedIndexed = std::make_unique<Directory>(sqliteAlias(m_dir.filePath(u"crowded-indexed"_s)));
        writeSqliteDirectory(m_dir.filePath(u"yo-indexed"_s), rows, Structures::BuiltYoSame);
        writeSqliteDirectory(m_dir.filePath(u"crowded-yo-indexed"_s), crowded, Structures::BuiltYoSame);
        m_yoIndexed = std::make_unique<Directory>(sqliteAlias(m_dir.filePath(u"yo-indexed"_s)));
        m_crowdedYoIndexed = std::make_unique<Directory>(sqliteAlias(m_dir.filePath(u"crowded-yo-indexed"_s)));
#endif
        // The indexed copy really is planned.
        ConditionBuilder conditions(PatternVariant::SingleDot);
        PersonsSearchFields f;
        f.name = u"иван"_s;
        const QString explained = m_indexed->explain(buildPersonsSearch(f, Edition::a(), conditions).rows);
        QVERIFY2(explained.contains(u"result-order ranges"_s), qPrintable(explained));
        QVERIFY(
            m_plain->explain(buildPersonsSearch(f, Edition::a(), conditions).rows).contains(u"no search structures"_s));
    }

    void persons_data()
    {
        addRows(personsCases());
    }

    void persons()
    {
        QFETCH(EditionId, edition);
        QFETCH(PersonsSearchFields, fields);
        compare(*m_plain, *m_indexed, personsSearch(edition, fields));
        compare(*m_plain, *m_yoIndexed, personsSearch(edition, fields, YoLetters::Same));
    }

    // Short name prefixes and fragments over crowded spellings, each with the other fields of the window: the
    // planned rows must come in the plain statement's order, not only as the same set.
    void crowdedCombinations_data()
    {
        addRows(crowdedCases());
    }

    void crowdedCombinations()
    {
        QFETCH(EditionId, edition);
        QFETCH(PersonsSearchFields, fields);
        compare(*m_crowdedPlain, *m_crowdedIndexed, personsSearch(edition, fields));
    }

    // With ё and е as one letter, the planned searches over structures built for it give what the plain statements
    // give with both sides folded. The editions differ in nothing that folding touches, and of the other fields
    // those with either letter and one of each kind of access are enough.
    void crowdedYoSame_data()
    {
        const QStringList others {
            u"nothing else"_s, u"house"_s, u"body"_s, u"street"_s, u"street house"_s, u"settlement ё"_s};
        std::vector<PersonsCase> cases = crowdedCases();
        std::erase_if(cases, [&](const PersonsCase& c) {
            const QString other = QString::fromUtf8(c.label).section(u" + "_s, 1).chopped(2);
            return c.edition != EditionId::A || !others.contains(other);
        });
        addRows(cases);
    }

    void crowdedYoSame()
    {
        QFETCH(EditionId, edition);
        QFETCH(PersonsSearchFields, fields);
        compare(*m_crowdedPlain, *m_crowdedYoIndexed, personsSearch(edition, fields, YoLetters::Same));
    }

    // Structures built for the other setting answer a search exactly as well: those of its searches that hold ё or е
    // run the plain statement, the others are planned.
    void foldedOtherwise_data()
    {
        QTest::addColumn<EditionId>("edition");
        QTest::addColumn<PersonsSearchFields>("fields");
        QTest::addColumn<YoLetters>("built");
        for (const PersonsCase& c : mixedFoldingCases()) {
            QTest::newRow(QByteArray("structures yo=same, search exact: " + c.label).constData())
                << c.edition << c.fields << YoLetters::Same;
            QTest::newRow(QByteArray("structures exact, search yo=same: " + c.label).constData())
                << c.edition << c.fields << YoLetters::Apart;
        }
    }

    void foldedOtherwise()
    {
        QFETCH(EditionId, edition);
        QFETCH(PersonsSearchFields, fields);
        QFETCH(YoLetters, built);
        const YoLetters searched = built == YoLetters::Same ? YoLetters::Apart : YoLetters::Same;
        Directory& indexed = built == YoLetters::Same ? *m_crowdedYoIndexed : *m_crowdedIndexed;
        const SearchStatements statements = personsSearch(edition, fields, searched);
        compare(*m_crowdedPlain, indexed, statements);
        const bool either = holdsYoOrYe(fields.name) || holdsYoOrYe(fields.street) || holdsYoOrYe(fields.settlement);
        const QString explained = indexed.explain(statements.rows);
        QVERIFY2(explained.contains(u"access path: the statement above (the search structures were built"_s) == either,
            qPrintable(explained));
    }

    // The phone lookup of an organisation of several hundred rows: rows, count and cursor as the plain statements
    // give them, wherever the typed number stands.
    void crowdedPhoneLookup_data()
    {
        QTest::addColumn<QString>("phone");
        // The organisation's numbers begin at 500000. The list adds one number with blanks around
        // it and 999, which no row has, so the cursor is also compared when there is nothing to
        // land on.
        for (const char* phone : kLookedUpPhones)
            QTest::newRow(phone) << QString::fromLatin1(phone);
    }

    void crowdedPhoneLookup()
    {
        QFETCH(QString, phone);
        for (EditionId edition : {EditionId::A, EditionId::B}) {
            const EnterpriseSearch search = phoneLookup(edition, phone);
            QVERIFY(search.phonePath);
            compare(*m_crowdedPlain, *m_crowdedIndexed, search.statements, search.typedPhone);
            const EnterpriseSearch yo = phoneLookup(edition, phone, YoLetters::Same);
            compare(*m_crowdedPlain, *m_crowdedYoIndexed, yo.statements, yo.typedPhone);
        }
    }

    // The cases above go through every kind of access path the planner has. It plans them itself, so that it holds
    // when run alone.
    void everyAccessPathWasTried_data()
    {
        QTest::addColumn<QString>("path");
        for (AccessPath path : kAccessPaths)
            QTest::newRow(accessPathName(path)) << QString::fromLatin1(accessPathName(path));
    }

    void everyAccessPathWasTried()
    {
        QFETCH(QString, path);
        // A pass over the whole search table is left for a name of wildcards alone over a directory with more
        // absent names than the planner adds up; the generated directories have a few hundred.
        if (path == QString::fromLatin1(accessPathName(AccessPath::Scan)))
            QSKIP("no generated directory has that many absent names");
        // QTest calls this function again for each path on the same object, so the first call that
        // gets here plans all the cases and the later ones reuse the list. A new list of cases
        // must be added here as well for its paths to count.
        if (!m_paths) {
            QStringList paths;
            for (const PersonsCase& c : personsCases())
                paths << accessPath(*m_indexed, personsSearch(c.edition, c.fields).rows);
            for (const PersonsCase& c : crowdedCases())
                paths << accessPath(*m_crowdedIndexed, personsSearch(c.edition, c.fields).rows);
            for (const char* phone : kLookedUpPhones) {
                for (EditionId edition : {EditionId::A, EditionId::B})
                    paths << accessPath(
                        *m_crowdedIndexed, phoneLookup(edition, QString::fromLatin1(phone)).statements.rows);
            }
            // Hundreds of cases share a few paths; with the repeats gone, the failure message
            // below is a short list of the paths that were found.
            paths.removeDuplicates();
            m_paths = paths;
        }
        QVERIFY2(m_paths->contains(path), qPrintable(m_paths->join(u'\n')));
    }

    void enterprises_data()
    {
        QTest::addColumn<EnterpriseSearchFields>("fields");
        const auto add = [](const char* label, EnterpriseSearchFields f) { QTest::newRow(label) << f; };
        add("all", EnterpriseSearchFields {});
        add("phone", EnterpriseSearchFields {.phone = u"200011"_s});
        add("phone with blank", EnterpriseSearchFields {.phone = u" 200011"_s});
        add("phone unknown", EnterpriseSearchFields {.phone = u"999999"_s});
        add("department", EnterpriseSearchFields {.department = u"бухгалтерия"_s});
        add("name contains", EnterpriseSearchFields {.name = u".ромаш"_s});
        add("name two letters", EnterpriseSearchFields {.name = u".ян"_s});
        add("name prefix", EnterpriseSearchFields {.name = u"оо"_s});
        add("flat and department", EnterpriseSearchFields {.flat = u"2"_s, .department = u"склад"_s});
        add("settlement shortcut", EnterpriseSearchFields {.settlement = u"Комета"_s});
        add("department ё", EnterpriseSearchFields {.department = u"приёмн"_s});
        add("department е and name", EnterpriseSearchFields {.department = u"приемн"_s, .name = u"ап"_s});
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
            compare(*m_plain, *m_indexed, search.statements, phone);
            // ё and е as one letter, over structures built for it.
            ConditionBuilder yoConditions(e.enterprisePatterns);
            const EnterpriseSearch yo = buildEnterpriseSearch(fields, e, yoConditions, YoLetters::Same);
            compare(*m_plain, *m_yoIndexed, yo.statements, phone);
        }
    }

    // A table changed by hand after its structures were built is searched with the plain statements.
    // Structures that no longer describe their table, or that were damaged, never change a result: the search
    // gives the rows of the plain statements over the same table, or one clear message.
    void damagedStructures_data()
    {
        QTest::addColumn<QString>("sqlite"); // statements run on the copy of the table file
        QTest::addColumn<QString>("postgres");
        QTest::newRow("a row changed") << u"UPDATE chast_am SET name = 'Zzz' WHERE rowid = 1"_s
                                       << u"UPDATE chast_am SET name = 'Zzz' WHERE id = 1"_s;
        // The new table has the old name and the same number of rows, but one name differs, so
        // neither the name nor the row count can show that the structures describe another table.
        QTest::newRow("table rebuilt by hand, same row count")
            << u"CREATE TABLE t AS SELECT * FROM chast_am; UPDATE t SET name = 'Zzz' WHERE rowid = 1; "
               "DROP TABLE chast_am; ALTER TABLE t RENAME TO chast_am"_s
            << u"CREATE TABLE t AS SELECT * FROM chast_am; UPDATE t SET name = 'Zzz' WHERE id = 1; "
               "DROP TABLE chast_am CASCADE; ALTER TABLE t RENAME TO chast_am"_s;
        // Takes out one rank in seven, 3, 10, 17 and so on, so the gaps lie all through the result
        // order and not only at its end.
        QTest::newRow("rows deleted from the search table") << u"DELETE FROM chast_am_search WHERE rank % 7 = 3"_s
                                                            << u"DELETE FROM chast_am_search WHERE rank % 7 = 3"_s;
        QTest::newRow("an index of the structures dropped")
            << u"DROP INDEX chast_am_search_name"_s << u"DROP INDEX chast_am_search_name"_s;
        // The updates have no WHERE, so each list in both tables is overwritten and a name search
        // meets damage whichever list it reads.
        QTest::newRow("posting lists damaged")
            << u"UPDATE chast_am_name_trigrams SET postings = x'ffffffffffffffffffff7f'; "
               "UPDATE chast_am_name_pieces SET postings = x'80'"_s
            << u"UPDATE chast_am_name_trigrams SET postings = '\\xffffffffffffffffffff7f'::bytea; "
               "UPDATE chast_am_name_pieces SET postings = '\\x80'::bytea"_s;
    }

    // Damages a copy of the persons table and its structures, then compares it with a reference
    // that has the same damage but no catalogue of structures. The shared directories are not
    // touched, so the order of the tests does not matter.
    void damagedStructures()
    {
        QFETCH(QString, sqlite);
        QFETCH(QString, postgres);
        // Counts the rows of data, so each gets databases or folders of its own and does not meet
        // the damage of the row before.
        static int round = 0;
        ++round;
#ifdef DIRDESK_TEST_POSTGRES
        Q_UNUSED(sqlite);
        const std::optional<PostgresServer> server = postgresServer();
        QVERIFY(server);
        const QString damaged = u"dirdesk_plan_damaged_%1"_s.arg(round);
        const QString reference = u"dirdesk_plan_reference_%1"_s.arg(round);
        createPostgresDatabase(*server, damaged);
        writePostgresDirectory(server->conninfo(damaged), generate(), Structures::Built);
        // Runs the statements over a connection of its own and tells whether all of them passed.
        // They are split at "; ", so that pair of characters must not stand inside a statement.
        const auto exec = [&](const QString& dbname, const QString& statements) {
            const QString connection = u"damage-"_s + dbname;
            bool ok = true;
            {
                // The inner block destroys the database handle and the query before
                // removeDatabase() is called; Qt warns that a connection is still in use when
                // either of them outlives it.
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connection);
                db.setConnectOptions(server->conninfo(dbname));
                ok = db.open();
                QSqlQuery q(db);
                // The statements are sent one by one because PostgreSQL refuses DROP DATABASE and
                // CREATE DATABASE inside a transaction, which several statements sent together
                // would form. After the first failure the rest are skipped.
                for (const QString& statement : statements.split(u"; "_s))
                    ok = ok && q.exec(statement);
                if (!ok)
                    qWarning("%s: %s", qPrintable(statements), qPrintable(q.lastError().text()));
                // The session has to end here: PostgreSQL does not copy a database as a template
                // while another session is connected to it, and the reference is made from the
                // damaged database in that way.
                db.close();
            }
            QSqlDatabase::removeDatabase(connection);
            return ok;
        };
        QVERIFY(exec(damaged, postgres));
        // The reference is the damaged database without its catalogue of structures: the plain statements.
        QVERIFY(exec(
            u"postgres"_s, u"DROP DATABASE IF EXISTS %1; CREATE DATABASE %1 TEMPLATE %2"_s.arg(reference, damaged)));
        // Only the reference loses the catalogue. Its persons table keeps the damage, so the plain
        // search shows what that table now holds, not what it held when the structures were built.
        QVERIFY(exec(reference, u"DROP TABLE dirdesk_search_meta"_s));
        // Opened only after the damage is done and the copy is made, so both directories see the
        // final state and no session of theirs blocks the copying.
        Directory indexed(postgresAlias(*server, damaged));
        Directory plain(postgresAlias(*server, reference));
#else
        Q_UNUSED(postgres);
        const QString damaged = m_dir.filePath(u"damaged-%1"_s.arg(round));
        const QString reference = m_dir.filePath(u"reference-%1"_s.arg(round));
        // Needs the sqlite3 command-line tool on the machine. A tool that cannot be started, does
        // not finish in time, crashes or returns an error code gives false, and the QVERIFY around
        // the call then ends the test.
        const auto sqlite3 = [](const QString& file, const QString& statements) {
            QProcess tool;
            tool.start(u"sqlite3"_s, {file, statements});
            return tool.waitForFinished() && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
        };
        // Both folders get the same files and the same damage. QFile::copy() does not overwrite an
        // existing file, so it relies on the new folder names of each round.
        for (const QString& dir : {damaged, reference}) {
            QVERIFY(QDir().mkpath(dir));
            for (const QString& file : {SqliteEngine::personsFileName(), SqliteEngine::enterprisesFileName()})
                QVERIFY(QFile::copy(QDir(m_dir.filePath(u"indexed"_s)).filePath(file), QDir(dir).filePath(file)));
            QVERIFY(sqlite3(QDir(dir).filePath(SqliteEngine::personsFileName()), sqlite));
        }
        QVERIFY(
            sqlite3(QDir(reference).filePath(SqliteEngine::personsFileName()), u"DROP TABLE dirdesk_search_meta"_s));
        Directory indexed(sqliteAlias(damaged));
        Directory plain(sqliteAlias(reference));
#endif
        // The name zzz asks for the value that two of the damages write into a row, which
        // structures built earlier do not know. The others are a prefix, a fragment and two
        // prefixes with a fragment after them.
        for (const QString& name : {u"zzz"_s, u"иван"_s, u".ов"_s, u"иванов.иван"_s, u"ив.ова"_s}) {
            ConditionBuilder conditions(PatternVariant::SingleDot);
            PersonsSearchFields f;
            f.name = name;
            compare(plain, indexed, buildPersonsSearch(f, Edition::a(), conditions));
            // The name is kept and a house is added, so the same damage is also met by a search
            // that has to combine two conditions.
            f.house = u"7"_s;
            compare(plain, indexed, buildPersonsSearch(f, Edition::a(), conditions));
        }
    }
};

QTEST_GUILESS_MAIN(PlannerEquivalenceTest)
#include "tst_planner_equivalence.moc"
