#pragma once
// The keyboard layout on an X server through XKB: the locked group is the active layout, and the server's
// layout list ("us,ru") says which layout each group holds.

#include "input/KeyboardLayout.h"
#include "input/LayoutNames.h"

struct _XDisplay;

namespace dirdesk {

class X11KeyboardLayout final : public KeyboardLayout {
public:
    // The display stays owned by the caller (Qt's own connection) and must outlive this object.
    explicit X11KeyboardLayout(_XDisplay* display);

    QString activeLayoutName() const override;
    void activate(const QString& name) override;

private:
    QList<XkbLayout> configuredLayouts() const;

    _XDisplay* m_display;
};

} // namespace dirdesk
