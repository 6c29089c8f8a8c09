#pragma once
// A search for the name иванов as the persons window runs it: the rows, then the count paired with them, a
// result left superseded by a refresh run again. Empty on success, else the text the operator would read.

#include "data/Directory.h"
#include "data/RowQuery.h"

#include <QString>

#include <functional>

namespace dirdesk::test {

// rowsOpened runs between the rows and the count.
QString windowSearch(
    Directory& directory, QString* count = nullptr, const std::function<void(RowQuery&)>& rowsOpened = {});

} // namespace dirdesk::test
