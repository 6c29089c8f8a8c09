#pragma once
// How large the windows are drawn. Their layouts are made for a screen of 1024x768; on a larger screen the
// whole window (every place and every font, by one factor) grows to fill it, so that the proportions hold and
// the type grows with the screen. An administrator can fix the factor in the INI file:
//
//     [display]
//     scale=auto        ; or 1.0, 1.25, ...
//
// The factor is a property of the desk, not of an edition: both windows of both editions use it alike.

#include <QString>

#include <optional>

namespace dirdesk {

// The screen the layouts are made for.
inline constexpr int kLayoutScreenWidth = 1024;
inline constexpr int kLayoutScreenHeight = 768;
// What a setting may ask for: smaller would cut the type below reading size, larger leaves any screen.
inline constexpr double kSmallestScale = 0.5;
inline constexpr double kLargestScale = 4.0;

struct DisplayScale {
    double factor = 1.0;

    // A length of the layout (a place, a width) on the screen, to the nearest pixel.
    int operator()(int pixels) const { return int(pixels * factor + (pixels < 0 ? -0.5 : 0.5)); }
    // A font's pixel height on the screen, rounded towards zero: the type never grows faster than the box
    // around it, so a caption that fits its place in the layout fits it on every screen.
    int font(int height) const { return int(height * factor); }
};

// The factor that fits the layout's screen into a screen of this size: the smaller of the two ratios, never
// below 1 (a screen no larger than the layout's shows the layout as it is).
double scaleForScreen(int screenWidth, int screenHeight);

// The value of scale= as written: "auto" or empty gives no factor (the screen decides); a number from
// kSmallestScale to kLargestScale, with a point or a comma, gives that factor. Throws Error naming the file for
// anything else.
std::optional<double> parseScaleSetting(const QString& value, const QString& configFile);

// Reads scale= from section [display] of the desk's INI file, when there is a file. Throws Error.
std::optional<double> loadScaleSetting();

// The factor the desk uses on a screen of this size with this setting.
DisplayScale displayScale(const std::optional<double>& setting, int screenWidth, int screenHeight);

} // namespace dirdesk
