// dirdesk-data: the support tool of the desk (demo directory, CSV import, headless search).

#include "app/Utf8Locale.h"
#include "tools/dirdesk-data/DemoCommand.h"
#include "tools/dirdesk-data/ImportCommand.h"
#include "tools/dirdesk-data/IndexCommand.h"
#include "tools/dirdesk-data/SearchCommand.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Serves both as help and as the answer to a wrong call. The command names and exit statuses in it
// must agree with the comparisons in main.
const char* const kUsage
    = "usage: dirdesk-data COMMAND ...\n"
      "\n"
      "  demo DIR|--pg CONNINFO [--persons N] [--enterprises M] [--seed S]\n"
      "      a synthetic directory in the data directory DIR (default 100000 persons, N/5 enterprise rows)\n"
      "  import DIR|--pg CONNINFO [--persons P.csv] [--enterprises E.csv] [--encoding utf-8|cp1251]\n"
      "      CSV files into SQLite table files in DIR or into PostgreSQL, all or nothing\n"
      "  index DIR [--stats]\n"
      "      (re)build the search structures in the table files of DIR (files made by other means); with --stats\n"
      "      only report the space the rows and each structure take\n"
      "  search --config FILE --window persons|enterprise --edition a|b [--name T] [--street T] ...\n"
      "      runs exactly the search a window runs and prints its rows, count and cursor\n"
      "\n"
      "dirdesk-data COMMAND --help shows a command's options; dirdesk-data --version the version.\n"
      "Exit status: 0 done, 1 failed, 2 bad usage. See dirdesk-data(1).\n";

// The caller picks stream and status together: requested help goes to stdout with 0, a wrong call
// to stderr with 2, so that a script reading stdout does not take the usage text for results.
int usage(FILE* to, int status)
{
    std::fputs(kUsage, to);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QCoreApplication exists, and so before the arguments are taken from it as text.
    dirdesk::useUtf8CharacterType();
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage(stderr, 2);
    // Taking the command off leaves its own arguments: "import DIR --persons P.csv" passes on DIR,
    // --persons and P.csv.
    const QString command = args.takeFirst();
    if (command == u"--help" || command == u"-h" || command == u"help")
        return usage(stdout, 0);
    if (command == u"--version") {
        // The literals are joined at compile time, so DIRDESK_VERSION must be defined as a string
        // literal.
        std::puts("dirdesk-data " DIRDESK_VERSION);
        return 0;
    }
    // What a command returns becomes the exit status of the process, so it has to follow the
    // statuses named in kUsage.
    if (command == u"demo")
        return dirdesk::tooling::runDemoCommand(args, stdout, stderr);
    if (command == u"import")
        return dirdesk::tooling::runImportCommand(args, stdout, stderr);
    if (command == u"index")
        return dirdesk::tooling::runIndexCommand(args, stdout, stderr);
    if (command == u"search")
        return dirdesk::tooling::runSearchCommand(args, stdout, stderr);
    std::fprintf(stderr, "dirdesk-data: unknown command %s\n", command.toLocal8Bit().constData());
    return usage(stderr, 2);
}
