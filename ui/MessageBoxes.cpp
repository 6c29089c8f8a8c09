/*
 * Gives a request to m_answer if set, otherwise runs a modal box whose exec() blocks.
 */
#include "ui/MessageBoxes.h"

#include "ui/TitleBar.h"

namespace dirdesk {

void MessageBoxes::show(const MessageBoxRequest& request, QWidget* parent)
{
    if (m_answer) {
        m_answer(request);
        return;
    }
    QMessageBox box(request.icon, request.title, request.text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    // Otherwise Qt might take tags in the text for markup.
    box.setTextFormat(Qt::PlainText);
    if (request.title.isEmpty())
        keepTitleBarEmpty(box);
    box.exec();
}

} // namespace dirdesk
