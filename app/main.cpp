// One program per edition; the edition is chosen when the program is built.

#include "app/DeskStartup.h"

int main(int argc, char* argv[])
{
    return dirdesk::runDesk(argc, argv, dirdesk::Edition::byId(dirdesk::EditionId::DIRDESK_EDITION));
}
