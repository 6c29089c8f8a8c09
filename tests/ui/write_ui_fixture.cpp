// Writes the window tests' directory, with a few dozen ordinary subscribers around it, into a data directory
// and an INI file naming it as firms1: for the smoke test and for screenshots before a demo directory exists.
// usage: write_ui_fixture DIR

#include "tests/ui/UiFixture.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace dirdesk;
using namespace dirdesk::test;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: write_ui_fixture DIR\n", stderr);
        return 2;
    }
    const QString dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(dir);
    DirectoryRows rows = windowRows();
    const QStringList surnames {u"Иванов"_qs, u"Петров"_qs, u"Смирнов"_qs, u"Кузнецов"_qs, u"Попов"_qs, u"Соколов"_qs,
        u"Лебедев"_qs, u"Козлов"_qs};
    const QStringList names {u"Александр"_qs, u"Сергей"_qs, u"Дмитрий"_qs, u"Андрей"_qs, u"Алексей"_qs};
    const QStringList patronymics {u"Иванович"_qs, u"Петрович"_qs, u"Сергеевич"_qs, u"Николаевич"_qs};
    const QStringList streets {
        u"Ленина ул."_qs, u"Мира пр."_qs, u"Строителей ул."_qs, u"Амурская ул."_qs, u"Пионерская ул."_qs};
    const QStringList settlements {u"Амурск"_qs, u"Эльбан"_qs, u"Падали"_qs, u"Вознесенское"_qs};
    for (int i = 0; i < 96; ++i) {
        const QString name = QStringList {surnames[i % surnames.size()], names[(i / 3) % names.size()],
            patronymics[(i / 7) % patronymics.size()]}
                                 .join(u' ');
        const QString phone = i % 4 == 0 ? QString::number(4200000000LL + 1357 * i) : QString::number(220000 + 97 * i);
        rows.persons.push_back({i % 19 == 0 ? QVariant(u"!"_qs) : null(), name, streets[i % streets.size()],
            QString::number(1 + i % 40), i % 5 == 0 ? u"2"_qs : u"0"_qs, QString::number(1 + (i * 7) % 120), phone,
            settlements[i % settlements.size()]});
    }
    const QStringList departments {
        u"Приёмная"_qs, u"Бухгалтерия"_qs, u"Отдел кадров"_qs, u"Склад"_qs, u"Диспетчерская"_qs};
    const QStringList firms {
        u"Амурский ЦКК"_qs, u"Школа № 2"_qs, u"Больница городская"_qs, u"Почта России, отделение 1"_qs};
    for (int f = 0; f < firms.size(); ++f) {
        for (int d = 0; d < departments.size(); ++d) {
            rows.enterprises.push_back(
                {d == 2 ? QVariant(u"!"_qs) : null(), firms[f], streets[f], QString::number(3 + f), u"0"_qs,
                    QString::number(d), QString::number(240000 + 100 * f + d), u"Амурск"_qs, departments[d]});
        }
    }
    writeSqliteDirectory(dir, rows);
    const QString config = writeConfig(dir, sqliteAlias(dir));
    std::printf("%s\n", qPrintable(config));
    return 0;
}
