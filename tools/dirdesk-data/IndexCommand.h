#pragma once
// `dirdesk-data index DIR`: (re)builds the search structures in the table files of a data directory, for
// files made or changed by other means. The files are rebuilt aside and swapped in when complete.

#include "search/SearchQuery.h"

#include <QStringList>

#include <cstdio>

namespace dirdesk::tooling {

int runIndexCommand(const QStringList& args, FILE* out, FILE* err);

// Builds the structures of one table file in place (the file is not in use), for searches that compare ё and е as
// yo says; throws Error.
void indexTableFile(const QString& path, DirectoryTable table, FILE* progress, YoLetters yo = YoLetters::Apart);

} // namespace dirdesk::tooling
