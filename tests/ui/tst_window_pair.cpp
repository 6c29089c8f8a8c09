// The two windows' lives as the start-up makes them: creation handlers in both editions (edition A against an
// unreachable update server), the default error report, the show handler that runs once, switching, the exit
// protocol against every kind of close request, the clean-up of temporary query files, minimize and restore.

#include "app/DeskApplication.h"
#include "data/Error.h"
#include "tests/ui/DeskFixture.h"
#include "tests/ui/UiFixture.h"
#include "ui/WindowPair.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

namespace {

// The boxes of the default error report, answered as they come.
QList<MessageBoxRequest> g_boxes;

DeskApplication* deskApp()
{
    return static_cast<DeskApplication*>(QCoreApplication::instance());
}

// A loopback port nobody listens on.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

void writeFile(const QString& path, const QByteArray& content = "x")
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
}

// Restores the current directory when the test leaves.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const QString& path) : m_old(QDir::currentPath()) { QDir::setCurrent(path); }
    ~CurrentDirectory() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

} // namespace

class WindowPairTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Directory> m_directory;
    QString m_config;

    // The desk's INI file with the update server at port, and a .netrc for it that only we may read.
    void pointUpdateServerAt(quint16 port)
    {
        QFile config(m_config);
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(QStringLiteral("[firms1]\ndriver=sqlite\npath=%1\n[update]\nhost=127.0.0.1\nport=%2\n")
                         .arg(m_dir.filePath(u"data"_s))
                         .arg(port)
                         .toUtf8());
        config.close();
        const QString netrc = m_dir.filePath(u"netrc"_s);
        writeFile(netrc, "machine 127.0.0.1 login desk password secret-word\n");
        QVERIFY(QFile::setPermissions(netrc, QFile::ReadOwner | QFile::WriteOwner));
        qputenv("DIRDESK_CONFIG", QFile::encodeName(m_config));
        qputenv("NETRC", QFile::encodeName(netrc));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        writeSqliteDirectory(m_dir.filePath(u"data"_s), windowRows());
        m_directory = std::make_unique<Directory>(sqliteAlias(m_dir.filePath(u"data"_s)));
        m_config = m_dir.filePath(u"dirdesk.conf"_s);
    }

    void init() { g_boxes.clear(); }

    // Edition A checks its tables while the main window is created; when the server cannot be reached the one
    // error goes to the report and the windows are created all the same, filters armed. Edition B connects to
    // nothing, even with a server listening.
    void creationHandlers_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("boxes");
        QTest::newRow("A, server down") << u"A"_s << 1;
        QTest::newRow("B, server listening") << u"B"_s << 0;
    }

    void creationHandlers()
    {
        QFETCH(QString, edition);
        QFETCH(int, boxes);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        const quint16 port = edition == u"A" ? closedPort() : server.serverPort();
        pointUpdateServerAt(port);
        const QString startDir = QDir::currentPath();

        RecordingKeyboard keyboard;
        HelpViewer help(HelpViewer::applicationHelpFile());
        const DeskServices services {keyboard, help};
        const Edition& ed = *Edition::byName(edition);
        TForm1 form1(ed, *m_directory, services);
        form1.NoticeTicks = 7;
        deskApp()->runHandler([&] { form1.FormCreate(); });
        TForm2 form2(ed, *m_directory, services);
        form2.NoticeTicks = 7;
        deskApp()->runHandler([&] { form2.FormCreate(); });

        QCOMPARE(g_boxes.size(), boxes);
        if (boxes) {
            QCOMPARE(g_boxes[0].icon, QMessageBox::Critical);
            QVERIFY(!g_boxes[0].text.isEmpty());
            QVERIFY2(!g_boxes[0].text.contains(u"secret-word"_s), qPrintable(g_boxes[0].text));
        }
        for (DirectoryForm* form : {static_cast<DirectoryForm*>(&form1), static_cast<DirectoryForm*>(&form2)}) {
            for (int i = 0; i < 4; ++i)
                QCOMPARE(form->FilterArmed[i], 1);
            QCOMPARE(form->NoticeTicks, 0);
            QVERIFY(!form->isVisible());
        }
        QVERIFY(!form1.EnterpriseMinimized);
        QCOMPARE(form1.ExitRequested, 0);
        QCOMPARE(form1.DataDir, QString());
        QCOMPARE(form1.TablesOutdated, 0);
        QCOMPARE(QDir::currentPath(), startDir);
        QTest::qWait(50);
        QVERIFY(!server.hasPendingConnections());
        // The first letter typed into the house field is examined: the filter is armed despite the failure.
        form1.Edit1->setText(u"а"_s);
        QCOMPARE(form1.Edit1->text(), QString());
    }

    // An error escaping a handler is shown once per event, and the window goes on working.
    void errorReportGoesOn()
    {
        Directory nowhere(sqliteAlias(m_dir.filePath(u"missing"_s)));
        RecordingKeyboard keyboard;
        HelpViewer help(HelpViewer::applicationHelpFile());
        TForm1 form(Edition::b(), nowhere, {keyboard, help});
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        for (int i = 1; i <= 2; ++i) {
            QTest::mouseClick(form.Button2, Qt::LeftButton);
            QCOMPARE(g_boxes.size(), i);
            QCOMPARE(g_boxes.last(), DeskApplication::errorBox(g_boxes.last().text));
            QVERIFY(g_boxes.last().text.contains(u"missing"_s));
        }
        QVERIFY(form.isVisible());
        form.Edit2->setText(u"Абв"_s);
        QTest::keyClick(form.windowHandle(), Qt::Key_Escape);
        QCOMPARE(form.Edit2->text(), QString());
    }

    // The show handler runs when a window first becomes visible: Form1 at the start, Form2 at the first switch.
    // Later switches only bring a window to the front, focus where the operator left it.
    void showHandlerRunsOnce()
    {
        Desk desk(Edition::b(), *m_directory);
        TForm1& f1 = *desk.form1;
        TForm2& f2 = *desk.form2;
        QVERIFY(!f2.KeyPreview);
        f1.NoticeTicks = 4;
        desk.start();
        QCOMPARE(f1.NoticeTicks, 0);
        QCOMPARE(f1.focusWidget(), f1.Edit2);
        QCOMPARE(desk.keyboard.activations, QStringList {u"00000419"_s});
        QVERIFY(!f2.isVisible());

        f1.Edit3->setFocus();
        f2.NoticeTicks = 9;
        desk.keyboard.active = u"00000409"_s;
        QTest::keyClick(f1.windowHandle(), Qt::Key_F11);
        QVERIFY(QTest::qWaitForWindowActive(&f2));
        QVERIFY(f1.isVisible());
        QCOMPARE(f2.NoticeTicks, 0);
        QVERIFY(f2.KeyPreview);
        QCOMPARE(f2.focusWidget(), f2.Edit9);
        QCOMPARE(desk.keyboard.activations.size(), 2);
        QCOMPARE(desk.keyboard.active, u"00000419"_s);

        f2.Edit4->setFocus();
        f1.NoticeTicks = 3;
        desk.keyboard.active = u"00000419"_s;
        QTest::keyClick(f2.windowHandle(), Qt::Key_F11);
        QVERIFY(QTest::qWaitForWindowActive(&f1));
        QCOMPARE(f1.focusWidget(), f1.Edit3);
        QCOMPARE(f1.NoticeTicks, 3);
        QCOMPARE(desk.keyboard.activations.size(), 2);
        QTest::keyClick(f1.windowHandle(), Qt::Key_F11);
        QVERIFY(QTest::qWaitForWindowActive(&f2));
        QCOMPARE(f2.focusWidget(), f2.Edit4);
        QCOMPARE(desk.keyboard.activations.size(), 2);
        QVERIFY(f1.isVisible() && f2.isVisible());
    }

    // Every close request of either window against ExitRequested; the program ends only through the close of
    // Form1, after its clean-up.
    void exitProtocol_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("exitRequested");
        QTest::addColumn<bool>("ends");

        for (int window : {1, 2}) {
            for (const QString& request : {u"close"_s, u"window system"_s}) {
                for (int flag : {0, 1}) {
                    QTest::addRow("Form%d %s, ExitRequested %d", window, qPrintable(request), flag)
                        << window << request << flag << (flag == 1);
                }
            }
            QTest::addRow("Form%d exit button", window) << window << u"exit button"_s << 0 << true;
        }
        QTest::newRow("log-off, ExitRequested 0") << 1 << u"session"_s << 0 << false;
        QTest::newRow("log-off, ExitRequested 1") << 1 << u"session"_s << 1 << true;
    }

    void exitProtocol()
    {
        QFETCH(int, window);
        QFETCH(QString, request);
        QFETCH(int, exitRequested);
        QFETCH(bool, ends);

        QTemporaryDir cwd;
        QVERIFY(cwd.isValid());
        const CurrentDirectory inside(cwd.path());
        writeFile(cwd.filePath(u"_qsq3.db"_s));

        Desk desk(Edition::b(), *m_directory);
        TForm1& f1 = *desk.form1;
        TForm2& f2 = *desk.form2;
        desk.start();
        QTest::mouseClick(f1.Button4, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowActive(&f2));
        f1.Edit2->setText(u"Белова"_s);
        f1.Button2Click();
        QVERIFY(f1.Query2->isOpen());
        f1.ExitRequested = exitRequested;
        QSignalSpy end(&f1, &TForm1::programEnds);

        DirectoryForm* target = window == 1 ? static_cast<DirectoryForm*>(&f1) : &f2;
        if (request == u"close") {
            target->close();
        } else if (request == u"window system") {
            target->windowHandle()->close(); // the title bar's close, Alt+F4, the system menu
        } else if (request == u"exit button") {
            QTest::mouseClick(
                target->findChild<QPushButton*>(window == 1 ? u"Button5"_s : u"Button3"_s), Qt::LeftButton);
        } else {
            QCOMPARE(sessionMayEnd(f1, f2), ends);
            QVERIFY(f1.isVisible() && f2.isVisible());
            return;
        }

        QCOMPARE(end.size(), ends ? 1 : 0);
        QCOMPARE(f1.isVisible(), !ends);
        // Only its own close hides the enterprise window; an exit button passes it by.
        QCOMPARE(f2.isVisible(), !(ends && window == 2 && request != u"exit button"));
        QCOMPARE(QFile::exists(cwd.filePath(u"_qsq3.db"_s)), !ends);
        QCOMPARE(f1.Query2->isOpen(), !ends);
        QCOMPARE(f1.Query3->isOpen(), !ends);
        QCOMPARE(f1.ExitRequested, ends ? 1 : 0);
    }

    // The clean-up at the end deletes what matches "_qsq*.db" in any letter case and nothing else, and a link of
    // that name goes as a link, never what it points to.
    void cleanUp_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("_QSQ0.DB") << u"_QSQ0.DB"_s << u"file"_s << true;
        QTest::newRow("_qsq12.db") << u"_qsq12.db"_s << u"file"_s << true;
        QTest::newRow("_qsq.db") << u"_qsq.db"_s << u"file"_s << true;
        QTest::newRow("qsq1.db") << u"qsq1.db"_s << u"file"_s << false;
        QTest::newRow("_qsq1.txt") << u"_qsq1.txt"_s << u"file"_s << false;
        QTest::newRow("_qsq1.db.bak") << u"_qsq1.db.bak"_s << u"file"_s << false;
        QTest::newRow("link outside") << u"_qsq9.db"_s << u"link"_s << true;
        QTest::newRow("directory") << u"_qsqdir.db"_s << u"directory"_s << false;
    }

    void cleanUp()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, deleted);

        QTemporaryDir cwd;
        QTemporaryDir outside;
        QVERIFY(cwd.isValid() && outside.isValid());
        const QString path = cwd.filePath(name);
        const QString target = outside.filePath(u"kept.db"_s);
        writeFile(target);
        if (kind == u"file")
            writeFile(path);
        else if (kind == u"link")
            QVERIFY(QFile::link(target, path));
        else
            QVERIFY(QDir(cwd.path()).mkdir(name));

        const CurrentDirectory inside(cwd.path());
        Desk desk(Edition::b(), *m_directory);
        desk.start();
        QSignalSpy end(desk.form1.get(), &TForm1::programEnds);
        QTest::mouseClick(desk.form1->findChild<QPushButton*>(u"Button5"_s), Qt::LeftButton);
        QCOMPARE(end.size(), 1);

        QCOMPARE(QFileInfo(path).exists() || QFileInfo(path).isSymLink(), !deleted);
        QVERIFY(QFile::exists(target));
    }

    // Minimizing the enterprise window takes the application down; the restore brings it back with the
    // enterprise window in the normal state, again after later minimizes from the main window.
    void minimizeFromEnterpriseWindow()
    {
        Desk desk(Edition::a(), *m_directory);
        TForm1& f1 = *desk.form1;
        TForm2& f2 = *desk.form2;
        desk.start();
        QTest::mouseClick(f1.Button4, Qt::LeftButton);
        QVERIFY(f2.isMaximized());
        QSignalSpy restores(f1.ApplicationEvents1, &ApplicationEvents::restored);

        f2.showMinimized(); // the operator's minimize button
        QVERIFY(f1.EnterpriseMinimized);
        QVERIFY(f1.isMinimized());
        QVERIFY(f1.ApplicationEvents1->isMinimized());

        f1.showMaximized(); // back from the taskbar
        QCOMPARE(restores.size(), 1);
        QVERIFY(!f1.isMinimized());
        QCOMPARE(f2.windowState(), Qt::WindowNoState);
        QTRY_COMPARE(f2.frameGeometry().size(), QSize(1023, 738));

        // Later minimizes come from the main window; each restore puts the enterprise window to normal again.
        f2.showMaximized();
        f1.showMinimized();
        QVERIFY(f2.isMinimized());
        f1.showMaximized();
        QCOMPARE(restores.size(), 2);
        QCOMPARE(f2.windowState(), Qt::WindowNoState);
        QVERIFY(f1.EnterpriseMinimized);

        // Back through the enterprise window's own button on the taskbar.
        f2.showMinimized();
        QVERIFY(f1.isMinimized());
        f2.showMaximized();
        QCOMPARE(restores.size(), 3);
        QVERIFY(!f1.isMinimized());
        QCOMPARE(f2.windowState(), Qt::WindowNoState);
    }

    // Before any minimize from the enterprise window, the main window's minimize takes the enterprise window
    // with it and the restore gives it back as it was.
    void minimizeFromMainWindow()
    {
        Desk desk(Edition::b(), *m_directory);
        TForm1& f1 = *desk.form1;
        TForm2& f2 = *desk.form2;
        desk.start();
        QTest::mouseClick(f1.Button4, Qt::LeftButton);
        QTest::mouseClick(f2.Button4, Qt::LeftButton);

        f1.showMinimized();
        QVERIFY(f2.isMinimized());
        QVERIFY(!f1.EnterpriseMinimized);
        f1.showMaximized();
        QVERIFY(!f2.isMinimized());
        QVERIFY(f2.isMaximized());
        QVERIFY(!f1.EnterpriseMinimized);
    }
};

int main(int argc, char** argv)
{
    MessageBoxes boxes;
    boxes.answerInAdvance([](const MessageBoxRequest& request) { g_boxes.append(request); });
    DeskApplication app(argc, argv, boxes);
    WindowPairTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_pair.moc"
