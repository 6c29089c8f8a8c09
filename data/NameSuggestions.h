#pragma once
// The names a window offers after a search with a name found nothing: the directory's first words near the typed
// one (search/NearNames), each counted by the window's own search with that name and every other field as typed.

#include "data/Directory.h"
#include "search/NearNames.h"

#include <functional>
#include <vector>

namespace dirdesk {

// The number a count statement gives; 0 when it gives no row. Throws Error.
qint64 countOf(Directory& directory, const Statement& count);

// countWith: the count statement of the window's search with the name replaced. Best first, at most 9; none when the
// directory keeps no list of first words. Throws Error.
std::vector<NameSuggestion> suggestNames(Directory& directory, DirectoryTable table, const QString& typedName,
    const std::function<Statement(const QString& name)>& countWith);

} // namespace dirdesk
