/*
 * Times searches, start-up and memory use through the desk's real windows and, for the last two,
 * through separate processes. A search goes from a mix entry to its window, which is created on
 * first use and kept, then its fields are filled, and only then does the clock run over
 * Button2Click and the events it leaves. Start-up is timed by launching the desk program on a
 * virtual X server and polling for its window. Memory is read inside a child process running
 * probeMemory, so that the caller's own windows and caches are not counted.
 */
#include "bench/OperatorSide.h"

#include "bench/ProcessMemory.h"
#include "bench/Timing.h"
#include "input/HelpViewer.h"
#include "input/KeyboardLayout.h"
#include "search/SearchFields.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace dirdesk::bench {

namespace {

// The window's search fields as the operator typed them.
template <typename Fields, size_t N>
void fill(DirectoryForm& w, const std::array<SearchField<Fields>, N>& fields, const Fields& typed)
{
    // Windows are reused between entries, so every field in the table is written, empty ones too;
    // text left from the previous entry would narrow the next search. Each control named in the
    // table must exist in the window as a QLineEdit, because the result of findChild is used
    // directly.
    for (const auto& field : fields)
        w.findChild<QLineEdit*>(field.control.toString())->setText(typed.*field.member);
}

// The windows' services, without a keyboard layout to switch; the help viewer lives to the end of the process.
DeskServices services(YoLetters yo = YoLetters::Apart)
{
    static NoKeyboardLayout keyboard;
    // Shared by all windows made here and never deleted, so no destructor of it runs during static
    // destruction, after main's objects are gone.
    static HelpViewer* help = new HelpViewer(HelpViewer::applicationHelpFile());
    SearchSettings search;
    search.yo = yo;
    // The scale factor is fixed at 1.0 instead of being derived from a setting and the screen, as
    // the desk's start-up does.
    return {keyboard, *help, 1.0, search};
}

AliasSettings sqliteAlias(const QString& dir)
{
    AliasSettings alias;
    alias.alias = defaultAlias();
    alias.configFile = QStringLiteral("(dirdesk-bench)");
    alias.path = dir;
    return alias;
}

} // namespace

// Only a reference is kept: the directory must outlive this object and its windows.
OperatorSide::OperatorSide(Directory& directory, YoLetters yo) : m_directory(directory), m_yo(yo) { }

// Defined here because the header only forward-declares DirectoryForm, and unique_ptr needs the
// complete type to delete it.
OperatorSide::~OperatorSide() = default;

DirectoryForm& OperatorSide::window(const MixEntry& entry)
{
    const auto key = std::make_pair(int(entry.window), int(entry.edition));
    // A reference into the map: a new key gets a null pointer, and the assignment below stores the
    // window in place. Entries with the same window kind and edition share one window.
    std::unique_ptr<DirectoryForm>& w = m_windows[key];
    if (!w) {
        const Edition& edition = Edition::byId(entry.edition);
        if (entry.window == DirectoryWindow::Persons)
            w = std::make_unique<TForm1>(edition, m_directory, services(m_yo));
        else
            w = std::make_unique<TForm2>(edition, m_directory, services(m_yo));
        w->show();
        // Handles the events of the first showing now, so that they do not fall into the time of
        // the first search.
        QCoreApplication::processEvents();
    }
    return *w;
}

void OperatorSide::openWindows(const std::vector<MixEntry>& entries)
{
    for (const MixEntry& entry : entries)
        window(entry);
}

DirectoryForm& OperatorSide::filled(const MixEntry& entry)
{
    DirectoryForm& w = window(entry);
    if (entry.window == DirectoryWindow::Persons)
        fill(w, personsSearchFields(), entry.persons);
    else
        fill(w, enterpriseSearchFields(), entry.enterprise);
    // What the filling of the fields left in the queue is handled before the caller starts its
    // timer.
    QCoreApplication::processEvents();
    return w;
}

// An error thrown by the search passes to the caller and no time is returned; the load run's desk
// writes it as an error line.
double OperatorSide::once(const MixEntry& entry)
{
    DirectoryForm& w = filled(entry);
    QElapsedTimer timer;
    timer.start();
    w.Button2Click();
    QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

double OperatorSide::median(const MixEntry& entry, int repeat)
{
    DirectoryForm& w = filled(entry);
    std::vector<double> times;
    // Runs one search more than asked and drops the first, which may find caches cold: with repeat
    // 5, six searches give five times.
    for (int i = 0; i <= repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        w.Button2Click();
        QCoreApplication::processEvents();
        if (i > 0)
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return bench::median(times);
}

QString measureStartup(const QString& dir)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../app/dirdesk-b");
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (!QFile::exists(program) || xvfb.isEmpty() || xdotool.isEmpty())
        return QStringLiteral("not measured (needs app/dirdesk-b, Xvfb and xdotool)");
    QTemporaryDir scratch;
    QFile config(scratch.filePath(QStringLiteral("dirdesk.conf")));
    config.open(QIODevice::WriteOnly);
    // The absolute path holds even though the desk is started in another working directory below.
    config.write(QStringLiteral("[firms1]\ndriver=sqlite\npath=%1\n").arg(QDir(dir).absolutePath()).toUtf8());
    config.close();

    // The server picks a free display itself and names it on the descriptor given.
    QProcess server;
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(xvfb,
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
            QStringLiteral("-noreset")});
    QElapsedTimer waited;
    waited.start();
    while (!server.canReadLine() && waited.elapsed() < 10000)
        server.waitForReadyRead(500);
    const QString display = QString::fromLatin1(server.readLine()).trimmed();
    if (display.isEmpty()) {
        server.kill();
        server.waitForFinished();
        return QStringLiteral("not measured (Xvfb gave no display)");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), u':' + display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DIRDESK_CONFIG"), config.fileName());
    // The instance guard puts its lock file here, so a desk the user already has running does not
    // make the measured one refuse to start.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.path());
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QProcess desk;
        desk.setProcessEnvironment(env);
        desk.setWorkingDirectory(dir);
        QElapsedTimer timer;
        timer.start();
        desk.start(program, {});
        // Asked every few milliseconds: xdotool's own --sync polls only twice a second.
        bool visible = false;
        // A start that shows no window within ten seconds is left out of the median, and the count
        // in the result text drops with it.
        while (!visible && timer.elapsed() < 10000) {
            QProcess search;
            search.setProcessEnvironment(env);
            search.start(xdotool,
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("Справочная служба - частные лица")});
            search.waitForFinished(2000);
            visible = search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty();
            if (!visible)
                QThread::msleep(5);
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (visible)
            times.push_back(seconds);
        desk.kill();
        // The guard's lock is dropped only when the process has ended; without this wait the next
        // start could find it still held.
        desk.waitForFinished();
    }
    server.kill();
    server.waitForFinished();
    if (times.empty())
        return QStringLiteral("not measured (the window did not appear)");
    return QStringLiteral("median %1 s of %2 starts").arg(bench::median(times), 0, 'f', 3).arg(times.size());
}

QString measureMemory(const char* self, const QString& dir)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QString::fromLocal8Bit(self), {QStringLiteral("--probe-memory"), dir});
    // After two minutes the wait ends, and whatever the child has printed by then is returned.
    child.waitForFinished(120000);
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}

int probeMemory(const QString& dir)
{
    Directory directory(sqliteAlias(dir));
    TForm1 window(Edition::b(), directory, services());
    window.show();
    QCoreApplication::processEvents();
    window.Button2Click(); // every field empty: every row of the directory
    QCoreApplication::processEvents();
    // The line is left open for the second figure below. The status values are in kB, so 524288 is
    // printed as 512 MB.
    std::printf("result of %s rows in the private persons window: %lld MB resident (peak %lld MB)",
        qPrintable(window.DBEdit3->text()), processStatusKb("VmRSS:") / 1024, processStatusKb("VmHWM:") / 1024);
    // Then to the last row, as Ctrl+End does.
    RowQuery& rows = *window.Query2;
    QElapsedTimer timer;
    timer.start();
    while (rows.canFetchMore())
        rows.fetchMore(4096);
    std::printf("; read to the last of %lld rows in %.1f s: %lld MB resident (peak %lld MB)\n",
        static_cast<long long>(rows.fetchedRowCount()), double(timer.elapsed()) / 1000.0,
        processStatusKb("VmRSS:") / 1024, processStatusKb("VmHWM:") / 1024);
    return 0;
}

} // namespace dirdesk::bench
