/*
 * Turns the texts of a window's fields into one SearchQuery and wraps it twice, as row and count
 * statement. The builders reset the caller's ConditionBuilder and, unless an enterprise phone was
 * typed, append their conditions through it. NeedWhere is copied into the query only after the
 * last condition, because any field may be the one that sets it. statementsFor comes last and
 * splits the finished query.
 */
#include "search/DirectorySearch.h"

#include "search/SettlementShortcut.h"

namespace dirdesk {

namespace {

// These spellings must match directoryColumns(), since they go into conditions and sort keys as
// column names.
const QString kName = QStringLiteral("name");
const QString kStreet = QStringLiteral("street");
const QString kHouse = QStringLiteral("house");
const QString kBody = QStringLiteral("body");
const QString kFlat = QStringLiteral("flat");
const QString kPhone = QStringLiteral("phone");
const QString kSettlement = QStringLiteral("settlement");
const QString kComment = QStringLiteral("comment");

SearchStatements statementsFor(SearchQuery query)
{
    SearchStatements statements;
    statements.rows = Statement {StatementKind::Rows, query};
    // The row statement already holds its own copy, so only the count loses DISTINCT and the sort
    // keys; clearing them earlier would leave the rows unsorted.
    query.distinct = false;
    query.orderBy.clear();
    statements.count = Statement {StatementKind::Count, std::move(query)};
    return statements;
}

// The fields both searches read in the same order: body, house, flat, then settlement and street.
void addAddressConditions(SearchQuery& query, ConditionBuilder& conditions, const QString& body, const QString& house,
    const QString& flat, const QString& settlement, const QString& street, const Edition& edition,
    DirectoryWindow window)
{
    // Body is compared through lower() on both sides, while house and flat must equal the typed
    // text exactly.
    conditions.addEqual(query.conditions, kBody, body, Comparison::LowerEqual);
    conditions.addEqual(query.conditions, kHouse, house, Comparison::Equal);
    conditions.addEqual(query.conditions, kFlat, flat, Comparison::Equal);
    conditions.addLike(
        query.conditions, kSettlement, applySettlementShortcut(settlement, edition.settlementShortcuts, window), false);
    conditions.addLike(query.conditions, kStreet, street, true);
}

} // namespace

QString trimBlanksAndControls(const QString& text)
{
    // For " 42" and a tab, begin stops at 1 and end at 3, which leaves "42". In a text of blanks
    // only, begin meets end and the result is empty.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

const QStringList& resultOrder(DirectoryTable table)
{
    static const QStringList persons {kName, kSettlement, kStreet, kHouse, kBody, kFlat};
    static const QStringList enterprises {kName, kSettlement, kStreet, kHouse, kBody, kPhone};
    return table == DirectoryTable::Persons ? persons : enterprises;
}

SearchStatements buildPersonsSearch(
    const PersonsSearchFields& fields, const Edition& edition, ConditionBuilder& conditions, YoLetters yo)
{
    // The flags still stand as the previous search left them; without the reset the first
    // condition could start with AND.
    conditions.ResetConditions();
    SearchQuery query;
    query.table = DirectoryTable::Persons;
    query.yo = yo;
    conditions.addEqual(query.conditions, kPhone, fields.phone, Comparison::Equal);
    addAddressConditions(query, conditions, fields.body, fields.house, fields.flat, fields.settlement, fields.street,
        edition, DirectoryWindow::Persons);
    conditions.addLike(query.conditions, kName, fields.name, false);
    query.hasWhere = conditions.NeedWhere;
    query.orderBy = resultOrder(DirectoryTable::Persons);
    return statementsFor(std::move(query));
}

EnterpriseSearch buildEnterpriseSearch(
    const EnterpriseSearchFields& fields, const Edition& edition, ConditionBuilder& conditions, YoLetters yo)
{
    conditions.ResetConditions();
    EnterpriseSearch search;
    SearchQuery query;
    query.table = DirectoryTable::Enterprises;
    query.yo = yo;
    query.distinct = true;
    query.orderBy = resultOrder(DirectoryTable::Enterprises);
    // The raw text is tested, not the trimmed one, so a single space also takes this path, with an
    // empty typedPhone. The other fields are then ignored and hasWhere stays false: ownerOfPhone
    // alone selects the rows.
    if (!fields.phone.isEmpty()) {
        search.phonePath = true;
        search.typedPhone = trimBlanksAndControls(fields.phone);
        query.ownerOfPhone = search.typedPhone;
    } else {
        addAddressConditions(query, conditions, fields.body, fields.house, fields.flat, fields.settlement,
            fields.street, edition, DirectoryWindow::Enterprise);
        conditions.addLike(query.conditions, kComment, fields.department, true);
        conditions.addLike(query.conditions, kName, fields.name, false);
        query.hasWhere = conditions.NeedWhere;
    }
    search.statements = statementsFor(std::move(query));
    return search;
}

} // namespace dirdesk
