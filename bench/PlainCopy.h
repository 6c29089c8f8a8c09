#pragma once
// The baseline of the benchmark: a copy of a directory's table files with the rows only, as a user would make
// them by hand, searched with the plain statements.

#include <QString>

namespace dirdesk::bench {

// Writes the plain copy of the table files of from into to; throws Error.
void writePlainCopy(const QString& from, const QString& to);

} // namespace dirdesk::bench
