#pragma once
// Builds a window's controls from its layout table, in the edition's column of places.

#include "ui/LayoutTable.h"

#include <QList>
#include <QWidget>

namespace dirdesk {

// Creates every control of the table as a child of window, each under its name, with its place, font, colour
// and text; bound boxes are created unbound. Returns the controls in table order.
QList<QWidget*> createControls(std::span<const ControlEntry> table, int layoutColumn, QWidget* window);

// Chains the tab stops of the table in their tab order, starting with first (the grid).
void applyTabOrder(std::span<const ControlEntry> table, QWidget* first, QWidget* window);

} // namespace dirdesk
