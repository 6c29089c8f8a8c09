#include "data/AccessChoice.h"

#include <algorithm>

namespace dirdesk {

using namespace access_costs;

qint64 accessCost(const AccessEstimate& access, qint64 tableRows)
{
    switch (access.kind) {
    case AccessKind::Empty:
        return -1;
    case AccessKind::Walk:
        return std::max(access.rows, tableRows / 4);
    case AccessKind::Scan:
        return tableRows;
    case AccessKind::Candidates:
        return access.exact ? access.rows : access.rows * kCheckCost;
    case AccessKind::Index:
    case AccessKind::NameRanges:
        return access.rows;
    }
    return tableRows;
}

namespace {

// The rows an index path leaves to be sorted: those it yields, or, when its index holds every other condition's
// column and filters them on its own entries, the rows all the conditions leave (taken as independent).
double rowsToSort(const std::vector<AccessEstimate>& accesses, size_t driver, qint64 tableRows)
{
    double rows = double(accesses[driver].rows);
    if (!accesses[driver].covering || tableRows <= 0)
        return rows;
    for (size_t i = 0; i < accesses.size(); ++i) {
        if (i != driver)
            rows *= std::min(1.0, double(accesses[i].rows) / double(tableRows));
    }
    return rows;
}

} // namespace

AccessChoice chooseAccess(const std::vector<AccessEstimate>& accesses, qint64 tableRows)
{
    AccessChoice choice;
    if (accesses.empty())
        return choice;
    for (size_t i = 1; i < accesses.size(); ++i) {
        if (accessCost(accesses[i], tableRows) < accessCost(accesses[choice.driver], tableRows))
            choice.driver = i;
    }
    const AccessEstimate& driver = accesses[choice.driver];
    choice.kind = driver.kind;
    if (accessCost(driver, tableRows) > tableRows)
        choice.kind = AccessKind::Scan;
    else if (driver.kind == AccessKind::Index && driver.spread
        && rowsToSort(accesses, choice.driver, tableRows) * kWalkShare > tableRows)
        choice.kind = AccessKind::Walk;
    return choice;
}

bool passOverNameText(const NameIndexEstimate& e)
{
    // Candidates cost a statement each, and the pass settles every name exactly.
    if (!e.listsSettle)
        return true;
    if (e.wholeTransfer)
        return e.textNames * kTextBytesPerName < (e.pieceEntries + e.trigramEntries) * kListBytesPerEntry;
    return e.textNames * (kNameCost + e.patternLetters * kTextLetterCost)
        < e.pieceEntries * kListEntryCost + e.trigramEntries * kTrigramEntryCost;
}

bool passOverColumns(qint64 sqlRows, qint64 tableRows, bool withName)
{
    return sqlRows * (withName ? kPassShareWithName : kPassShare) > tableRows;
}

} // namespace dirdesk
