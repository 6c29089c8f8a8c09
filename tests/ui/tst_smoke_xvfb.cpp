// The real program of edition B on a private X server: it starts on a small directory and its private
// persons window appears, with the enterprise window still hidden, also when no locale is set.

#include "tests/support/PrivateXServer.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiFixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

class SmokeTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    PrivateXServer m_x;
    QProcess m_program;

    QString tool(const QString& name)
    {
        const QString path = QStandardPaths::findExecutable(name);
        if (path.isEmpty())
            qWarning("%s not found (package xdotool)", qPrintable(name));
        return path;
    }

    // The environment of a minimal system: no locale at all, which is the 7-bit C locale. The title must reach
    // X11 intact all the same.
    static QProcessEnvironment withoutLocale()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : env.keys()) {
            if (name == u"LANG"_s || name == u"LANGUAGE"_s || name.startsWith(u"LC_"_s))
                env.remove(name);
        }
        return env;
    }

    // The ids of the visible windows whose title (WM_NAME, as xdotool reads it) is exactly title.
    QStringList windows(const QString& title)
    {
        QProcess search;
        search.setProcessEnvironment(m_x.clientEnvironment(withoutLocale()));
        search.start(tool(u"xdotool"_s), {u"search"_s, u"--onlyvisible"_s, u"--name"_s, QString(u'^' + title + u'$')});
        search.waitForFinished(10000);
        return QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(!tool(u"xdotool"_s).isEmpty());
        QVERIFY2(m_x.start(u"1024x768x24"_s), qPrintable(m_x.error()));
    }

    void windowAppears()
    {
        const QString data = m_dir.filePath(u"data"_s);
        writeSqliteDirectory(data, windowRows());
        const QString config = writeConfig(m_dir.path(), sqliteAlias(data));

        const QString program = qEnvironmentVariable("DIRDESK_PROGRAM");
        QVERIFY2(!program.isEmpty(), "DIRDESK_PROGRAM names the program under test");
        QProcessEnvironment env = m_x.clientEnvironment(withoutLocale());
        env.insert(u"DIRDESK_CONFIG"_s, config);
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        // A guard of its own: another test may run the desk at the same time.
        env.insert(u"XDG_RUNTIME_DIR"_s, m_dir.path());
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(program, {});
        QVERIFY(m_program.waitForStarted());

        QStringList found;
        QTRY_VERIFY_WITH_TIMEOUT(!(found = windows(u"Справочная служба - частные лица"_s)).isEmpty()
                || m_program.state() != QProcess::Running,
            20000);
        QCOMPARE(found.size(), 1);
        QVERIFY(windows(u"Справочная служба - предприятия"_s).isEmpty());
        QCOMPARE(m_program.state(), QProcess::Running);
    }

    void cleanupTestCase()
    {
        if (m_program.state() == QProcess::NotRunning)
            return;
        m_program.terminate();
        if (!m_program.waitForFinished(5000)) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
    }
};

QTEST_GUILESS_MAIN(SmokeTest)
#include "tst_smoke_xvfb.moc"
