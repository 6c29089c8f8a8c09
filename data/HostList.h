#pragma once
// The servers an alias lists (libpq's host= and port= lists) and the order the desk tries them in after one of
// them failed.

#include <QString>
#include <QStringList>

namespace dirdesk {

struct HostList {
    QStringList hosts;
    QStringList ports; // one per host, or empty when the alias names no port

    static HostList parse(const QString& host, const QString& port);
    qsizetype size() const { return hosts.size(); }
    QString hostText() const { return hosts.join(QLatin1Char(',')); }
    QString portText() const { return ports.join(QLatin1Char(',')); }

    // The written order with the server that failed moved to the end. The retry so never starts at a server that
    // just stopped answering, and the written order of the others is kept: standbys written before the primary
    // stay before it, so target_session_attrs=prefer-standby never reaches the primary while a standby answers.
    // A server not in the list (or a list libpq would refuse) leaves the order as written.
    HostList withFailedLast(const QString& host, const QString& port) const;
};

} // namespace dirdesk
