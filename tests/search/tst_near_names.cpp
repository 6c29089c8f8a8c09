// Names near a typed one: the spellings that sound alike, the edits that a caller's or a clerk's slip makes, and the
// order they are offered in, against the misspellings an inquiry desk hears.

#include "search/NearNames.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace dirdesk;

// Follows a misspelt name through the search: the sound key and the edit distance, the ranked
// words that come from them, and the full suggestions with their counts.
class NearNamesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void soundAlike_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("alike");
        // Only the equality of two keys is tested, here and in the rows below, so the form of the
        // key itself may change freely.
        QTest::newRow("final в as ф") << u"иваноф"_s << u"иванов"_s << true;
        QTest::newRow("о as а") << u"ивонов"_s << u"иванов"_s << true;
        QTest::newRow("ё as е") << u"семёнов"_s << u"семенов"_s << true;
        QTest::newRow("е as и") << u"кузницов"_s << u"кузнецов"_s << true;
        QTest::newRow("я as и") << u"дьяков"_s << u"дьиков"_s << true;
        QTest::newRow("тс as ц") << u"молодетс"_s << u"молодец"_s << true;
        QTest::newRow("doubled consonant") << u"кассиль"_s << u"касиль"_s << true;
        QTest::newRow("final д as т") << u"сад"_s << u"сат"_s << true;
        // The counterpart of the row above: д and т are merged at the end of a word but kept apart
        // between vowels.
        QTest::newRow("д inside stays") << u"радов"_s << u"ратов"_s << false;
        QTest::newRow("other consonant") << u"ткаченко"_s << u"тканенко"_s << false;
        // Vowels are merged in groups, not all together: о goes with а, but у does not go with о.
        QTest::newRow("other vowel") << u"иванов"_s << u"иванув"_s << false;
    }

    void soundAlike()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, alike);
        QCOMPARE(soundKey(a) == soundKey(b), alike);
    }

    void editDistance_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("distance");
        QTest::newRow("same") << u"шварц"_s << u"шварц"_s << 2 << 0;
        QTest::newRow("one letter other") << u"шварц"_s << u"шварс"_s << 2 << 1;
        // Two neighbouring letters exchanged cost one edit. Plain insert, delete and replace would
        // need two.
        QTest::newRow("adjacent swap is one") << u"ткаченко"_s << u"ктаченко"_s << 2 << 1;
        QTest::newRow("swap inside") << u"кузнецов"_s << u"кузенцов"_s << 2 << 1;
        QTest::newRow("a letter less") << u"иванов"_s << u"иванв"_s << 2 << 1;
        QTest::newRow("a letter more") << u"иванов"_s << u"иваанов"_s << 2 << 1;
        QTest::newRow("two edits") << u"тканенко"_s << u"ткаченка"_s << 2 << 2;
        // Four letters differ, yet the result is 3: past the limit, the function returns limit + 1
        // instead of the true distance. Callers may only read it as "too far".
        QTest::newRow("past the limit") << u"иванов"_s << u"петров"_s << 2 << 3;
        // The lengths are 2 and 9, so at least seven edits are needed; the answer is capped at 3
        // all the same.
        QTest::newRow("lengths alone past it") << u"ян"_s << u"янковский"_s << 2 << 3;
        QTest::newRow("empty") << QString() << u"ян"_s << 2 << 2;
    }

    void editDistance()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, limit);
        QFETCH(int, distance);
        // Qualified because the test method hides the function of the same name. The second check,
        // with the arguments swapped, requires the distance to be symmetric.
        QCOMPARE(dirdesk::editDistance(a, b, limit), distance);
        QCOMPARE(dirdesk::editDistance(b, a, limit), distance);
    }

    // The words of a small directory, most rows first, and what each misspelling is offered.
    void nearWords_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered");
        // ивонов is two letters away from what was typed, but it has the same sound key.
        QTest::newRow("sounds alike first") << u"иваноф"_s << QStringList {u"иванов"_s, u"ивонов"_s};
        QTest::newRow("ё and е") << u"семенов"_s << QStringList {u"семёнов"_s};
        QTest::newRow("a letter other") << u"шварс"_s << QStringList {u"шварц"_s};
        QTest::newRow("two spellings by ear") << u"кузнецоф"_s << QStringList {u"кузнецов"_s, u"кузницов"_s};
        // The changed consonant gives another sound key, so this word is found by its single edit.
        QTest::newRow("a letter other, long") << u"тканенко"_s << QStringList {u"ткаченко"_s};
        QTest::newRow("short: one edit only") << u"ян"_s << QStringList {u"ин"_s};
        QTest::newRow("nothing near") << u"абвгдеж"_s << QStringList {};
    }

    void nearWords()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        // The order matters, since it stands for how common each word is. The compound
        // иванов-петров must not be offered for иваноф.
        const QStringList words {u"иванов"_s, u"кузнецов"_s, u"семёнов"_s, u"ивонов"_s, u"кузницов"_s, u"шварц"_s,
            u"ткаченко"_s, u"иванов-петров"_s, u"ин"_s, u"яковлев"_s};
        QStringList got;
        // Nine is more than any row expects, so the cap cannot hide a word offered by mistake.
        for (const NearWord& near : dirdesk::nearWords(typed, words, 9))
            got << near.word;
        QCOMPARE(got, offered);
    }

    // The typed name's first word replaced, the rest kept; each offered with its count, none that counts nothing.
    void suggestions()
    {
        const QStringList words {u"иванов"_s, u"ивонов"_s, u"иванова"_s, u"петров"_s};
        QStringList asked;
        // Stands in for the database count and records each text it is asked about. иванова needs
        // its own branch, because the remaining иванов falls through to 3.
        const auto countFor = [&](const QString& text) -> qint64 {
            asked << text;
            return text.startsWith(u"ивонов") ? 0 : text.startsWith(u"иванова") ? 7 : 3;
        };
        const std::vector<NameSuggestion> offered = nameSuggestions(u"Иваноф.с"_s, words, countFor);
        // Typed with a capital, the name is asked for in lower case, with ".с" kept behind the new
        // first word. The two that sound alike come before иванова, which is two edits away, and
        // петров is not counted at all.
        QCOMPARE(asked, (QStringList {u"иванов.с"_s, u"ивонов.с"_s, u"иванова.с"_s}));
        // ивонов.с was asked about but counts 0, so it is left out.
        QCOMPARE(offered.size(), size_t(2));
        QCOMPARE(offered[0].text, u"иванов.с"_s);
        QCOMPARE(offered[0].count, 3);
        QCOMPARE(offered[1].text, u"иванова.с"_s);
        QCOMPARE(offered[1].count, 7);
        // The text starts with the dot, so there is no first word to replace and nothing is
        // suggested.
        QVERIFY(nameSuggestions(u".ов"_s, words, countFor).empty());
    }

    void atMostAsMany()
    {
        QStringList words;
        // Each word is иванов with one more character, a single edit from the typed name, so there
        // are more than nine candidates and the cap has to cut the list.
        for (QChar c : u"абвгдежзиклмн")
            words << u"иванов"_s + c;
        QCOMPARE(qsizetype(dirdesk::nearWords(u"иванов", words, 9).size()), 9);
    }
};

QTEST_GUILESS_MAIN(NearNamesTest)
#include "tst_near_names.moc"
