// The keyboard-layout adapter on a real X server: reading the active layout, locking the Russian group and
// the rule of the key handlers, with layouts configured by setxkbmap. The server's locked group is read
// here directly through XKB, so the adapter is not checked against itself.

#include "input/LayoutNames.h"
#include "input/LayoutRule.h"
#include "input/PlatformKeyboardLayout.h"
#include "tests/support/XkbFixture.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

class KeyboardLayoutX11Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb"_s)
            QSKIP("no X server (the xvfb fixture provides one)");
        QVERIFY(lockedGroup() >= 0);
    }

    void layoutOnTheServer_data()
    {
        QTest::addColumn<QString>("layouts");
        QTest::addColumn<QString>("variants");
        QTest::addColumn<int>("startGroup");
        QTest::addColumn<QString>("startName");
        QTest::addColumn<int>("groupAfterRule");
        QTest::addColumn<int>("groupAfterActivate"); // after activate("00000419")

        QTest::newRow("US active, Russian configured") << u"us,ru"_s << QString() << 0 << u"00000409"_s << 1 << 1;
        QTest::newRow("Russian stays Russian") << u"us,ru"_s << QString() << 1 << u"00000419"_s << 1 << 1;
        QTest::newRow("Russian first") << u"ru,us"_s << QString() << 1 << u"00000409"_s << 0 << 0;
        QTest::newRow("no Russian configured") << u"us"_s << QString() << 0 << u"00000409"_s << 0 << 0;
        QTest::newRow("US Dvorak is left alone") << u"us,ru"_s << u"dvorak,"_s << 0 << u"00010409"_s << 0 << 1;
        QTest::newRow("German is left alone") << u"de,ru"_s << QString() << 0 << u"00000407"_s << 0 << 1;
    }

    void layoutOnTheServer()
    {
        QFETCH(QString, layouts);
        QFETCH(QString, variants);
        QFETCH(int, startGroup);
        QFETCH(QString, startName);
        QFETCH(int, groupAfterRule);
        QFETCH(int, groupAfterActivate);

        QStringList args {u"-layout"_s, layouts};
        if (!variants.isEmpty())
            args << u"-variant"_s << variants;
        QCOMPARE(QProcess::execute(u"setxkbmap"_s, args), 0);
        lockGroup(startGroup);
        QCOMPARE(lockedGroup(), startGroup);

        const std::unique_ptr<KeyboardLayout> layout = createKeyboardLayout();
        QCOMPARE(layout->activeLayoutName(), startName);

        applyLayoutRule(*layout);
        QCOMPARE(lockedGroup(), groupAfterRule);
        applyLayoutRule(*layout); // a second key release changes nothing more
        QCOMPARE(lockedGroup(), groupAfterRule);

        lockGroup(startGroup);
        layout->activate(russianLayoutName());
        QCOMPARE(lockedGroup(), groupAfterActivate);
        layout->activate(russianLayoutName());
        QCOMPARE(lockedGroup(), groupAfterActivate);

        const QList<XkbLayout> groups = parseXkbLayouts(layouts, variants);
        QCOMPARE(layout->activeLayoutName(), layoutNameForXkb(groups.at(groupAfterActivate)));
    }

    void offscreenAdapterDoesNothing()
    {
        // What the other platforms get: a name no rule matches, and no effect on the server.
        QCOMPARE(QProcess::execute(u"setxkbmap"_s, {u"-layout"_s, u"us,ru"_s}), 0);
        lockGroup(0);
        NoKeyboardLayout none;
        QVERIFY(!layoutRuleSwitches(none.activeLayoutName()));
        none.activate(russianLayoutName());
        applyLayoutRule(none);
        QCOMPARE(lockedGroup(), 0);
    }
};

int main(int argc, char** argv)
{
    useFixtureDisplay();
    QGuiApplication app(argc, argv);
    KeyboardLayoutX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyboard_layout_x11.moc"
