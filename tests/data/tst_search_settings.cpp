// The [search] section of the desk's INI file: what each value of yo= and live= means, the defaults when the
// section or a key is missing, and a clear text naming the file and the key for a value the desk does not know.

#include "data/Error.h"
#include "data/IniFile.h"
#include "data/SearchSettings.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace dirdesk;

// Each case parses INI bytes held in memory and hands the result to searchSettingsFrom together
// with a path. The accepted cases compare both settings, and the refused ones catch the Error and
// look for the path and the offending pair in its text. The enum is declared as a metatype so that
// it can be a column of the test data.
Q_DECLARE_METATYPE(dirdesk::YoLetters)

class SearchSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void values_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<YoLetters>("yo");
        QTest::addColumn<bool>("live");
        QTest::newRow("no section") << QByteArray("[firms1]\ndriver=sqlite\n") << YoLetters::Apart << false;
        // A key present with nothing after the equals sign counts as a missing key, not as an
        // unknown value.
        QTest::newRow("empty values") << QByteArray("[search]\nyo=\nlive=\n") << YoLetters::Apart << false;
        QTest::newRow("yo same") << QByteArray("[search]\nyo=same\n") << YoLetters::Same << false;
        // Case is ignored in the section, the keys and the values, and the blanks around "Same"
        // are dropped before it is compared.
        QTest::newRow("any case, blanks") << QByteArray("[Search]\nYO = Same \nLive=ON\n") << YoLetters::Same << true;
        QTest::newRow("yo exact, live off")
            << QByteArray("[search]\nyo=exact\nlive=off\n") << YoLetters::Apart << false;
        QTest::newRow("live on") << QByteArray("[search]\nlive=on\n") << YoLetters::Apart << true;
    }

    void values()
    {
        QFETCH(QByteArray, ini);
        QFETCH(YoLetters, yo);
        QFETCH(bool, live);
        const SearchSettings settings = searchSettingsFrom(IniFile::parse(ini), u"/etc/xdg/dirdesk/dirdesk.conf"_s);
        QCOMPARE(settings.yo, yo);
        QCOMPARE(settings.live, live);
    }

    void unknownValues_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("named");
        // The name is compared as decoded text, so the UTF-8 bytes of the value must come back in
        // the message as the same letter.
        QTest::newRow("yo") << QByteArray("[search]\nyo=ё\n") << u"yo=ё"_s;
        QTest::newRow("yo yes") << QByteArray("[search]\nyo=yes\n") << u"yo=yes"_s;
        QTest::newRow("live") << QByteArray("[search]\nlive=sometimes\n") << u"live=sometimes"_s;
    }

    void unknownValues()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, named);
        try {
            searchSettingsFrom(IniFile::parse(ini), u"/etc/xdg/dirdesk/dirdesk.conf"_s);
            // Reached only when nothing was thrown.
            QFAIL("a value the desk does not know was taken");
        } catch (const Error& error) {
            QVERIFY2(error.text().contains(u"/etc/xdg/dirdesk/dirdesk.conf"_s), qPrintable(error.text()));
            // For the live row the text must contain "[search]: live=sometimes не подходит"; the
            // wording around it is free to change.
            QVERIFY2(error.text().contains(u"[search]: "_s + named + u" не подходит"_s), qPrintable(error.text()));
        }
    }
};

QTEST_GUILESS_MAIN(SearchSettingsTest)
#include "tst_search_settings.moc"
