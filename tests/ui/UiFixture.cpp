#include "tests/ui/UiFixture.h"

namespace dirdesk::test {

namespace {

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
    rows.persons = {
        person(u"!"_qs, u"Абрамов Иван Петрович"_qs, u"Ленина ул."_qs, u"12"_qs, u"0"_qs, u"5"_qs, u"1421234567"_qs,
            u"Амурск"_qs),
        person(null(), u"Белова Анна Сергеевна"_qs, u"Мира пр."_qs, u"3"_qs, u"1"_qs, u"0"_qs, u"4212345678"_qs,
            u"Амурск"_qs),
        person(u"!!"_qs, u"Васин Олег Ильич"_qs, u"Садовая ул."_qs, u"7"_qs, u"00"_qs, u"10"_qs, u"342000"_qs,
            u"Комсомольск-на-Амуре"_qs),
        person(
            null(), u"Гусев Пётр Андреевич"_qs, u"Лесная ул."_qs, u"1"_qs, u"0"_qs, u"0"_qs, u"425"_qs, u"Осиновка"_qs),
        person(u""_qs, u"Дмитриева Ольга Николаевна"_qs, u"Школьная ул."_qs, u"15"_qs, u"2"_qs, u"8"_qs, u"123456"_qs,
            u"Амгунь"_qs),
        person(
            null(), u"Егоров Семён Павлович"_qs, u"Ленина ул."_qs, u"40"_qs, u"0"_qs, u"12"_qs, null(), u"Амурск"_qs),
        person(
            null(), u"Ежова Нина Петровна"_qs, u"Мира пр."_qs, u"5"_qs, u"0"_qs, u"3"_qs, u"654321"_qs, u"Амурск"_qs),
    };
    rows.enterprises = {
        enterprise(null(), u"Аптека Здоровье"_qs, u"Ленина ул."_qs, u"2"_qs, u"0"_qs, u"0"_qs, u"1421234567"_qs,
            u"Амурск"_qs, u"Касса"_qs),
        enterprise(u"!"_qs, u"Библиотека городская"_qs, u"Мира пр."_qs, u"8"_qs, u"1"_qs, u"0"_qs, u"4212345678"_qs,
            u"Амурск"_qs, u"Абонемент"_qs),
        enterprise(null(), u"Вокзал"_qs, u"Вокзальная пл."_qs, u"1"_qs, u"0"_qs, u"2"_qs, u"342000"_qs, u"Амурск"_qs,
            u"Справочная"_qs),
        enterprise(null(), u"Гараж автобусный"_qs, u"Западная ул."_qs, u"9"_qs, u"0"_qs, u"0"_qs, u"425"_qs,
            u"Амурск"_qs, u"Диспетчер"_qs),
        enterprise(null(), u"Детский сад Берёзка"_qs, u"Школьная ул."_qs, u"4"_qs, u"2"_qs, u"0"_qs, u"123456"_qs,
            u"Амурск"_qs, u"Заведующая"_qs),
        enterprise(null(), u"Завод Прогресс"_qs, u"Заводская ул."_qs, u"1"_qs, u"0"_qs, u"0"_qs, u"421111"_qs,
            u"Амурск"_qs, u"Приёмная"_qs),
        enterprise(null(), u"Завод Прогресс"_qs, u"Заводская ул."_qs, u"1"_qs, u"0"_qs, u"12"_qs, u"422222"_qs,
            u"Амурск"_qs, u"Бухгалтерия"_qs),
        enterprise(u"!"_qs, u"Завод Прогресс"_qs, u"Заводская ул."_qs, u"1"_qs, u"0"_qs, u"14"_qs, u"423333"_qs,
            u"Амурск"_qs, u"Директор"_qs),
    };
    return rows;
}

} // namespace dirdesk::test
