#pragma once
// The windows' fonts and colours. The layouts name Times New Roman and MS Sans Serif; on Linux these resolve
// to the metric-compatible Liberation fonts, which carry Cyrillic, so the layouts keep their proportions.

#include "ui/LayoutTable.h"

#include <QColor>
#include <QFont>

namespace dirdesk {

// Maps the layout's font names to installed fonts with Cyrillic; safe to call more than once.
void installFontSubstitutes();

QString textFamily(); // "Times New Roman"
QString titleFamily(); // "MS Sans Serif"

// A font of the given family for a height as the layouts give it (negative: the character height in pixels).
QFont layoutFont(const QString& family, int height, bool bold = false, bool underline = false);

QFont styleFont(TextStyle style, int height);
QColor styleColour(TextStyle style);
QColor cellColour(CellColour colour);

namespace colours {
inline const QColor green {0, 128, 0};
inline const QColor red {255, 0, 0};
inline const QColor purple {128, 0, 128};
inline const QColor maroon {128, 0, 0};
inline const QColor navy {0, 0, 128};
inline const QColor windowText {0, 0, 0};
} // namespace colours

} // namespace dirdesk
