#pragma once
// The application object with the desk's default error report: an error that escapes an event handler, or a
// handler the start-up runs itself (window creation), is shown in a message box with its text, and the program
// goes on.

#include "ui/MessageBoxes.h"

#include <QApplication>

#include <functional>

namespace dirdesk {

class DeskApplication : public QApplication {
    Q_OBJECT

public:
    DeskApplication(int& argc, char** argv, MessageBoxes& boxes);
    ~DeskApplication() override;
    bool notify(QObject* receiver, QEvent* event) override;

    // Runs a handler outside the event loop under the same report.
    void runHandler(const std::function<void()>& handler);

    // The box of the default error report.
    static MessageBoxRequest errorBox(const QString& text);

private:
    void report(const QString& text);

    MessageBoxes& m_boxes;
};

} // namespace dirdesk
