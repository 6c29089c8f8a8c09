#pragma once
// Translates between the layouts an X server is configured with ("us,ru", "us(dvorak)") and the
// 8-hex-digit layout names the desk uses: the low word is the language (0409 US English, 0419 Russian),
// a non-zero high word a variant (00010409 US Dvorak).

#include <QList>
#include <QString>

#include <optional>

namespace dirdesk {

struct XkbLayout {
    QString layout; // "us", "ru", "de" ...
    QString variant; // empty for the layout's basic form
    bool operator==(const XkbLayout&) const = default;
};

// The groups of the server's layout list: the i-th comma-separated layout (with the i-th variant) is group i.
// A layout written as "us(dvorak)" carries its variant itself.
QList<XkbLayout> parseXkbLayouts(const QString& layouts, const QString& variants);

// The 8-hex-digit name of a layout, or empty when it has none we know.
QString layoutNameForXkb(const XkbLayout& layout);

// The group to lock for a layout name: the group with exactly that name, else the first group of the same
// language ("00000419" finds ru(typewriter) when no plain ru is configured); nothing when none fits.
std::optional<int> groupForLayoutName(const QList<XkbLayout>& groups, const QString& name);

} // namespace dirdesk
