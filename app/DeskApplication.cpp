#include "app/DeskApplication.h"

#include "data/Error.h"

#include <QMessageBox>

#include <exception>

namespace dirdesk {

DeskApplication::DeskApplication(int& argc, char** argv) : QApplication(argc, argv) {}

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

void DeskApplication::report(const QString& text)
{
    QMessageBox::critical(activeWindow(), u"Справочная служба"_qs, text);
}

} // namespace dirdesk
