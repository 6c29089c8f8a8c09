#include "tests/support/XkbFixture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace dirdesk::test {

namespace {

Display* display()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

} // namespace

void useFixtureDisplay()
{
    QFile env(QDir(qEnvironmentVariable("DIRDESK_TEST_STATE")).filePath(QStringLiteral("xvfb.env")));
    if (env.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : env.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                qputenv(line.left(eq).constData(), line.mid(eq + 1).trimmed());
        }
    }
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
}

int lockedGroup()
{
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
