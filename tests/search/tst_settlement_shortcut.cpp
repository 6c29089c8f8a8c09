// The settlement shortcuts of both editions and both windows, and what the pattern rules make of them.

#include "search/PatternRules.h"
#include "search/SettlementShortcut.h"

#include <QTest>

using namespace dirdesk;

Q_DECLARE_METATYPE(dirdesk::EditionId)
Q_DECLARE_METATYPE(dirdesk::DirectoryWindow)

class SettlementShortcutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shortcuts_data()
    {
        QTest::addColumn<EditionId>("edition");
        QTest::addColumn<DirectoryWindow>("window");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("pattern");

        const auto P = DirectoryWindow::Persons;
        const auto E = DirectoryWindow::Enterprise;
        QTest::newRow("A persons Комета-2") << EditionId::A << P << u"Комета-2"_qs << u"Ком%"_qs << u"Ком%%"_qs;
        QTest::newRow("A persons осина") << EditionId::A << P << u"осина"_qs << u"оси%"_qs << u"оси%%"_qs;
        QTest::newRow("A persons лесной") << EditionId::A << P << u"лесной"_qs << u"лесной"_qs << u"лесной%"_qs;
        QTest::newRow("A persons ко") << EditionId::A << P << u"ко"_qs << u"ко"_qs << u"ко%"_qs;
        QTest::newRow("A persons КОМ exactly") << EditionId::A << P << u"КОМ"_qs << u"КОМ%"_qs << u"КОМ%%"_qs;
        QTest::newRow("A persons dots dropped") << EditionId::A << P << u"ком.и.."_qs << u"ком%"_qs << u"ком%%"_qs;
        QTest::newRow("A persons leading dot") << EditionId::A << P << u".ком"_qs << u".ком"_qs << u"%ком%"_qs;
        QTest::newRow("A persons latin look-alike") << EditionId::A << P << u"KOM"_qs << u"KOM"_qs << u"KOM%"_qs;
        QTest::newRow("A persons empty") << EditionId::A << P << QString() << QString() << QString();
        QTest::newRow("A enterprise Комета-2")
            << EditionId::A << E << u"Комета-2"_qs << u"___Ком%"_qs << u"___Ком%%"_qs;
        QTest::newRow("A enterprise лесной") << EditionId::A << E << u"лесной"_qs << u"лесной"_qs << u"лесной%"_qs;
        QTest::newRow("A enterprise ОСИНОВКА")
            << EditionId::A << E << u"ОСИНОВКА"_qs << u"___ОСИ%"_qs << u"___ОСИ%%"_qs;

        for (DirectoryWindow w : {P, E}) {
            const char* name = w == P ? "persons" : "enterprise";
            QTest::addRow("B %s ам", name) << EditionId::B << w << u"ам"_qs << u"%АМУРСК"_qs << u"%АМУРСК%"_qs;
            QTest::addRow("B %s Амгунь", name) << EditionId::B << w << u"Амгунь"_qs << u"%АМГУНЬ"_qs << u"%АМГУНЬ%"_qs;
            QTest::addRow("B %s амурск", name) << EditionId::B << w << u"амурск"_qs << u"%амурск"_qs << u"%амурск%"_qs;
            QTest::addRow("B %s лесной", name) << EditionId::B << w << u"лесной"_qs << u"%лесной"_qs << u"%лесной%"_qs;
            QTest::addRow("B %s empty", name) << EditionId::B << w << QString() << u"%"_qs << u"%%"_qs;
            QTest::addRow("B %s ам blank", name) << EditionId::B << w << u"ам "_qs << u"%ам "_qs << u"%ам %"_qs;
            QTest::addRow("B %s амг dots", name) << EditionId::B << w << u"амг.."_qs << u"%АМГУНЬ"_qs << u"%АМГУНЬ%"_qs;
            QTest::addRow("B %s leading dot", name) << EditionId::B << w << u".лес"_qs << u"%.лес"_qs << u"%%лес%"_qs;
        }
    }

    void shortcuts()
    {
        QFETCH(EditionId, edition);
        QFETCH(DirectoryWindow, window);
        QFETCH(QString, typed);
        QFETCH(QString, output);
        QFETCH(QString, pattern);
        const Edition& e = Edition::byId(edition);
        const QString rewritten = applySettlementShortcut(typed, e.settlementShortcuts, window);
        QCOMPARE(rewritten, output);
        if (rewritten.isEmpty())
            return;
        QCOMPARE(likePattern(rewritten, e.patternsFor(window), false), std::optional<QString>(pattern));
    }
};

QTEST_GUILESS_MAIN(SettlementShortcutTest)
#include "tst_settlement_shortcut.moc"
