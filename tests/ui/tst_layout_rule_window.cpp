// The keyboard-layout rule of the windows on a real X server with the layouts us,ru: the show handler makes
// Russian active, and with US English active again the next key released in the window, whichever control has
// the focus, switches to Russian; Russian stays Russian.

#include "input/PlatformKeyboardLayout.h"
#include "tests/support/XkbFixture.h"
#include "tests/ui/DeskFixture.h"
#include "tests/ui/UiFixture.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

// Checks the layout rule by locking the X server's group by hand and reading it back after a
// window is shown and after keys are clicked in it. Groups count from 0 in the order given to
// setxkbmap, so 0 is us and 1 is ru. Each data row builds both windows anew over the directory
// that initTestCase writes once.
class LayoutRuleWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Directory> m_directory;

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips the data rows as well, so nothing below touches the layout
        // on another platform.
        if (QGuiApplication::platformName() != u"xcb"_s)
            QSKIP("no X server (the xvfb fixture provides one)");
        QVERIFY(m_dir.isValid());
        writeSqliteDirectory(m_dir.filePath(u"data"_s), windowRows());
        m_directory = std::make_unique<Directory>(sqliteAlias(m_dir.filePath(u"data"_s)));
        // A missing or crashed setxkbmap gives a negative code and fails here, before a group
        // number is compared.
        QCOMPARE(QProcess::execute(u"setxkbmap"_s, {u"-layout"_s, u"us,ru"_s}), 0);
    }

    void keyReleaseSwitchesToRussian_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("focus");
        QTest::newRow("Form1, name field") << 1 << u"Edit2"_s;
        QTest::newRow("Form1, grid") << 1 << u"DBGrid2"_s;
        QTest::newRow("Form2, phone field") << 2 << u"Edit6"_s;
    }

    void keyReleaseSwitchesToRussian()
    {
        QFETCH(int, window);
        QFETCH(QString, focus);
        const std::unique_ptr<KeyboardLayout> keyboard = createKeyboardLayout();
        HelpViewer help(HelpViewer::applicationHelpFile());
        const DeskServices services {*keyboard, help};
        TForm1 form1(Edition::b(), *m_directory, services);
        form1.FormCreate();
        TForm2 form2(Edition::b(), *m_directory, services);
        form2.FormCreate();
        form1.setEnterpriseWindow(&form2);
        form2.setPersonsWindow(&form1);

        // Starting from us, the 1 read after show() can only come from a switch.
        lockGroup(0);
        QCOMPARE(lockedGroup(), 0);
        form1.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form1));
        QTRY_COMPARE(lockedGroup(), 1); // the show handler
        DirectoryForm* form = &form1;
        if (window == 2) {
            lockGroup(0);
            form1.Button4Click();
            QVERIFY(QTest::qWaitForWindowExposed(&form2));
            QTRY_COMPARE(lockedGroup(), 1); // the enterprise window's first show
            form = &form2;
        }

        // Showing the window has already made group 1 active, so it is set back for the key
        // release to be tested alone.
        lockGroup(0);
        QWidget* target = form->findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus();
        QTest::keyClick(form->windowHandle(), Qt::Key_A);
        QCOMPARE(lockedGroup(), 1);
        // The second key starts from group 1 and must leave it: a rule that toggled would give 0
        // here.
        QTest::keyClick(form->windowHandle(), Qt::Key_B);
        QCOMPARE(lockedGroup(), 1);
    }
};

int main(int argc, char** argv)
{
    // Comes before QApplication, whose constructor connects to the display.
    useFixtureDisplay();
    QApplication app(argc, argv);
    LayoutRuleWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_layout_rule_window.moc"
