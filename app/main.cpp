// One program per edition: the private persons window on the alias firms1, and the enterprise window behind
// its button.

#include "app/DeskApplication.h"
#include "data/Directory.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"

int main(int argc, char* argv[])
{
    dirdesk::DeskApplication app(argc, argv);
    const dirdesk::Edition& edition = dirdesk::Edition::byId(dirdesk::EditionId::DIRDESK_EDITION);
    dirdesk::Directory directory;
    dirdesk::TForm1 form1(edition, directory);
    dirdesk::TForm2 form2(edition, directory);
    form1.setOtherWindow(&form2);
    form2.setOtherWindow(&form1);
    form1.show();
    return app.exec();
}
