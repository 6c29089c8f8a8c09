/*
 * Shows a list of names with their counts over a given rectangle and reports the operator's pick
 * by signal. offer() fills and shows the panel, enter() moves the keyboard focus into it, and
 * choose() emits chosen() with the current name. Choosing does not hide the panel; withdraw() or
 * an empty offer() does. left() is emitted when the focus should go elsewhere.
 */
#include "ui/SuggestionList.h"

#include "ui/Styles.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dirdesk {

SuggestionList::SuggestionList(const QFont& cellFont, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"SuggestionPanel"_s);
    setAutoFillBackground(true);
    m_caption = new QLabel(u"Возможно, имелось в виду (Enter — искать):"_s, this);
    m_caption->setObjectName(u"SuggestionCaption"_s);
    QFont captionFont = cellFont;
    captionFont.setBold(false);
    m_caption->setFont(captionFont);
    QPalette caption = m_caption->palette();
    caption.setColor(QPalette::WindowText, colours::navy);
    m_caption->setPalette(caption);
    m_list = new QListWidget(this);
    m_list->setObjectName(u"SuggestionList"_s);
    m_list->setFont(cellFont);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Reached from the name field and the grid by the arrow keys, not in the window's tab order.
    m_list->setFocusPolicy(Qt::ClickFocus);
    m_list->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(m_caption);
    layout->addWidget(m_list, 1);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { choose(); });
    hide();
}

void SuggestionList::offer(const std::vector<NameSuggestion>& names, const QRect& place)
{
    m_list->clear();
    if (names.empty()) {
        withdraw();
        return;
    }
    for (const NameSuggestion& name : names) {
        auto* item = new QListWidgetItem(u"%1  —  %2"_s.arg(name.text, QString::number(name.count)), m_list);
        // The row's text also carries the count, so the bare name is kept apart for choose() to
        // send.
        item->setData(Qt::UserRole, name.text);
    }
    m_list->setCurrentRow(0);
    setGeometry(place);
    show();
    raise();
}

void SuggestionList::withdraw()
{
    // Read before hide(), which takes the focus away from the list and would make this false.
    const bool hadFocus = m_list->hasFocus();
    hide();
    m_list->clear();
    if (hadFocus)
        Q_EMIT left();
}

void SuggestionList::enter()
{
    if (!isOffered())
        return;
    if (m_list->currentRow() < 0)
        m_list->setCurrentRow(0);
    m_list->setFocus(Qt::OtherFocusReason);
}

void SuggestionList::choose()
{
    // With no current row, as in an empty list, nothing is emitted.
    if (const QListWidgetItem* item = m_list->currentItem())
        Q_EMIT chosen(item->data(Qt::UserRole).toString());
}

bool SuggestionList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Up on row 1 still moves to row 0; on row 0, or with no current row (-1), it leaves the
        // list.
        const bool upFromFirst = key->key() == Qt::Key_Up && m_list->currentRow() <= 0;
        if (upFromFirst || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            Q_EMIT left();
            // Consumes the key, so that Tab does not also move the focus on by itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace dirdesk
