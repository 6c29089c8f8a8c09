// The settlement shortcuts of both editions and both windows, and what the pattern rules make of them.

#include "search/PatternRules.h"
#include "search/SettlementShortcut.h"

#include <QTest>

using namespace Qt::StringLiterals;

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
        // Edition A keeps the first three letters in the case they were typed and puts "%" in
        // place of the rest: "Комета-2" gives "Ком%". The pattern rules then add their own closing
        // wildcard, hence "Ком%%".
        QTest::newRow("A persons Комета-2") << EditionId::A << P << u"Комета-2"_s << u"Ком%"_s << u"Ком%%"_s;
        QTest::newRow("A persons осина") << EditionId::A << P << u"осина"_s << u"оси%"_s << u"оси%%"_s;
        QTest::newRow("A persons лесной") << EditionId::A << P << u"лесной"_s << u"лесной"_s << u"лесной%"_s;
        QTest::newRow("A persons ко") << EditionId::A << P << u"ко"_s << u"ко"_s << u"ко%"_s;
        QTest::newRow("A persons КОМ exactly") << EditionId::A << P << u"КОМ"_s << u"КОМ%"_s << u"КОМ%%"_s;
        QTest::newRow("A persons dots dropped") << EditionId::A << P << u"ком.и.."_s << u"ком%"_s << u"ком%%"_s;
        // The match starts at the very first character, so a leading dot prevents it, and the dot
        // then becomes a wildcard as in any other text.
        QTest::newRow("A persons leading dot") << EditionId::A << P << u".ком"_s << u".ком"_s << u"%ком%"_s;
        // These are Latin letters, other characters than the Cyrillic ones they look like, so
        // nothing is rewritten.
        QTest::newRow("A persons latin look-alike") << EditionId::A << P << u"KOM"_s << u"KOM"_s << u"KOM%"_s;
        QTest::newRow("A persons empty") << EditionId::A << P << QString() << QString() << QString();
        // In LIKE an underscore stands for exactly one character, so the enterprise form wants
        // three characters ahead of the name. Text that matches no shortcut, as in the next row,
        // gets no underscores.
        QTest::newRow("A enterprise Комета-2") << EditionId::A << E << u"Комета-2"_s << u"___Ком%"_s << u"___Ком%%"_s;
        QTest::newRow("A enterprise лесной") << EditionId::A << E << u"лесной"_s << u"лесной"_s << u"лесной%"_s;
        QTest::newRow("A enterprise ОСИНОВКА") << EditionId::A << E << u"ОСИНОВКА"_s << u"___ОСИ%"_s << u"___ОСИ%%"_s;

        for (DirectoryWindow w : {P, E}) {
            const char* name = w == P ? "persons" : "enterprise";
            // Edition B completes a beginning to the whole name: "ам" gives "%АМУРСК" and "амг.."
            // gives "%АМГУНЬ". Other text only gets "%" in front and keeps its case.
            QTest::addRow("B %s ам", name) << EditionId::B << w << u"ам"_s << u"%АМУРСК"_s << u"%АМУРСК%"_s;
            QTest::addRow("B %s Амгунь", name) << EditionId::B << w << u"Амгунь"_s << u"%АМГУНЬ"_s << u"%АМГУНЬ%"_s;
            QTest::addRow("B %s амурск", name) << EditionId::B << w << u"амурск"_s << u"%амурск"_s << u"%амурск%"_s;
            QTest::addRow("B %s лесной", name) << EditionId::B << w << u"лесной"_s << u"%лесной"_s << u"%лесной%"_s;
            QTest::addRow("B %s empty", name) << EditionId::B << w << QString() << u"%"_s << u"%%"_s;
            // The blank is not trimmed, so "ам " no longer matches the short form and stays as
            // typed.
            QTest::addRow("B %s ам blank", name) << EditionId::B << w << u"ам "_s << u"%ам "_s << u"%ам %"_s;
            QTest::addRow("B %s амг dots", name) << EditionId::B << w << u"амг.."_s << u"%АМГУНЬ"_s << u"%АМГУНЬ%"_s;
            QTest::addRow("B %s leading dot", name) << EditionId::B << w << u".лес"_s << u"%.лес"_s << u"%%лес%"_s;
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
        // Edition A's empty field ends here: with no text left there is no pattern to compare.
        if (rewritten.isEmpty())
            return;
        // No fixed head is asked for, so a leading wildcard in the expected pattern comes from the
        // shortcut or from a typed dot.
        QCOMPARE(likePattern(rewritten, e.patternsFor(window), false), std::optional<QString>(pattern));
    }
};

QTEST_GUILESS_MAIN(SettlementShortcutTest)
#include "tst_settlement_shortcut.moc"
