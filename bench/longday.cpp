// dirdesk-longday: a long day at the desk. Both windows (offscreen) on a demo directory run a scripted session of
// searches typed into the fields and started with Enter, key commands (function keys, arrows, Esc, F11) and
// switches between the windows, while the resident memory is sampled. It reports the peak and final memory, the
// memory after every thousand searches, and every message box that would have appeared.
//
//   dirdesk-longday DIR [--searches N] [--edition a|b]
//
// A soak run, not a test: it reports figures; its exit status is 1 when a box appeared.

#include "app/DeskApplication.h"
#include "bench/ProcessMemory.h"
#include "data/Directory.h"
#include "input/HelpViewer.h"
#include "input/KeyboardLayout.h"
#include "ui/MessageBoxes.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"
#include "ui/WindowPair.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QWindow>

#include <cstdio>

using namespace Qt::StringLiterals;

using namespace dirdesk;

namespace {

// A key pressed and released on a window, as the platform delivers it: to the window first.
void key(QWidget& window, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QWindow* handle = window.windowHandle();
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QCoreApplication::sendEvent(handle, &press);
    QCoreApplication::sendEvent(handle, &release);
}

// What an operator types into a field: character by character, so that the filters see every change.
void type(QWidget& window, QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->clear();
    for (QChar c : text)
        key(window, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A, Qt::NoModifier, QString(c));
}

const QStringList kNames {u"иванов"_s, u"петр"_s, u".ова"_s, u"сидоров"_s, u"зар"_s, u".ян"_s, u"кузнец"_s,
    u"ив.петр"_s, u"смирнова а"_s, u"..."_s, u"ёлкин"_s, u".щук"_s};
const QStringList kStreets {u"ленина"_s, u"мира"_s, u".совет"_s, u"пушкина"_s, QString()};
const QStringList kSettlements {u"хабаровск"_s, u"ам"_s, u"комсомольск"_s, u"бер"_s, QString()};
const QStringList kFirms {u".школа"_s, u"аптека"_s, u".завод"_s, u"ооо"_s, u".больница"_s};
const QStringList kDepartments {u"бухгалтерия"_s, u"приёмная"_s, QString()};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    MessageBoxes boxes;
    QStringList shown;
    boxes.answerInAdvance([&](const MessageBoxRequest& box) { shown << box.text; });
    DeskApplication app(argc, argv, boxes);

    QCommandLineParser parser;
    parser.addPositionalArgument(u"DIR"_s, u"the demo directory"_s);
    const QCommandLineOption searchesOption(u"searches"_s, u"searches in the session"_s, u"N"_s, u"5000"_s);
    const QCommandLineOption editionOption(u"edition"_s, u"a or b"_s, u"E"_s, u"b"_s);
    parser.addOptions({searchesOption, editionOption});
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    const Edition* edition = Edition::byName(parser.value(editionOption));
    if (!edition)
        parser.showHelp(2);
    const int searches = parser.value(searchesOption).toInt();

    AliasSettings alias;
    alias.alias = defaultAlias();
    alias.configFile = u"(dirdesk-longday)"_s;
    alias.path = parser.positionalArguments().first();
    Directory directory(alias);
    NoKeyboardLayout keyboard;
    HelpViewer help(HelpViewer::applicationHelpFile());
    TForm1 form1(*edition, directory, DeskServices {keyboard, help});
    TForm2 form2(*edition, directory, DeskServices {keyboard, help});
    pairWindows(form1, form2);
    form1.show();
    QCoreApplication::processEvents();

    QRandomGenerator random(20261217);
    auto pick = [&](const QStringList& list) { return list[random.bounded(int(list.size()))]; };
    QWidget* front = &form1;
    QElapsedTimer clock;
    clock.start();
    std::printf("searches | resident MB | peak MB | seconds\n---|--:|--:|--:\n");
    qint64 afterHundred = 0;
    qint64 maxAfterHundred = 0;
    for (int n = 1; n <= searches; ++n) {
        if (front == &form1) {
            key(form1, Qt::Key_Escape);
            type(form1, form1.Edit2, pick(kNames));
            if (random.bounded(3) == 0)
                type(form1, form1.Edit3, pick(kStreets));
            if (random.bounded(4) == 0)
                type(form1, form1.Edit7, pick(kSettlements));
            if (random.bounded(8) == 0)
                type(form1, form1.Edit1, QString::number(random.bounded(1, 60)));
        } else {
            key(form2, Qt::Key_Escape);
            type(form2, form2.Edit9, pick(kFirms));
            if (random.bounded(3) == 0)
                type(form2, form2.Edit8, pick(kDepartments));
        }
        key(*front, Qt::Key_Return);
        // The operator reads the answer: down the grid, back up, the details refreshed on each move.
        for (int i = 0, moves = random.bounded(6); i < moves; ++i)
            key(*front, Qt::Key_Down);
        key(*front, Qt::Key_Up);
        key(*front, Qt::Key_PageDown);
        key(*front, Qt::Key_F1 + random.bounded(8));
        if (random.bounded(10) == 0) {
            key(*front, Qt::Key_F11);
            front = front == &form1 ? static_cast<QWidget*>(&form2) : static_cast<QWidget*>(&form1);
        }
        // A second of the notice's timer now and then.
        if (n % 7 == 0) {
            form1.Timer1Timer();
            form2.Timer1Timer();
        }
        QCoreApplication::processEvents();
        const qint64 resident = bench::processStatusKb("VmRSS:");
        if (n == 100)
            afterHundred = resident;
        if (n > 100)
            maxAfterHundred = std::max(maxAfterHundred, resident);
        if (n == 100 || n % 1000 == 0 || n == searches) {
            std::printf("%d | %lld | %lld | %.0f\n", n, resident / 1024, bench::processStatusKb("VmHWM:") / 1024,
                double(clock.elapsed()) / 1000.0);
            std::fflush(stdout);
        }
    }
    std::printf("\nafter 100 searches %lld MB; highest after that %lld MB; final %lld MB; peak %lld MB; "
                "message boxes: %lld\n",
        afterHundred / 1024, maxAfterHundred / 1024, bench::processStatusKb("VmRSS:") / 1024,
        bench::processStatusKb("VmHWM:") / 1024, static_cast<long long>(shown.size()));
    for (const QString& text : shown)
        std::printf("box: %s\n", qPrintable(text));
    return shown.isEmpty() ? 0 : 1;
}
