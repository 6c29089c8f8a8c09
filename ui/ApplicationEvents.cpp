#include "ui/ApplicationEvents.h"

#include "data/Logging.h"
#include "ui/WindowIconify.h"

#include <QEvent>
#include <QScopedValueRollback>

namespace dirdesk {

ApplicationEvents::ApplicationEvents(QWidget& main) : QObject(&main), m_main(&main)
{
    watch(main);
}

void ApplicationEvents::watch(QWidget& window)
{
    m_windows.append(&window);
    window.installEventFilter(this);
}

bool ApplicationEvents::minimizedByApplication(const QWidget& window) const
{
    return m_byApplication.contains(&window);
}

void ApplicationEvents::minimize()
{
    const QScopedValueRollback busy(m_busy, true);
    for (const QPointer<QWidget>& w : m_windows) {
        if (w && w->isVisible() && !w->isMinimized()) {
            m_byApplication.append(w);
            if (!askWindowManagerToIconify(*w))
                w->setWindowState(w->windowState() | Qt::WindowMinimized);
        }
    }
    // Through the window manager the windows go down a little later; the application is down from now on.
    m_minimized = allMinimized() || !m_byApplication.isEmpty();
}

bool ApplicationEvents::allMinimized() const
{
    bool any = false;
    for (const QPointer<QWidget>& w : m_windows) {
        if (!w || !w->isVisible())
            continue;
        if (!w->isMinimized())
            return false;
        any = true;
    }
    return any;
}

bool ApplicationEvents::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && !m_busy) {
        if (auto* w = qobject_cast<QWidget*>(watched))
            stateChanged(*w);
    }
    return QObject::eventFilter(watched, event);
}

void ApplicationEvents::stateChanged(QWidget& window)
{
    qCDebug(windowsLog) << "state of" << window.objectName() << window.windowState() << "application minimized"
                        << m_minimized;
    if (window.isMinimized()) {
        // The main window takes the whole application down with it: to the operator the desk is one program,
        // and the enterprise window must not stay on the screen alone.
        if (&window == m_main && !m_minimized)
            minimize();
        m_minimized = m_minimized || allMinimized();
        return;
    }
    if (!m_minimized)
        return;
    // One window is back: the application is restored, with every window it took down.
    m_minimized = false;
    {
        const QScopedValueRollback busy(m_busy, true);
        const QList<QPointer<QWidget>> down = std::exchange(m_byApplication, {});
        for (const QPointer<QWidget>& w : down) {
            if (w && w->isMinimized())
                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        }
    }
    Q_EMIT restored();
}

} // namespace dirdesk
