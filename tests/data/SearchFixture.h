#pragma once
// A small directory that shows the searches' rules: ties in the sort keys, absent values, Cyrillic case,
// wildcards in the data, duplicate rows, an organisation with a phone shared by another name.

#include "data/RowSource.h"
#include "tests/support/TestSupport.h"

namespace dirdesk::test {

// Row i of the fixture is persons()[i] / enterprises()[i]; the searches' expectations name rows by index.
const std::vector<Row>& fixturePersons();
const std::vector<Row>& fixtureEnterprises();
DirectoryRows fixtureRows();

} // namespace dirdesk::test
