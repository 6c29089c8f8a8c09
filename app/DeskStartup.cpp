#include "app/DeskStartup.h"

#include "app/DeskApplication.h"
#include "app/InstanceGuard.h"
#include "app/Utf8Locale.h"
#include "data/Directory.h"
#include "data/Logging.h"
#include "input/HelpViewer.h"
#include "input/PlatformKeyboardLayout.h"
#include "present/DisplayScale.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"
#include "ui/WindowPair.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QSessionManager>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace dirdesk {

namespace {

// With DIRDESK_ANSWER_BOXES naming a file, every box is written there as one JSON line and answered with OK at
// once instead of being shown: how a script or a test runs the real program without a person at the screen.
void answerBoxesFromEnvironment(MessageBoxes& boxes)
{
    const QString path = qEnvironmentVariable("DIRDESK_ANSWER_BOXES");
    if (path.isEmpty())
        return;
    boxes.answerInAdvance([path](const MessageBoxRequest& request) {
        const QJsonObject line {{u"title"_s, request.title}, {u"text"_s, request.text}, {u"icon"_s, int(request.icon)}};
        const QByteArray json = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
        QFile file(path);
        // A box that cannot be written down is not lost: it goes to the standard error instead.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(json) != json.size())
            std::fputs(json.constData(), stderr);
    });
}

} // namespace

MessageBoxRequest refusalBox()
{
    // "ОК" in Cyrillic letters, as the operators have always read it.
    return {QString(),
        u"Приложение уже запущено (возможно оно свёрнуто на панели задач): Нажмите кнопку ОК для продолжения "
        u"работы"_s,
        QMessageBox::NoIcon};
}

int runDesk(int& argc, char** argv, const Edition& edition)
{
    useUtf8CharacterType();
    // Taken before anything else and held until the process ends, however it ends.
    const InstanceGuard guard(InstanceGuard::applicationName());

    MessageBoxes boxes;
    answerBoxesFromEnvironment(boxes);
    DeskApplication app(argc, argv, boxes);
    if (guard.result() == InstanceGuard::Result::HeldElsewhere) {
        // Nothing else: no window, and the running copy is left as it is.
        boxes.show(refusalBox());
        return 0;
    }
    // The program ends only through the close of the main window, never because some window was the last.
    app.setQuitOnLastWindowClosed(false);

    // Before the first search and the start-up check, so that the support sees them too.
    app.runHandler([] { applyDiagnosticsSetting(); });
    HelpViewer help(HelpViewer::applicationHelpFile(), HelpViewer::installedHelpFile());
    const std::unique_ptr<KeyboardLayout> keyboard = createKeyboardLayout();
    // A setting that cannot be used is reported, and the screen decides the scale.
    std::optional<double> scaleSetting;
    app.runHandler([&] { scaleSetting = loadScaleSetting(); });
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size()
                                                          : QSize(kLayoutScreenWidth, kLayoutScreenHeight);
    // A search setting that cannot be used is reported, and the search goes on as by default.
    SearchSettings searchSettings;
    app.runHandler([&] { searchSettings = loadSearchSettings(); });
    const DeskServices services {
        *keyboard, help, displayScale(scaleSetting, screen.width(), screen.height()).factor, searchSettings};
    Directory directory;

    // An error while a window is created is reported, and the window and the start-up go on.
    TForm1 form1(edition, directory, services);
    app.runHandler([&] { form1.FormCreate(); });
    TForm2 form2(edition, directory, services);
    app.runHandler([&] { form2.FormCreate(); });
    pairWindows(form1, form2);

    QObject::connect(&form1, &TForm1::programEnds, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form1, [&](QSessionManager& manager) {
        // Refusing needs the session manager's leave to interact; without it the session ends regardless.
        if (!sessionMayEnd(form1, form2) && manager.allowsInteraction()) {
            manager.cancel();
            manager.release();
        }
    });

    form1.show();
    app.exec();
    return 0;
}

} // namespace dirdesk
