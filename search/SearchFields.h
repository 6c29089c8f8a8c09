#pragma once
// Each field of a window's search once: the role it plays (the support tool's option for it), the object name of
// the control the operator types it into, and the member of the window's fields it fills; in the order of the
// members, which is the order the conditions stand in. The windows read their fields through it, and what fills a
// window or a search (the benchmark, the support tool, the fuzz target) writes them through it.

#include "search/DirectorySearch.h"

#include <QList>
#include <QStringView>

#include <array>

namespace dirdesk {

template <typename Fields> struct SearchField {
    QStringView role;
    QStringView control;
    QString Fields::*member;
};

const std::array<SearchField<PersonsSearchFields>, 7>& personsSearchFields();
const std::array<SearchField<EnterpriseSearchFields>, 8>& enterpriseSearchFields();

// The controls of a window's search fields, in the order of its table.
QList<QStringView> searchFieldControls(DirectoryWindow window);
// The control of the field that plays role in a window's search; empty when the window has no such field.
QStringView searchFieldControl(DirectoryWindow window, QStringView role);

} // namespace dirdesk
