/*
 * Turns the rows of a layout table into child widgets of a window and chains their tab stops.
 * createControls runs first and names each widget after its entry; applyTabOrder later finds the
 * widgets by those names. Both must therefore be given the same table and window, and names must
 * be unique among the window's direct children.
 */
#include "ui/ControlFactory.h"

#include "ui/DataSource.h"
#include "ui/FittingEdit.h"
#include "ui/Styles.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace dirdesk {

namespace {

// Each ControlKind needs a case here: createControls uses the result without testing it for null.
QWidget* createWidget(const ControlEntry& entry, QWidget* window)
{
    switch (entry.kind) {
    case ControlKind::Label: {
        auto* label = new QLabel(entry.text.toString(), window);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case ControlKind::SearchField:
        return new QLineEdit(entry.text.toString(), window);
    case ControlKind::PhoneBox: {
        auto* box = new FittingEdit(window);
        box->setText(entry.text.toString());
        return box;
    }
    case ControlKind::BoundBox:
        return new DBEdit(entry.text.toString(), window);
    case ControlKind::Button: {
        auto* button = new QPushButton(entry.text.toString(), window);
        // In a dialog an auto-default button can be pressed by Enter from another control; this
        // turns that off.
        button->setAutoDefault(false);
        return button;
    }
    }
    return nullptr;
}

Qt::FocusPolicy focusPolicy(const ControlEntry& entry)
{
    if (entry.kind == ControlKind::Label)
        return Qt::NoFocus;
    // A control that is no tab stop can still be focused with the mouse.
    return entry.tabStop ? Qt::StrongFocus : Qt::ClickFocus;
}

} // namespace

QList<QWidget*> createControls(std::span<const ControlEntry> table, int layoutColumn, const DisplayScale& scale,
    const DetailBoxFit& fit, QWidget* window)
{
    QList<QWidget*> controls;
    for (const ControlEntry& entry : table) {
        QWidget* w = createWidget(entry, window);
        w->setObjectName(entry.name.toString());
        const Place p = scaled(entry.place[layoutColumn], scale);
        w->setGeometry(p.left, p.top, p.width, p.height);
        // Layout column 1 may have a font height of its own; a fontHeightB of 0 means that it
        // shares fontHeight with column 0.
        const int height
            = scale.font(layoutColumn == 1 && entry.fontHeightB != 0 ? entry.fontHeightB : entry.fontHeight);
        w->setFont(styleFont(entry.style, height));
        QPalette palette = w->palette();
        // Each widget kind draws its text with a different palette role, so the style's colour has
        // to go to the matching one.
        palette.setColor(entry.kind == ControlKind::Label ? QPalette::WindowText
                : entry.kind == ControlKind::Button       ? QPalette::ButtonText
                                                          : QPalette::Text,
            styleColour(entry.style));
        w->setPalette(palette);
        w->setFocusPolicy(focusPolicy(entry));
        // A text longer than its box then shows its beginning, not its end.
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setCursorPosition(0);
        // Comes after setFont, since the full font size is read back from the widget. Boxes other
        // than the phone box get 0 as right edge.
        if (auto* box = qobject_cast<FittingEdit*>(w)) {
            box->setFit(w->font().pixelSize(), fit.smallestPixelSize,
                entry.kind == ControlKind::PhoneBox ? fit.phoneBoxRightEdge : 0);
        }
        if (entry.hiddenAtStart)
            w->hide();
        controls.append(w);
    }
    return controls;
}

// Entries with a negative tabOrder are left out, and equal numbers keep their table order: 2, -1,
// 0, 2 chains the third entry, then the first, then the fourth.
void applyTabOrder(std::span<const ControlEntry> table, QWidget* first, QWidget* window)
{
    std::vector<const ControlEntry*> ordered;
    for (const ControlEntry& entry : table) {
        if (entry.tabOrder >= 0)
            ordered.push_back(&entry);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const ControlEntry* a, const ControlEntry* b) { return a->tabOrder < b->tabOrder; });
    QWidget* previous = first;
    for (const ControlEntry* entry : ordered) {
        QWidget* w = window->findChild<QWidget*>(entry->name.toString(), Qt::FindDirectChildrenOnly);
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

} // namespace dirdesk
