#pragma once
// The fixed mix of searches the benchmark runs: every search kind of both windows, on the demo directory.

#include "editions/Edition.h"
#include "search/DirectorySearch.h"

#include <QString>

#include <vector>

namespace dirdesk::bench {

struct MixEntry {
    QString label;
    DirectoryWindow window;
    EditionId edition;
    PersonsSearchFields persons;
    EnterpriseSearchFields enterprise;
    bool twoLetter = false; // held to the two-letter target instead of the general one
};

// The phones the mix looks up are taken from the directory at hand.
struct MixPhones {
    QString person; // six digits, listed once
    QString enterprise;
};

std::vector<MixEntry> searchMix(const MixPhones& phones);

} // namespace dirdesk::bench
