#pragma once
// The result grid: a read-only table over a row query whose current cell is the query's current row in both
// directions. It reports every key before acting on it, and a click on a data cell, to its window. Tab never
// moves between cells; the window decides where it leads. The phone column is never narrower than the longest
// phone of the rows in view, so a number is always read whole; any other cell that is cut says so with an
// elision mark and shows its whole text as a tooltip.

#include "data/GridModel.h"
#include "ui/LayoutTable.h"

#include <QTableView>

namespace dirdesk {

class DBGrid : public QTableView {
    Q_OBJECT

public:
    explicit DBGrid(QWidget* parent = nullptr);

    // Shows query through the columns of layout, as the edition's layout column draws them, at scale.
    void setQuery(RowQuery& query, const GridLayout& layout, int layoutColumn, const DisplayScale& scale = {});
    // The phone column's index; -1 when the layout has none.
    int phoneColumn() const { return m_phoneColumn; }
    // The width a column would need for the text of one of its cells, grid line included.
    int cellWidthNeeded(const QModelIndex& index) const;
    GridModel* gridModel() const { return m_model; }
    // Typing in the grid does not jump to a matching row: the rows are the answer, not a list to pick from.
    void keyboardSearch(const QString& search) override;

Q_SIGNALS:
    // A key went down while the grid has the focus, before the grid acts on it.
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    // A data cell was clicked (not a title or the row indicator); the click has made its row current.
    void cellClicked(int column);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followQuery(qsizetype row);
    void fitPhoneColumn();

    GridModel* m_model = nullptr;
    RowQuery* m_query = nullptr;
    int m_lastColumn = 0;
    int m_phoneColumn = -1;
    int m_phoneLayoutWidth = 0;
};

} // namespace dirdesk
