// Writes the window tests' directory, with a few dozen ordinary subscribers around it, into a data directory
// and an INI file naming it as firms1: for the smoke test and for screenshots before a demo directory exists.
// usage: write_ui_fixture DIR

#include "tests/ui/UiFixture.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

// Rows are gathered in memory first, the fixed ones from windowRows and then the generated ones,
// and written in one go. A wrong argument count ends with 2 before anything touches the disk.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: write_ui_fixture DIR\n", stderr);
        return 2;
    }
    // The path goes into the alias and the printed result, so it is made independent of the
    // current directory.
    const QString dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(dir);
    DirectoryRows rows = windowRows();
    const QStringList surnames {
        u"Иванов"_s, u"Петров"_s, u"Смирнов"_s, u"Кузнецов"_s, u"Попов"_s, u"Соколов"_s, u"Лебедев"_s, u"Козлов"_s};
    const QStringList names {u"Александр"_s, u"Сергей"_s, u"Дмитрий"_s, u"Андрей"_s, u"Алексей"_s};
    const QStringList patronymics {u"Иванович"_s, u"Петрович"_s, u"Сергеевич"_s, u"Николаевич"_s};
    const QStringList streets {
        u"Ленина ул."_s, u"Мира пр."_s, u"Строителей ул."_s, u"Амурская ул."_s, u"Пионерская ул."_s};
    const QStringList settlements {u"Амурск"_s, u"Эльбан"_s, u"Падали"_s, u"Вознесенское"_s};
    // The columns repeat with different periods, so neighbouring rows differ while every run gives
    // the same data: row 10 takes surnames[2], names[3] and patronymics[1].
    for (int i = 0; i < 96; ++i) {
        const QString name = QStringList {surnames[i % surnames.size()], names[(i / 3) % names.size()],
            patronymics[(i / 7) % patronymics.size()]}
                                 .join(u' ');
        // Every fourth person gets a ten-digit number, too large for a 32-bit int: row 4 has
        // 4200005428, row 5 has 220485.
        const QString phone = i % 4 == 0 ? QString::number(4200000000LL + 1357 * i) : QString::number(220000 + 97 * i);
        rows.persons.push_back({i % 19 == 0 ? QVariant(u"!"_s) : null(), name, streets[i % streets.size()],
            QString::number(1 + i % 40), i % 5 == 0 ? u"2"_s : u"0"_s, QString::number(1 + (i * 7) % 120), phone,
            settlements[i % settlements.size()]});
    }
    const QStringList departments {u"Приёмная"_s, u"Бухгалтерия"_s, u"Отдел кадров"_s, u"Склад"_s, u"Диспетчерская"_s};
    const QStringList firms {
        u"Амурский ЦКК"_s, u"Школа № 2"_s, u"Больница городская"_s, u"Почта России, отделение 1"_s};
    // The firm also indexes streets, which must therefore have at least as many entries as firms.
    // Each firm has a block of 100 phone numbers: firm 1, department 2 gets 240102, clear of the
    // generated persons' six-digit numbers, which end at 229215.
    for (int f = 0; f < firms.size(); ++f) {
        for (int d = 0; d < departments.size(); ++d) {
            rows.enterprises.push_back(
                {d == 2 ? QVariant(u"!"_s) : null(), firms[f], streets[f], QString::number(3 + f), u"0"_s,
                    QString::number(d), QString::number(240000 + 100 * f + d), u"Амурск"_s, departments[d]});
        }
    }
    writeSqliteDirectory(dir, rows);
    const QString config = writeConfig(dir, sqliteAlias(dir));
    std::printf("%s\n", qPrintable(config));
    return 0;
}
