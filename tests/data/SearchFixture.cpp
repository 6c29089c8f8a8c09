/*
 * Holds two fixed tables, persons and enterprises, as rows of variants whose meaning comes from
 * their position. Each table is a function-local static, built on the first call and handed out by
 * reference, so the references stay valid until the program ends. A third function puts both into
 * one DirectoryRows for code that wants the whole directory. Expectations name rows by index, so
 * new rows belong at the end, and a changed value can alter which searches match.
 */
#include "tests/data/SearchFixture.h"

namespace dirdesk::test {

namespace {

// fromUtf16 is given no length and reads up to the terminating zero, so the argument must be a
// zero-terminated string such as a literal.
QVariant t(const char16_t* text)
{
    return QVariant(QString::fromUtf16(text));
}

} // namespace

// Rows 0 and 2 differ only in the phone, so any order that leaves it out has a tie. Houses "12",
// "012" and "12а" tell text from number comparison, and bodies "а" and "А" differ only in case.
// Rows 7, 8 and 10 hold a percent sign, an underscore and a backslash as plain data, which a
// search must not take for pattern characters.
const std::vector<Row>& fixturePersons()
{
    // hidden, name, street, house, body, flat, phone, settlement
    static const std::vector<Row> rows {
        /* 0 */ {null(), t(u"Иванов Иван Иванович"), t(u"ул. Ленина"), t(u"12"), t(u"0"), t(u"5"), t(u"123456"),
            t(u"Комсомольск")},
        /* 1 */
        {t(u"!"), t(u"иванова Анна Петровна"), t(u"ул. Ленина"), t(u"12"), t(u"а"), t(u"0"), t(u"4212345678"),
            t(u"Комсомольск")},
        /* 2 */
        {null(), t(u"Иванов Иван Иванович"), t(u"ул. Ленина"), t(u"12"), t(u"0"), t(u"5"), t(u"223344"),
            t(u"Комсомольск")},
        /* 3 */ {null(), t(u"Петров Пётр"), t(u"пр-т Мира"), t(u"12а"), t(u"А"), t(u"7"), null(), t(u"Осиновая Речка")},
        /* 4 */
        {null(), t(u"Сидоров О'Брайен"), t(u"ул. Мира"), t(u"012"), t(u"1"), t(u"3"), t(u"345678"), t(u"Амурск")},
        /* 5 */ {null(), t(u"ЁЛКИН Ёж"), t(u"ул. Ёлочная"), t(u"1"), null(), t(u"2"), t(u"111111"), t(u"Амгунь")},
        /* 6 */ {null(), t(u"Ґалицький Іван"), t(u"вул. Шевченка"), t(u"3"), t(u"0"), t(u"0"), t(u"222222"), null()},
        /* 7 */ {null(), null(), t(u"ул. 50% скидки"), t(u"5"), t(u"0"), t(u"1"), t(u"555555"), t(u"Лесной")},
        /* 8 */ {null(), t(u"Иванов_ Иван"), t(u"ул. Ленина"), t(u"12"), t(u"0"), t(u"5"), t(u""), t(u"Комсомольск")},
        /* 9 */
        {t(u"!!"), t(u"Кузнецов Кузьма"), t(u"ул. Ленинградская"), t(u"4"), t(u"Б"), t(u"10"), t(u"342000"),
            t(u"с. Комсомольское")},
        /*10 */ {null(), t(u"Back\\slash Ltd"), t(u"ул. Мира"), t(u"2"), t(u"0"), t(u"0"), t(u"777777"), t(u"Лесной")},
    };
    return rows;
}

// Has a ninth column, the comment, which the persons lack. Rows 0 and 2 are equal in every column,
// and row 9 differs from them in the comment alone, so removing duplicates must take the comment
// into account. Rows 7 and 8 share the phone 444000 under different names, and row 4 has the same
// phone as person 1.
const std::vector<Row>& fixtureEnterprises()
{
    // hidden, name, street, house, body, flat, phone, settlement, comment
    static const std::vector<Row> rows {
        /* 0 */ {null(), t(u"ООО «Ромашка»"), t(u"ул. Мира"), t(u"1"), t(u"0"), t(u"10"), t(u"111000"),
            t(u"Комсомольск"), t(u"приёмная")},
        /* 1 */
        {null(), t(u"ООО «Ромашка»"), t(u"ул. Мира"), t(u"1"), t(u"0"), t(u"11"), t(u"111001"), t(u"Комсомольск"),
            t(u"бухгалтерия")},
        /* 2 */
        {null(), t(u"ООО «Ромашка»"), t(u"ул. Мира"), t(u"1"), t(u"0"), t(u"10"), t(u"111000"), t(u"Комсомольск"),
            t(u"приёмная")},
        /* 3 */
        {t(u"!"), t(u"ООО «Ромашка»"), t(u"ул. Мира"), t(u"1"), t(u"0"), t(u"12"), null(), t(u"Комсомольск"),
            t(u"склад")},
        /* 4 */
        {null(), t(u"Завод «Прогресс»"), t(u"ул. Заводская"), t(u"7"), t(u"0"), t(u"0"), t(u"4212345678"), t(u"Амурск"),
            t(u"приёмная директора")},
        /* 5 */
        {null(), t(u"Завод «Прогресс»"), t(u"ул. Заводская"), t(u"7"), t(u"0"), t(u"0"), t(u"222000"), t(u"Амурск"),
            t(u"Бухгалтерия")},
        /* 6 */
        {null(), t(u"Школа №1"), t(u"ул. Ленина"), t(u"3"), t(u"0"), t(u"0"), t(u"333000"), t(u"с. Комсомольское"),
            t(u"учительская")},
        /* 7 */ {null(), t(u"Аптека"), t(u"ул. Ленина"), t(u"5"), t(u"0"), t(u"0"), t(u"444000"), t(u"Лесной"), null()},
        /* 8 */ {null(), t(u"Аптека №2"), t(u"ул. Ленина"), t(u"6"), t(u"0"), t(u"0"), t(u"444000"), null(), null()},
        /* 9 */
        {null(), t(u"ООО «Ромашка»"), t(u"ул. Мира"), t(u"1"), t(u"0"), t(u"10"), t(u"111000"), t(u"Комсомольск"),
            t(u"бухгалтерия")},
    };
    return rows;
}

// Persons go first. Both tables have the same C++ type, so their order here is what tells them
// apart.
DirectoryRows fixtureRows()
{
    return DirectoryRows {fixturePersons(), fixtureEnterprises()};
}

} // namespace dirdesk::test
