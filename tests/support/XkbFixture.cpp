/*
 * Connects a test to the fixture's X server and reads or sets its keyboard group over Qt's own
 * connection. useFixtureDisplay() must run before the application object is made, the other two
 * after it and on the xcb platform.
 */
#include "tests/support/XkbFixture.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace dirdesk::test {

namespace {

Display* display()
{
    // Null on a platform other than X11, offscreen included.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

} // namespace

void useFixtureDisplay()
{
    const std::optional<QMap<QString, QString>> env
        = readFixtureFile(QDir(stateDir()).filePath(QStringLiteral("xvfb.env")));
    for (const auto& [name, value] : env.value_or(QMap<QString, QString>()).asKeyValueRange())
        qputenv(name.toUtf8().constData(), value.toUtf8());
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
}

int lockedGroup()
{
    // Waits until the server has handled all earlier requests, so the state read next is current.
    XSync(display(), False);
    XkbStateRec state {};
    if (XkbGetState(display(), XkbUseCoreKbd, &state) != Success)
        return -1;
    return state.group;
}

void lockGroup(int group)
{
    XkbLockGroup(display(), XkbUseCoreKbd, static_cast<unsigned int>(group));
    XSync(display(), False);
}

} // namespace dirdesk::test
