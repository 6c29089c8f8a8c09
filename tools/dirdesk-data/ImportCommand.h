#pragma once
// `dirdesk-data import`: CSV files of persons and enterprises into the SQLite table files of a data directory
// or into PostgreSQL, all or nothing.

#include <QStringList>

#include <cstdio>

namespace dirdesk::tooling {

// args are the command's own arguments (after "import"). Returns the exit status: 0 done, 1 the import failed
// (the error on err, nothing changed), 2 bad usage.
int runImportCommand(const QStringList& args, FILE* out, FILE* err);

} // namespace dirdesk::tooling
