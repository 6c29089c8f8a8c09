#pragma once
// The desk's windows as one application: minimizing the application takes every desk window down, minimizing
// the main window does so as well, and the application counts as restored as soon as one of its windows comes
// back, which brings back the windows the application took down and reports the restore.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace dirdesk {

class ApplicationEvents : public QObject {
    Q_OBJECT

public:
    // main is the window whose minimize minimizes the whole application.
    explicit ApplicationEvents(QWidget& main);

    // Another window of the application (the enterprise window).
    void watch(QWidget& window);

    // Minimizes every visible desk window that is not minimized yet.
    void minimize();
    bool isMinimized() const { return m_minimized; }
    // Whether the window went down with the application rather than by itself.
    bool minimizedByApplication(const QWidget& window) const;

Q_SIGNALS:
    // The application is back from the minimized state.
    void restored();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stateChanged(QWidget& window);
    bool allMinimized() const;

    QPointer<QWidget> m_main;
    QList<QPointer<QWidget>> m_windows;
    QList<QPointer<QWidget>> m_byApplication;
    bool m_minimized = false;
    bool m_busy = false; // minimizing or restoring: the state changes we cause are not the operator's
};

} // namespace dirdesk
