#pragma once
// `dirdesk-data search`: runs exactly the search a window runs, for support staff and scripts, and prints
// the rows, the count box and (phone lookup) the cursor row.

#include <QStringList>

#include <cstdio>

namespace dirdesk::tooling {

// args are the command's own arguments (after "search"). Returns the exit status: 0 done, 1 the search
// failed (the error text on err), 2 bad usage.
int runSearchCommand(const QStringList& args, FILE* out, FILE* err);

} // namespace dirdesk::tooling
