#pragma once
// What the detail panel makes of the current row where binding alone is not enough: the verdict whether the
// number may be given out, the blanking of a zero body or flat, and the display form of the phone.

#include <QString>
#include <QVariant>

namespace dirdesk {

struct Rgb {
    int red;
    int green;
    int blue;
};

// The permission box's background behind "Не давать".
inline constexpr Rgb kWarningColour {255, 106, 106};

// The permission box's background: the platform's normal edit-box colour, or the warning colour.
enum class PanelColour { Window, Warning };

struct Verdict {
    QString text;
    PanelColour colour;
};

// "Не давать" on the warning colour for the marker "!" (exactly), "Давать" on the window colour otherwise,
// an absent marker included.
Verdict verdictFor(const QVariant& hidden);

// A body or flat box that displays exactly "0" is emptied; "00" or " 0" stay.
bool blanksZero(const QString& displayed);

// The phone as the phone box shows it: from its 6th character on when "42" stands at the test position
// (1 or 2), otherwise whole.
QString phoneDisplay(const QString& phone, int testPosition);

// The phone box text for a row's phone value; an absent phone shows as the empty text.
QString phoneBoxText(const QVariant& phone, int testPosition);

} // namespace dirdesk
