#include "ui/DBGrid.h"

#include "ui/HandlerGuard.h"
#include "ui/Styles.h"

#include "data/Error.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace dirdesk {

namespace {

// Each column draws its cells in its own font and colour.
class ColumnLook : public QStyledItemDelegate {
public:
    ColumnLook(QFont font, QList<QColor> colours, QObject* parent)
        : QStyledItemDelegate(parent), m_font(std::move(font)), m_colours(std::move(colours))
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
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
    setTabKeyNavigation(false);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setHighlightSections(false);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        Q_EMIT cellClicked(index.column());
    });
}

void DBGrid::setQuery(RowQuery& query, const GridLayout& layout, int layoutColumn)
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
    setModel(m_model);
    connect(
        m_model, &GridModel::fetchFailed, this,
        [](const QString& text) { runHandler([&] { throw Error(text); }); }, Qt::QueuedConnection);

    setFont(layoutFont(titleFamily(), layout.bodyFontHeight));
    const QFont cellFont = layoutFont(textFamily(), layout.cellFontHeight, true);
    setItemDelegate(new ColumnLook(cellFont, colours, this));

    const QFont titleFont = layoutFont(titleFamily(), layout.titleFontHeight, true);
    horizontalHeader()->setFont(titleFont);
    QPalette titlePalette = horizontalHeader()->palette();
    titlePalette.setColor(QPalette::ButtonText, colours::navy);
    horizontalHeader()->setPalette(titlePalette);

    const int rowHeight = qMax(QFontMetrics(font()).height(), QFontMetrics(cellFont).height()) + 3;
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setFixedWidth(12);
    verticalHeader()->setFont(layoutFont(titleFamily(), -9));
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);

    const QFontMetrics cells(cellFont);
    const QFontMetrics titles(titleFont);
    for (int i = 0; i < int(layout.columns.size()); ++i) {
        const GridColumnEntry& c = layout.columns[size_t(i)];
        int width = c.width[layoutColumn];
        if (width == 0) {
            width = qMax(defaultCharacters(c.field.toString()) * cells.horizontalAdvance(u'0'),
                         titles.horizontalAdvance(c.title.toString())) + 4;
        }
        setColumnWidth(i, width);
    }

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (!current.isValid())
                    return;
                m_lastColumn = current.column();
                m_query->setCurrentRow(current.row());
            });
    connect(m_query, &RowQuery::currentRowChanged, this, &DBGrid::followQuery);
}

void DBGrid::followQuery(qsizetype row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (currentIndex().isValid() && currentIndex().row() == int(row))
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : m_lastColumn;
    setCurrentIndex(m_model->index(int(row), column));
}

void DBGrid::keyboardSearch(const QString& /*search*/) {}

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
