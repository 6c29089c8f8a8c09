#pragma once
// A box of the detail panel that never cuts its value silently. The operator reads the answer aloud from these
// boxes, so a value wider than its box would be read out short: a phone of ten digits in a box made for seven.
// The box keeps the layout's font and place while the value fits; otherwise it takes the largest smaller font
// that fits, down to a size still readable at a glance; then, where the layout leaves room to its right, it
// widens into it; should even that be too narrow, it shows the value's beginning with an elision mark and the
// whole value as its tooltip.

#include <QLineEdit>

namespace dirdesk {

class FittingEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit FittingEdit(QWidget* parent = nullptr);

    // The font's pixel size where the value fits, and the smallest the box may shrink to (0: it never
    // shrinks); the right edge, in its window, up to which it may widen (0: it keeps its width). The box's
    // present width is its layout width.
    void setFit(int layoutPixelSize, int smallestPixelSize, int widestRightEdge = 0);
    int layoutPixelSize() const { return m_layoutPixelSize; }
    int smallestPixelSize() const { return m_smallestPixelSize; }
    // The value does not fit even in the smallest font: it is shown elided, whole in the tooltip.
    bool isElided() const { return m_elided; }

    // The width the box has for its text at the given font: its contents less the edit box's own margins.
    int textRoom() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    bool fitsAt(int pixelSize) const;

    int m_layoutPixelSize = 0;
    int m_smallestPixelSize = 0;
    int m_layoutWidth = 0;
    int m_widestWidth = 0;
    bool m_elided = false;
    bool m_fitting = false;
};

} // namespace dirdesk
