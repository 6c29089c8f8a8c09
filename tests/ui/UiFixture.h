#pragma once
// A small directory for the window tests: private persons and enterprises whose phones are the worked
// examples of the phone display rule, with markers, zero bodies and flats, a first row without a phone and an
// organisation with several numbers.

#include "tests/support/TestSupport.h"

namespace dirdesk::test {

DirectoryRows windowRows();

} // namespace dirdesk::test
