#include "app/DeskApplication.h"

#include "data/Error.h"

#include <exception>

namespace dirdesk {

DeskApplication::DeskApplication(int& argc, char** argv, MessageBoxes& boxes)
    : QApplication(argc, argv), m_boxes(boxes)
{
}

bool DeskApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error& error) {
        report(error.text());
    } catch (const std::exception& error) {
        report(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

void DeskApplication::runHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const Error& error) {
        report(error.text());
    } catch (const std::exception& error) {
        report(QString::fromLocal8Bit(error.what()));
    }
}

MessageBoxRequest DeskApplication::errorBox(const QString& text)
{
    return {u"Справочная служба"_qs, text, QMessageBox::Critical};
}

void DeskApplication::report(const QString& text)
{
    m_boxes.show(errorBox(text), activeWindow());
}

} // namespace dirdesk
