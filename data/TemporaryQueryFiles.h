#pragma once
// The temporary answer files "_qsq*.db" (letter case aside) that a database engine may leave in the current
// directory; the main window deletes them when the program ends.

#include <QString>

namespace dirdesk {

// Whether a file name matches "_qsq*.db" without regard to case.
bool isTemporaryQueryFileName(QStringView name);

// Deletes the matching entries of the directory that are regular files or links (a link goes, never what it
// points to); directories and other kinds stay. What cannot be deleted stays, without a message. Returns how
// many were deleted.
int deleteTemporaryQueryFiles(const QString& directory = QStringLiteral("."));

} // namespace dirdesk
