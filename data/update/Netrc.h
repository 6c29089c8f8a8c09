#pragma once
// The user's .netrc as classic FTP clients read it: the `machine` entry for a host, else the `default` entry.
// The file holds passwords, so one that others may read, or that is not the user's own, is refused.

#include "data/update/FtpCredentials.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace dirdesk {

// Reads .netrc content: whitespace-separated tokens, across lines as well; a token in double quotes may hold
// blanks (a backslash takes the next character as it is). `account` values and `macdef` blocks (up to the
// next empty line) are skipped. The first `machine` entry naming the host (letter case aside) wins, else
// the `default` entry. Nothing when neither exists.
std::optional<FtpCredentials> netrcEntry(QByteArrayView content, const QString& host);

// $NETRC when it is set, else ~/.netrc.
QString netrcPath();

// The credentials for host from the file at path. Throws Error when the file is missing, unreadable, open to
// group or others, not owned by the user, or has no entry (or no login) for the host.
FtpCredentials netrcCredentials(const QString& host, const QString& path = netrcPath());

} // namespace dirdesk
