/*
 * Makes a one-line box show as much of its text as it can: it first shrinks the type, then widens
 * the box, and at last cuts the text with an elision mark and offers it whole as a tooltip. setFit
 * records the limits; after that each text change or resize runs the fit again from the layout's
 * size and width.
 */
#include "ui/FittingEdit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace dirdesk {

namespace {

// The edit box keeps this many pixels free on each side of its text, and one more for the caret.
constexpr int kSideMargin = 2;
constexpr int kCaret = 2;

} // namespace

FittingEdit::FittingEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &FittingEdit::fit);
}

// Call it once the box stands at its layout place, since width() and x() are read here as the
// starting point. With x 100, width 80 and a right edge of 300 the box may grow to 200; a right
// edge of 0 leaves it at 80. A smallest size of 0 rules out shrinking.
void FittingEdit::setFit(int layoutPixelSize, int smallestPixelSize, int widestRightEdge)
{
    m_layoutPixelSize = layoutPixelSize;
    m_smallestPixelSize = smallestPixelSize > 0 ? qMin(smallestPixelSize, layoutPixelSize) : layoutPixelSize;
    m_layoutWidth = width();
    m_widestWidth = qMax(m_layoutWidth, widestRightEdge - x());
    fit();
}

int FittingEdit::textRoom() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    const QMargins margins = textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * kSideMargin;
}

bool FittingEdit::fitsAt(int pixelSize) const
{
    QFont f = font();
    f.setPixelSize(pixelSize);
    return QFontMetrics(f).horizontalAdvance(text()) + kCaret <= textRoom();
}

void FittingEdit::fit()
{
    if (m_layoutPixelSize <= 0 || m_fitting)
        return;
    // resize and setFont below can lead back here through resizeEvent; the flag stops that
    // recursion.
    m_fitting = true;
    // A box widened for an earlier, longer text must return to its layout width before the new
    // text is measured.
    if (width() != m_layoutWidth)
        resize(m_layoutWidth, height());
    int size = m_layoutPixelSize;
    // From 13 with a smallest size of 11 this tries 13 and 12, then settles on 11 whether or not
    // the text fits.
    while (size > m_smallestPixelSize && !fitsAt(size))
        --size;
    if (font().pixelSize() != size) {
        QFont f = font();
        f.setPixelSize(size);
        setFont(f);
    }
    if (!fitsAt(size) && m_widestWidth > m_layoutWidth) {
        QFont f = font();
        f.setPixelSize(size);
        // The last term is what frame and margins take: a text of 150 in a box 80 wide with room
        // for 70 needs 150 + 2 + 10 = 162.
        const int needed = QFontMetrics(f).horizontalAdvance(text()) + kCaret + (width() - textRoom());
        resize(qMin(needed, m_widestWidth), height());
    }
    const bool elided = !fitsAt(size);
    // A text that stays cut but has changed needs a new tooltip too.
    if (elided != m_elided || (elided && toolTip() != text())) {
        m_elided = elided;
        setToolTip(elided ? text() : QString());
        update();
    }
    m_fitting = false;
}

void FittingEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    fit();
}

void FittingEdit::paintEvent(QPaintEvent* event)
{
    // While the operator works in the box it scrolls as any edit box does.
    if (!m_elided || hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    QRect room = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    room.adjust(kSideMargin, 0, -kSideMargin, 0);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(room, Qt::AlignVCenter | (alignment() & Qt::AlignHorizontal_Mask),
        fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}

} // namespace dirdesk
