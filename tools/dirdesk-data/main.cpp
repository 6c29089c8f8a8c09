// dirdesk-data: the support tool of the desk (demo directory, CSV import, headless search).

#include "tools/dirdesk-data/IndexCommand.h"
#include "tools/dirdesk-data/SearchCommand.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: dirdesk-data search --config FILE --window persons|enterprise --edition a|b ...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == u"index")
        return dirdesk::tooling::runIndexCommand(args, stdout, stderr);
    if (command == u"search")
        return dirdesk::tooling::runSearchCommand(args, stdout, stderr);
    return usage();
}
