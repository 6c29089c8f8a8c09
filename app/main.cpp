// One program per edition; the edition is chosen when the program is built.

#include "app/DeskStartup.h"

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    // Answered before anything that needs a display or takes the instance guard.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts(DIRDESK_PROGRAM " " DIRDESK_VERSION);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::puts("usage: " DIRDESK_PROGRAM " [--help | --version]\n"
                  "The operator's desk of a telephone directory inquiry service. It searches the directory\n"
                  "named by the alias firms1 in the first of $DIRDESK_CONFIG, ~/.config/dirdesk/dirdesk.conf and\n"
                  "/etc/xdg/dirdesk/dirdesk.conf. See dirdesk(1).");
        return 0;
    }
    return dirdesk::runDesk(argc, argv, dirdesk::Edition::byId(dirdesk::EditionId::DIRDESK_EDITION));
}
