#pragma once
// The application object with the desk's default error report: an error that escapes an event handler is
// shown in a message box with its text, and the event loop goes on.

#include <QApplication>

namespace dirdesk {

class DeskApplication : public QApplication {
    Q_OBJECT

public:
    DeskApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void report(const QString& text);
};

} // namespace dirdesk
