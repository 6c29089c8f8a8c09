/*
 * Error texts reach the private report by two ways, the callback installed in the constructor and
 * the catch in notify, and it shows each as a critical box over the active window.
 */
#include "app/DeskApplication.h"

#include "ui/HandlerGuard.h"

using namespace Qt::StringLiterals;

namespace dirdesk {

DeskApplication::DeskApplication(int& argc, char** argv, MessageBoxes& boxes) : QApplication(argc, argv), m_boxes(boxes)
{
    installErrorReport([this](const QString& text) { report(text); });
}

DeskApplication::~DeskApplication()
{
    // The installed callback captures this, so it is replaced with an empty one before the object
    // goes away.
    installErrorReport({});
}

bool DeskApplication::notify(QObject* receiver, QEvent* event)
{
    // The last net: the windows' handlers report their own errors before these reach Qt's frames.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        report(errorText(error));
    }
    return false;
}

void DeskApplication::runHandler(const std::function<void()>& handler)
{
    dirdesk::runHandler(handler);
}

MessageBoxRequest DeskApplication::errorBox(const QString& text)
{
    return {u"Справочная служба"_s, text, QMessageBox::Critical};
}

void DeskApplication::report(const QString& text)
{
    m_boxes.show(errorBox(text), activeWindow());
}

} // namespace dirdesk
