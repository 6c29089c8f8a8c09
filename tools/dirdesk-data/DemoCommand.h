#pragma once
// `dirdesk-data demo`: a synthetic directory in a data directory, with the INI file that points the desk at
// it and the operator's help file.

#include <QStringList>

#include <cstdio>

namespace dirdesk::tooling {

// args are the command's own arguments (after "demo"). Returns the exit status: 0 done, 1 failed (the error
// on err), 2 bad usage.
int runDemoCommand(const QStringList& args, FILE* out, FILE* err);

} // namespace dirdesk::tooling
