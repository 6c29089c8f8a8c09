#include "ui/ControlFactory.h"

#include "ui/DataSource.h"
#include "ui/Styles.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace dirdesk {

namespace {

QWidget* createWidget(const ControlSpec& spec, QWidget* window)
{
    switch (spec.kind) {
    case ControlKind::Label: {
        auto* label = new QLabel(spec.text.toString(), window);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case ControlKind::SearchField:
    case ControlKind::PhoneBox:
        return new QLineEdit(spec.text.toString(), window);
    case ControlKind::BoundBox:
        return new DBEdit(spec.text.toString(), window);
    case ControlKind::Button: {
        auto* button = new QPushButton(spec.text.toString(), window);
        button->setAutoDefault(false);
        return button;
    }
    }
    return nullptr;
}

Qt::FocusPolicy focusPolicy(const ControlSpec& spec)
{
    if (spec.kind == ControlKind::Label)
        return Qt::NoFocus;
    return spec.tabStop ? Qt::StrongFocus : Qt::ClickFocus;
}

} // namespace

QList<QWidget*> createControls(std::span<const ControlSpec> table, int layoutColumn, QWidget* window)
{
    QList<QWidget*> controls;
    for (const ControlSpec& spec : table) {
        QWidget* w = createWidget(spec, window);
        w->setObjectName(spec.name.toString());
        const Place& p = spec.place[layoutColumn];
        w->setGeometry(p.left, p.top, p.width, p.height);
        const int height = layoutColumn == 1 && spec.fontHeightB != 0 ? spec.fontHeightB : spec.fontHeight;
        w->setFont(styleFont(spec.style, height));
        QPalette palette = w->palette();
        palette.setColor(spec.kind == ControlKind::Label ? QPalette::WindowText
                         : spec.kind == ControlKind::Button ? QPalette::ButtonText
                                                            : QPalette::Text,
                         styleColour(spec.style));
        w->setPalette(palette);
        w->setFocusPolicy(focusPolicy(spec));
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setCursorPosition(0);
        if (spec.hiddenAtStart)
            w->hide();
        controls.append(w);
    }
    return controls;
}

void applyTabOrder(std::span<const ControlSpec> table, QWidget* first, QWidget* window)
{
    std::vector<const ControlSpec*> ordered;
    for (const ControlSpec& spec : table) {
        if (spec.tabOrder >= 0)
            ordered.push_back(&spec);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ControlSpec* a, const ControlSpec* b) { return a->tabOrder < b->tabOrder; });
    QWidget* previous = first;
    for (const ControlSpec* spec : ordered) {
        QWidget* w = window->findChild<QWidget*>(spec->name.toString(), Qt::FindDirectChildrenOnly);
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

} // namespace dirdesk
