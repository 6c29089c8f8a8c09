// The programs take a UTF-8 character type from any environment, and keep what it says for the rest.

#include "app/Utf8Locale.h"

#include <QTest>

#include <clocale>
#include <cstdlib>
#include <langinfo.h>

using namespace dirdesk;

namespace {

// Cleared before each row, so the locale of whoever runs the tests can't decide the outcome.
// LC_ALL overrides the single LC_ variables, and those override LANG, so one left over could mask
// the row's setting.
const char* const kLocaleVariables[]
    = {"LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_COLLATE", "LC_MESSAGES", "LC_NUMERIC", "LC_TIME", "LC_MONETARY",
        "LC_PAPER", "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"};

// Copies the value, since getenv's pointer may not survive a later setenv, and keeps unset
// distinguishable from empty in failure messages.
QByteArray variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? QByteArray(value) : QByteArray("(unset)");
}

} // namespace

class Utf8LocaleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void characterType_data()
    {
        // An empty lang or all means that the variable stays unset, not that it is set to an empty
        // string.
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QByteArray>("all");
        QTest::addColumn<QByteArray>("collate"); // LC_COLLATE the process ends up with

        QTest::newRow("no locale at all (a minimal system)") << QByteArray() << QByteArray() << QByteArray("C");
        QTest::newRow("LC_ALL=C") << QByteArray() << QByteArray("C") << QByteArray("C");
        QTest::newRow("LANG=POSIX") << QByteArray("POSIX") << QByteArray() << QByteArray("C");
        // A locale that can't be loaded gives C.UTF-8 for collation as well, whereas the C and
        // POSIX rows keep their plain C collation and change the character type alone.
        QTest::newRow("LANG names a locale this system lacks")
            << QByteArray("xx_YY.ISO-8859-5") << QByteArray() << QByteArray("C.UTF-8");
        QTest::newRow("already UTF-8") << QByteArray("C.UTF-8") << QByteArray() << QByteArray("C.UTF-8");
    }

    void characterType()
    {
        QFETCH(QByteArray, lang);
        QFETCH(QByteArray, all);
        QFETCH(QByteArray, collate);
        for (const char* name : kLocaleVariables)
            unsetenv(name);
        if (!lang.isEmpty())
            setenv("LANG", lang.constData(), 1);
        if (!all.isEmpty())
            setenv("LC_ALL", all.constData(), 1);

        useUtf8CharacterType();
        QCOMPARE(QByteArray(nl_langinfo(CODESET)), QByteArray("UTF-8"));
        // With a null locale setlocale only reports the current setting.
        QCOMPARE(QByteArray(std::setlocale(LC_COLLATE, nullptr)), collate);

        // What the application object does with the environment later gives the same character type.
        std::setlocale(LC_ALL, "C");
        // The reset to C makes this result come from the environment alone. setlocale returns null
        // if the environment names a locale the system lacks, so the call under test must leave
        // usable variables behind as well as a changed process.
        QVERIFY2(std::setlocale(LC_ALL, ""), variable("LC_ALL").constData());
        QCOMPARE(QByteArray(nl_langinfo(CODESET)), QByteArray("UTF-8"));
    }
};

QTEST_GUILESS_MAIN(Utf8LocaleTest)
#include "tst_utf8_locale.moc"
