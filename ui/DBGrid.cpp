/*
 * Shows the rows of a RowQuery in a read-only table and keeps the current row the same in both.
 * setQuery builds the model, fonts, widths and connections; afterwards a move in the grid goes to
 * the query through setCurrentRow, and a move in the query returns through followQuery. The phone
 * column is measured again when the rows in view may have changed. Key presses are reported
 * through keyDown before the table acts on them.
 */
#include "ui/DBGrid.h"

#include "ui/HandlerGuard.h"
#include "ui/Styles.h"

#include "data/Error.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace dirdesk {

namespace {

// Each column draws its cells in its own font and colour.
class ColumnLook : public QStyledItemDelegate {
public:
    // One delegate serves the whole grid. Colours are found by logical column, so a column the
    // user drags elsewhere keeps its own.
    ColumnLook(QFont font, QList<QColor> colours, QObject* parent)
        : QStyledItemDelegate(parent), m_font(std::move(font)), m_colours(std::move(colours))
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Set after the base call, which fills the option from the model and would overwrite it.
        option->font = m_font;
        if (index.column() >= 0 && index.column() < m_colours.size())
            option->palette.setColor(QPalette::Text, m_colours[index.column()]);
    }

private:
    QFont m_font;
    QList<QColor> m_colours;
};

// The directory fields give no declared size here; these are the characters a "default" column shows.
int defaultCharacters(const QString& field)
{
    if (field == u"name")
        return 36;
    if (field == u"street" || field == u"comment")
        return 25;
    if (field == u"settlement")
        return 20;
    return 8;
}

} // namespace

DBGrid::DBGrid(QWidget* parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Leaves Tab free to move between controls instead of cells; event() handles the key itself.
    setTabKeyNavigation(false);
    setShowGrid(true);
    setWordWrap(false);
    // A cell too narrow for its text says so; the phone column grows instead (fitPhoneColumn).
    setTextElideMode(Qt::ElideRight);
    setCornerButtonEnabled(false);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setHighlightSections(false);
    connect(this, &QAbstractItemView::clicked, this,
        [this](const QModelIndex& index) { Q_EMIT cellClicked(index.column()); });
    // Scrolling may come before setQuery; fitPhoneColumn returns at once while there is no model.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &DBGrid::fitPhoneColumn);
}

// The query is kept by address and not owned, so it must remain alive while the grid uses it.
// layoutColumn picks the widths and cell alignments of one layout.
void DBGrid::setQuery(RowQuery& query, const GridLayout& layout, int layoutColumn, const DisplayScale& scale)
{
    m_query = &query;
    QList<GridColumn> columns;
    QList<QColor> colours;
    for (const GridColumnEntry& c : layout.columns) {
        columns.append({c.field.toString(), c.title.toString(), c.titleAlignment | Qt::AlignVCenter,
            c.cellAlignment[layoutColumn] | Qt::AlignVCenter});
        colours.append(cellColour(c.colour));
    }
    m_model = new GridModel(query, columns, this);
    // setModel gives the view a new selection model and fills the header, so the column widths and
    // the currentChanged connection have to come after it.
    setModel(m_model);
    // Queued, so that the error is raised from the event loop and not in the middle of the model's
    // fetch, which the view itself may have started.
    connect(
        m_model, &GridModel::fetchFailed, this, [](const QString& text) { runHandler([&] { throw Error(text); }); },
        Qt::QueuedConnection);

    setFont(layoutFont(titleFamily(), scale.font(layout.bodyFontHeight)));
    const QFont cellFont = layoutFont(textFamily(), scale.font(layout.cellFontHeight), true);
    setItemDelegate(new ColumnLook(cellFont, colours, this));

    const QFont titleFont = layoutFont(titleFamily(), scale.font(layout.titleFontHeight), true);
    horizontalHeader()->setFont(titleFont);
    QPalette titlePalette = horizontalHeader()->palette();
    titlePalette.setColor(QPalette::ButtonText, colours::navy);
    horizontalHeader()->setPalette(titlePalette);

    // The row fits the taller of the two fonts: heights of 14 and 16 with scale(3) giving 3 make
    // 19. font() is the body font set above.
    const int rowHeight = qMax(QFontMetrics(font()).height(), QFontMetrics(cellFont).height()) + scale(3);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setFixedWidth(scale(12));
    verticalHeader()->setFont(layoutFont(titleFamily(), scale.font(-9)));
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);

    const QFontMetrics cells(cellFont);
    const QFontMetrics titles(titleFont);
    QList<int> widths;
    for (const GridColumnEntry& c : layout.columns) {
        int width = scale(c.width[layoutColumn]);
        // A width of 0 asks for a default. For "name", with a 7 pixel zero, a 60 pixel title and
        // scale(4) giving 4, that is max(36 * 7, 60) + 4 = 256.
        if (width == 0) {
            width = qMax(defaultCharacters(c.field.toString()) * cells.horizontalAdvance(u'0'),
                        titles.horizontalAdvance(c.title.toString()))
                + scale(4);
        }
        if (c.field == u"phone") {
            // The width is not appended yet, so the size of the list is this column's index.
            m_phoneColumn = int(widths.size());
            m_phoneLayoutWidth = width;
        }
        widths.append(width);
    }
    // The header's own lower limit is wider than the narrowest column of the layouts (the marker's 13 pixels).
    horizontalHeader()->setMinimumSectionSize(
        qMin(horizontalHeader()->minimumSectionSize(), *std::min_element(widths.begin(), widths.end())));
    // Comes after the lower limit is set, since the header raises a narrower section to that
    // limit.
    for (int i = 0; i < widths.size(); ++i)
        setColumnWidth(i, widths[i]);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::fitPhoneColumn);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DBGrid::fitPhoneColumn);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current, const QModelIndex&) {
            if (!current.isValid())
                return;
            // Remembered because a model reset clears the current index; followQuery then returns
            // to this column.
            m_lastColumn = current.column();
            // If the query answers with currentRowChanged, followQuery finds the row already
            // current and stops, so the two do not call each other endlessly.
            m_query->setCurrentRow(current.row());
        });
    connect(m_query, &RowQuery::currentRowChanged, this, &DBGrid::followQuery);
}

void DBGrid::followQuery(qsizetype row)
{
    // The query may name no row, or one the model does not hold yet; the grid then stays where it
    // is.
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (currentIndex().isValid() && currentIndex().row() == int(row))
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : m_lastColumn;
    setCurrentIndex(m_model->index(int(row), column));
}

// Left empty to switch off the type-ahead of the base class, which would move the current row, and
// with it the query's, to a cell starting with the typed letters.
void DBGrid::keyboardSearch(const QString& /*search*/) { }

// Measured by the delegate, so in the font the cell is drawn with. fitPhoneColumn and the tooltip
// share this figure and agree on when a text is cut.
int DBGrid::cellWidthNeeded(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The grid line takes a pixel of the column.
    return itemDelegate()->sizeHint(option, index).width() + (showGrid() ? 1 : 0);
}

// As wide as the layout gives, and wider while a phone of the rows in view needs it: a cut phone would be read
// out as another number.
void DBGrid::fitPhoneColumn()
{
    if (!m_model || m_phoneColumn < 0)
        return;
    // Starts from the layout's width each time, so the column shrinks again: with a layout width
    // of 80 and a phone needing 95 it becomes 95, and returns to 80 once that row is out of view.
    // A width the user dragged lasts until the next fit.
    int width = m_phoneLayoutWidth;
    const int rows = m_model->rowCount();
    // rowAt gives -1 where there is no row. With 10 rows that do not fill the viewport, last
    // becomes 9; with no rows it stays -1 and the loop does not run.
    const int first = qMax(0, rowAt(0));
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = rows - 1;
    for (int row = first; row <= last && row < rows; ++row)
        width = qMax(width, cellWidthNeeded(m_model->index(row, m_phoneColumn)));
    if (columnWidth(m_phoneColumn) != width)
        setColumnWidth(m_phoneColumn, width);
}

void DBGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // A taller grid brings more rows, and perhaps a longer phone, into view.
    fitPhoneColumn();
}

bool DBGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        // The full text is offered where the column cuts it; over any other place a tooltip still
        // showing is taken away.
        if (index.isValid() && cellWidthNeeded(index) > columnWidth(index.column()))
            QToolTip::showText(help->globalPos(), index.data().toString(), viewport(), visualRect(index));
        else
            QToolTip::hideText();
        return true;
    }
    return QTableView::viewportEvent(event);
}

// Keys are caught here and not in keyPressEvent because QWidget::event turns Tab into a focus
// change before keyPressEvent is called. Returning true for Tab prevents a second move; with Ctrl
// or Alt held the key goes on to the base class.
bool DBGrid::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        Q_EMIT keyDown(key->key(), key->modifiers());
        // Tab and Shift+Tab never move between cells; the window has already put the focus where they lead.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            event->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

} // namespace dirdesk
