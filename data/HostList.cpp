#include "data/HostList.h"

namespace dirdesk {

HostList HostList::parse(const QString& host, const QString& port)
{
    HostList list;
    list.hosts = host.split(QLatin1Char(','));
    for (QString& h : list.hosts)
        h = h.trimmed();
    if (!port.trimmed().isEmpty()) {
        list.ports = port.split(QLatin1Char(','));
        for (QString& p : list.ports)
            p = p.trimmed();
        // libpq applies a single port to every host.
        if (list.ports.size() == 1)
            list.ports = QStringList(list.hosts.size(), list.ports.first());
    }
    return list;
}

HostList HostList::withFailedLast(const QString& host, const QString& port) const
{
    if (!ports.isEmpty() && ports.size() != hosts.size())
        return *this;
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        // Without a port in the alias libpq uses its default, which the failed connection reports.
        if (hosts[i] != host || (!ports.isEmpty() && ports[i] != port))
            continue;
        HostList order = *this;
        order.hosts.move(i, hosts.size() - 1);
        if (!ports.isEmpty())
            order.ports.move(i, ports.size() - 1);
        return order;
    }
    return *this;
}

} // namespace dirdesk
