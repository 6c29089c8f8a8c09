#pragma once
// Every message box of the desk goes through here: a text, a title and an icon over one OK button. A test
// answers the boxes in advance instead, so that nothing waits for a person.

#include <QMessageBox>
#include <QString>

#include <functional>

namespace dirdesk {

struct MessageBoxRequest {
    QString title; // empty: the title bar stays empty
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;

    bool operator==(const MessageBoxRequest&) const = default;
};

class MessageBoxes {
public:
    using Answer = std::function<void(const MessageBoxRequest&)>;

    // Shows the box and returns when the operator has closed it; with an answer given in advance, hands the
    // box to it and returns at once.
    void show(const MessageBoxRequest& request, QWidget* parent = nullptr);

    void answerInAdvance(Answer answer) { m_answer = std::move(answer); }

private:
    Answer m_answer;
};

} // namespace dirdesk
