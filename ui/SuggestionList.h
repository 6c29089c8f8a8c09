#pragma once
// The names offered in the empty grid after a search with a name found nothing: a caption and the list of
// names with the count each would give, best first. The operator reaches it from the name field or the grid,
// moves through it with the arrow keys and takes a name with Enter (or a double click); Up on the first name, Tab
// and Shift+Tab lead back to the name field.

#include "search/NearNames.h"

#include <QListWidget>
#include <QWidget>

#include <vector>

class QLabel;

namespace dirdesk {

class SuggestionList : public QWidget {
    Q_OBJECT

public:
    // cellFont: the grid's cell font, in which the names are read like the rows they stand for.
    SuggestionList(const QFont& cellFont, QWidget* parent);

    // Shows the names over place (the grid's rows, in the parent's coordinates); none hides the list.
    void offer(const std::vector<NameSuggestion>& names, const QRect& place);
    void withdraw();
    bool isOffered() const { return !isHidden(); }
    // Puts the focus on the list, on its first name.
    void enter();
    // Takes the current name (Enter).
    void choose();

    QListWidget* list() const { return m_list; }

Q_SIGNALS:
    // The operator took a name: it goes into the name field and the search runs.
    void chosen(const QString& text);
    // The operator left the list towards the name field.
    void left();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_caption = nullptr;
    QListWidget* m_list = nullptr;
};

} // namespace dirdesk
