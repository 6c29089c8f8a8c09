// The single-instance guard between real processes, its directory choice and its refusal to follow links.

#include "app/InstanceGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using Result = InstanceGuard::Result;

namespace {

// Restores an environment variable when the test leaves.
class EnvOverride {
public:
    // Whether the variable was set is stored apart from its value, because qgetenv returns an
    // empty array both for an unset variable and for an empty one.
    explicit EnvOverride(const char* name) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
    }
    // Runs on each way out of a test, including the early return of a failed QCOMPARE or a QSKIP,
    // so a later row never sees this row's value.
    ~EnvOverride()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    void set(const QString& value) { qputenv(m_name, QFile::encodeName(value)); }
    void unset() { qunsetenv(m_name); }

private:
    // Keeps the caller's pointer and copies nothing, so the name must outlive the object; the
    // tests pass string literals.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Puts the process id in the name, so test runs going on at the same time don't contend for one
// guard: process 4242 asking for "kill" gets tst-guard-kill-4242. Within one process the same word
// gives the same name again, so a guard must be gone before a later test or row reuses its word.
QString uniqueName(const char* what)
{
    return QStringLiteral("tst-guard-%1-%2").arg(QLatin1String(what)).arg(::getpid());
}

// Spells out the expected path independently of the guard's own code; effective user 1000 gives
// /tmp/dirdesk-1000.
QString fallbackDirectory()
{
    return QStringLiteral("/tmp/dirdesk-%1").arg(::geteuid());
}

// CTest names the helper; by hand it is found beside the test.
QString holderProgram()
{
    // An unset variable reads as an empty string, so unset and empty both lead to the helper
    // beside the test.
    const QString named = qEnvironmentVariable("DIRDESK_GUARD_HOLDER");
    return named.isEmpty() ? QCoreApplication::applicationDirPath() + u"/guard_holder"_s : named;
}

// One guard_holder process; its first line says what it got.
class Holder {
public:
    // The child takes its environment from this process at start, so XDG_RUNTIME_DIR must be
    // overridden before a Holder is made. start() doesn't wait, and a helper that can't start
    // shows up only later, as an empty answer.
    explicit Holder(const QString& name)
    {
        m_process.setProgram(holderProgram());
        m_process.setArguments({name});
        m_process.start();
    }
    // Kills a helper that is still running, so a test that fails halfway leaves no process behind
    // holding the guard.
    ~Holder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QByteArray answer()
    {
        // Waits for a complete line, since output may arrive in pieces. The wait also ends when
        // the process exits or ten seconds pass without new output; readLine then gives what there
        // is, possibly nothing, and the caller's comparison fails instead of hanging.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) { }
        return m_process.readLine().trimmed();
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

} // namespace

// Qt Test runs initTestCase first and then the other slots; a slot with a _data partner runs once
// for each row of its table.
class InstanceGuardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here stops the whole run with one clear message, where a missing helper would
        // otherwise appear as empty answers in the process test.
        QVERIFY2(QFileInfo(holderProgram()).isExecutable(), "the guard_holder helper is missing");
        QCOMPARE(InstanceGuard::applicationName(), u"Vorlen7"_s);
    }

    void secondProcessIsRefusedUntilTheFirstIsKilled()
    {
        // Declared first so that it is destroyed last: the helpers are killed and the environment
        // restored before the directory goes. QTemporaryDir creates it for its owner alone, which
        // the guard demands of a runtime directory.
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        EnvOverride xdg("XDG_RUNTIME_DIR");
        xdg.set(runtime.path());
        const QString name = uniqueName("kill");

        Holder first(name);
        // Reading the answer before starting the second process fixes the order; without it the
        // two would race and either could win.
        QCOMPARE(first.answer(), QByteArray("acquired"));

        Holder second(name);
        QCOMPARE(second.answer(), QByteArray("held"));
        // A refused helper ends by itself with exit code 0, with no need to close its input.
        QVERIFY(second.process().waitForFinished(10000));
        QCOMPARE(second.process().exitCode(), 0);
        {
            // Tries from the test's own process too. The block ends this guard before the next
            // step, so it can't influence what the third process gets.
            const InstanceGuard here(name);
            QCOMPARE(here.result(), Result::HeldElsewhere);
            QCOMPARE(here.path(), QDir(runtime.path()).filePath(name));
        }

        first.process().kill(); // SIGKILL: no destructor, no clean-up of any kind
        QVERIFY(first.process().waitForFinished(10000));
        // CrashExit confirms that the signal ended the process, so the next acquisition isn't
        // explained by a normal release.
        QCOMPARE(first.process().exitStatus(), QProcess::CrashExit);

        Holder third(name);
        // Nothing ran in the first process to release the guard, so this answer shows that the
        // hold ends with the process.
        QCOMPARE(third.answer(), QByteArray("acquired"));
        {
            const InstanceGuard here(name);
            QCOMPARE(here.result(), Result::HeldElsewhere);
        }
        // End of input is the helper's signal to finish normally, in contrast to the kill above.
        third.process().closeWriteChannel();
        QVERIFY(third.process().waitForFinished(10000));

        // A normal end releases it as well, and the file is left in place for the next start.
        const InstanceGuard after(name);
        QCOMPARE(after.result(), Result::Acquired);
        QVERIFY(QFileInfo(after.path()).isFile());
    }

    // Only the first row may use the runtime directory; each of the others must lead to the
    // fallback under /tmp.
    void directoryChoice_data()
    {
        QTest::addColumn<QString>("runtimeKind");
        QTest::addColumn<bool>("usesRuntime");

        QTest::newRow("private runtime dir") << u"private"_s << true;
        QTest::newRow("unset") << u"unset"_s << false;
        QTest::newRow("missing") << u"missing"_s << false;
        QTest::newRow("relative") << u"relative"_s << false;
        QTest::newRow("world writable") << u"open"_s << false;
        QTest::newRow("link to a private dir") << u"link"_s << false;
        QTest::newRow("owned by someone else") << u"foreign"_s << false;
    }

    void directoryChoice()
    {
        QFETCH(QString, runtimeKind);
        QFETCH(bool, usesRuntime);

        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString dir = scratch.filePath(u"run"_s);
        QVERIFY(QDir().mkdir(dir));
        // The mode mkdir gives depends on the umask, so it is set outright. The rows that reuse
        // this directory then differ from the private one in a single property.
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0700) == 0);

        EnvOverride xdg("XDG_RUNTIME_DIR");
        if (runtimeKind == u"private"_s) {
            xdg.set(dir);
        } else if (runtimeKind == u"unset"_s) {
            xdg.unset();
        } else if (runtimeKind == u"missing"_s) {
            xdg.set(scratch.filePath(u"nowhere"_s));
        } else if (runtimeKind == u"relative"_s) {
            // A relative value would depend on the working directory, which the test never moves
            // into scratch.
            xdg.set(u"run"_s);
        } else if (runtimeKind == u"open"_s) {
            QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0777) == 0);
            xdg.set(dir);
        } else if (runtimeKind == u"link"_s) {
            // The link leads to a directory that would be accepted under its own path, so the link
            // alone is the ground for refusal.
            const QString link = scratch.filePath(u"link"_s);
            QVERIFY(QFile::link(dir, link));
            xdg.set(link);
        } else if (runtimeKind == u"foreign"_s) {
            // Changing the owner needs root; other users skip this row, and the skip leaves
            // through the destructors as usual.
            if (::geteuid() != 0)
                QSKIP("only root can give a directory away");
            QVERIFY(::chown(QFile::encodeName(dir).constData(), 65534, 65534) == 0);
            xdg.set(dir);
        }

        const QString expected = usesRuntime ? dir : fallbackDirectory();
        QCOMPARE(InstanceGuard::guardDirectory(), expected);

        const QString name = uniqueName("dir");
        const InstanceGuard guard(name);
        QCOMPARE(guard.result(), Result::Acquired);
        QCOMPARE(guard.path(), QDir(expected).filePath(name));
        // Reads as an implication: if the runtime directory was turned down, no guard file may
        // have appeared in it. In the private row the second half makes it true.
        QVERIFY(!QFileInfo::exists(QDir(dir).filePath(name)) || usesRuntime);

        if (!usesRuntime) {
            // The fallback is ours alone and not reached through a link.
            struct stat st { };
            // lstat looks at the path itself, so a link in place of the fallback would fail the
            // S_ISDIR check even if it led to a proper directory.
            QCOMPARE(::lstat(QFile::encodeName(expected).constData(), &st), 0);
            QVERIFY(S_ISDIR(st.st_mode));
            QCOMPARE(st.st_uid, ::geteuid());
            QCOMPARE(st.st_mode & 0777, mode_t(0700));
            // The fallback directory outlives the test, unlike scratch, so the guard file is
            // removed by hand.
            QFile::remove(guard.path());
        }
        QCOMPARE(QFileInfo(guard.path()).permissions()
                & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFile::Permissions());
    }

    // A dangling link covers creation through the link, and a link to a file covers opening
    // through it.
    void plantedLinkIsNotFollowed_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("dangling link") << false;
        QTest::newRow("link to a file") << true;
    }

    void plantedLinkIsNotFollowed()
    {
        QFETCH(bool, targetExists);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        EnvOverride xdg("XDG_RUNTIME_DIR");
        xdg.set(runtime.path());

        const QString name = uniqueName("link");
        const QString target = runtime.filePath(u"target"_s);
        // The inner scope closes the file, and so flushes it, before the guard is tried.
        if (targetExists) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep");
        }
        // The link sits at exactly the path the guard would choose for this name.
        QVERIFY(QFile::link(target, runtime.filePath(name)));

        const InstanceGuard guard(name);
        // Must be Failed and not HeldElsewhere: no other process holds the guard, the path itself
        // is unacceptable.
        QCOMPARE(guard.result(), Result::Failed);
        // One flag serves as set-up and expectation: a missing target must not have been created,
        // and an existing one must still be there.
        QCOMPARE(QFileInfo::exists(target), targetExists);
        // The guard must not get its way by replacing the link with a file of its own either.
        QVERIFY(QFileInfo(runtime.filePath(name)).isSymLink());
    }
};

// Supplies a QCoreApplication without a GUI; holderProgram needs it for applicationDirPath.
QTEST_GUILESS_MAIN(InstanceGuardTest)
#include "tst_instance_guard.moc"
