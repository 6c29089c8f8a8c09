/*
 * Links the two windows both ways and puts a session end to both close queries.
 */
#include "ui/WindowPair.h"

#include "ui/TForm1.h"
#include "ui/TForm2.h"

namespace dirdesk {

void pairWindows(TForm1& form1, TForm2& form2)
{
    form1.setEnterpriseWindow(&form2);
    form2.setPersonsWindow(&form1);
}

bool sessionMayEnd(TForm1& form1, TForm2& form2)
{
    bool persons = true;
    form1.FormCloseQuery(persons);
    bool enterprises = true;
    form2.FormCloseQuery(enterprises);
    // Both answers rest on form1.ExitRequested being 1.
    return persons && enterprises;
}

} // namespace dirdesk
