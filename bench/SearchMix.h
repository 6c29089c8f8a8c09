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
    // One of the worst an operator can type: timed alone, and left out of the traffic of the load run, which is
    // the everyday searches of a service.
    bool worst = false;
};

// The everyday part of a mix: what the desks of the load run search.
std::vector<MixEntry> everydaySearches(const std::vector<MixEntry>& mix);

// The phones the mix looks up are taken from the directory at hand.
struct MixPhones {
    QString person; // six digits, listed once
    QString enterprise;
};

std::vector<MixEntry> searchMix(const MixPhones& phones);

} // namespace dirdesk::bench
