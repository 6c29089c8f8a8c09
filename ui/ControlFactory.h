#pragma once
// Builds a window's controls from its layout table, in the edition's column of places.

#include "ui/LayoutTable.h"

#include <QList>
#include <QWidget>

namespace dirdesk {

// How the boxes of the detail panel make room for a value that does not fit (see FittingEdit), on the screen.
struct DetailBoxFit {
    int smallestPixelSize; // no box shrinks its font below this
    int phoneBoxRightEdge; // the phone box, alone in its row, may widen up to here
};

// Creates every control of the table as a child of window, each under its name, with its place, font, colour
// and text, places and fonts drawn at scale; bound boxes are created unbound. Returns the controls in table
// order.
QList<QWidget*> createControls(std::span<const ControlEntry> table, int layoutColumn, const DisplayScale& scale,
    const DetailBoxFit& fit, QWidget* window);

// Chains the tab stops of the table in their tab order, starting with first (the grid).
void applyTabOrder(std::span<const ControlEntry> table, QWidget* first, QWidget* window);

} // namespace dirdesk
