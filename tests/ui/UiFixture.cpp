/*
 * Builds the rows of a small directory in memory, which the form tests write into a SQLite or
 * PostgreSQL database and then search. Two helpers put the values of one row into column order,
 * and windowRows gathers their results into the two tables. Nothing is kept between calls, so both
 * databases start from the same content. The tests expect exact counts, row positions and phones
 * from these rows, so a change here changes their expectations.
 */
#include "tests/ui/UiFixture.h"

using namespace Qt::StringLiterals;

namespace dirdesk::test {

namespace {

// The marker and the phone are QVariant because either may be null; the other columns hold text in
// each row. The order of the values is the column order of the table.
Row person(QVariant hidden, const QString& name, const QString& street, const QString& house, const QString& body,
    const QString& flat, QVariant phone, const QString& settlement)
{
    return {std::move(hidden), name, street, house, body, flat, std::move(phone), settlement};
}

Row enterprise(QVariant hidden, const QString& name, const QString& street, const QString& house, const QString& body,
    const QString& flat, QVariant phone, const QString& settlement, const QString& comment)
{
    return {std::move(hidden), name, street, house, body, flat, std::move(phone), settlement, comment};
}

} // namespace

DirectoryRows windowRows()
{
    DirectoryRows rows;
    // Егоров and Ежова share a first letter, Абрамов and Егоров the street Ленина, Белова and
    // Ежова the street Мира, so one search can return two rows.
    rows.persons = {
        person(
            u"!"_s, u"Абрамов Иван Петрович"_s, u"Ленина ул."_s, u"12"_s, u"0"_s, u"5"_s, u"1421234567"_s, u"Амурск"_s),
        person(null(), u"Белова Анна Сергеевна"_s, u"Мира пр."_s, u"3"_s, u"1"_s, u"0"_s, u"4212345678"_s, u"Амурск"_s),
        person(u"!!"_s, u"Васин Олег Ильич"_s, u"Садовая ул."_s, u"7"_s, u"00"_s, u"10"_s, u"342000"_s,
            u"Комсомольск-на-Амуре"_s),
        person(null(), u"Гусев Пётр Андреевич"_s, u"Лесная ул."_s, u"1"_s, u"0"_s, u"0"_s, u"425"_s, u"Осиновка"_s),
        person(u""_s, u"Дмитриева Ольга Николаевна"_s, u"Школьная ул."_s, u"15"_s, u"2"_s, u"8"_s, u"123456"_s,
            u"Амгунь"_s),
        person(null(), u"Егоров Семён Павлович"_s, u"Ленина ул."_s, u"40"_s, u"0"_s, u"12"_s, null(), u"Амурск"_s),
        person(null(), u"Ежова Нина Петровна"_s, u"Мира пр."_s, u"5"_s, u"0"_s, u"3"_s, u"654321"_s, u"Амурск"_s),
    };
    // The three rows of Завод Прогресс differ in flat, phone, comment and marker, so a search for
    // one of their phones can show which row becomes current.
    rows.enterprises = {
        enterprise(null(), u"Аптека Здоровье"_s, u"Ленина ул."_s, u"2"_s, u"0"_s, u"0"_s, u"1421234567"_s, u"Амурск"_s,
            u"Касса"_s),
        enterprise(u"!"_s, u"Библиотека городская"_s, u"Мира пр."_s, u"8"_s, u"1"_s, u"0"_s, u"4212345678"_s,
            u"Амурск"_s, u"Абонемент"_s),
        enterprise(null(), u"Вокзал"_s, u"Вокзальная пл."_s, u"1"_s, u"0"_s, u"2"_s, u"342000"_s, u"Амурск"_s,
            u"Справочная"_s),
        enterprise(null(), u"Гараж автобусный"_s, u"Западная ул."_s, u"9"_s, u"0"_s, u"0"_s, u"425"_s, u"Амурск"_s,
            u"Диспетчер"_s),
        enterprise(null(), u"Детский сад Берёзка"_s, u"Школьная ул."_s, u"4"_s, u"2"_s, u"0"_s, u"123456"_s,
            u"Амурск"_s, u"Заведующая"_s),
        enterprise(null(), u"Завод Прогресс"_s, u"Заводская ул."_s, u"1"_s, u"0"_s, u"0"_s, u"421111"_s, u"Амурск"_s,
            u"Приёмная"_s),
        enterprise(null(), u"Завод Прогресс"_s, u"Заводская ул."_s, u"1"_s, u"0"_s, u"12"_s, u"422222"_s, u"Амурск"_s,
            u"Бухгалтерия"_s),
        enterprise(u"!"_s, u"Завод Прогресс"_s, u"Заводская ул."_s, u"1"_s, u"0"_s, u"14"_s, u"423333"_s, u"Амурск"_s,
            u"Директор"_s),
    };
    return rows;
}

} // namespace dirdesk::test
