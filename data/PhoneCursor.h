#pragma once
// Where the enterprise phone lookup leaves its cursor: on the row of the number that was asked for.

#include "data/RowQuery.h"

namespace dirdesk {

// Steps through the opened result from its first row to the first row whose phone equals the typed text
// exactly (ё as е when the search takes them as one letter); when no row does, the cursor stays on the last row.
void moveToTypedPhone(RowQuery& rows, const QString& typedPhone);

} // namespace dirdesk
