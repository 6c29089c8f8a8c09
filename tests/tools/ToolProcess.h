/*
 * Starts the executable named by DIRDESK_DATA_EXE, waits for it to end and hands its exit code and
 * both output streams to the caller in one value.
 */
#pragma once
// Runs the support tool the way support staff and scripts do, and keeps what it printed.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace dirdesk::test {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

inline ToolRun runTool(const QStringList& args,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(), int timeoutMs = 120000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(DIRDESK_DATA_EXE), args);
    ToolRun run;
    // A failed start, a timeout or a crash leaves exitCode at -1, so a test that expects 0, 1 or 2
    // fails and finds the reason in err.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("dirdesk-data did not finish: ") + process.errorString();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace dirdesk::test
