#pragma once
// What ClearFields does in each window, step by step in the window's own order: the search fields and the
// detail boxes emptied, the focus put into the first search field, the permission box back to the window colour
// and the notice hidden. The phone box, the count box, the grid and the queries are never touched.

#include "editions/Edition.h"

#include <QStringView>

#include <span>

namespace dirdesk {

struct ClearStep {
    enum class Kind { Empty, Focus, WindowColour, Hide };
    Kind kind;
    QStringView control;
};

std::span<const ClearStep> clearFieldsPlan(DirectoryWindow window);

} // namespace dirdesk
