#pragma once
// The two searches of the desk as statements: the texts of a window's search fields become one row statement
// and one count statement with the same conditions.

#include "editions/Edition.h"
#include "search/ConditionBuilder.h"
#include "search/SearchQuery.h"

namespace dirdesk {

struct SearchStatements {
    Statement rows;
    Statement count;
};

// The private persons window's fields, by what they hold. Every member has a default, so that a designated
// initialiser names only the fields a search fills.
struct PersonsSearchFields {
    QString phone = {};
    QString body = {};
    QString house = {};
    QString flat = {};
    QString settlement = {};
    QString street = {};
    QString name = {};
};

// Builds the private persons search; conditions stand in the order phone, body, house, flat, settlement,
// street, name. conditions is reset first and left marked when at least one condition was built. yo: how ё and е
// compare in every condition.
SearchStatements buildPersonsSearch(const PersonsSearchFields& fields, const Edition& edition,
    ConditionBuilder& conditions, YoLetters yo = YoLetters::Apart);

// The enterprise window's fields.
struct EnterpriseSearchFields {
    QString phone = {};
    QString body = {};
    QString house = {};
    QString flat = {};
    QString settlement = {};
    QString street = {};
    QString department = {};
    QString name = {};
};

struct EnterpriseSearch {
    SearchStatements statements;
    bool phonePath = false;
    // The phone asked for, without the blanks around it: the cursor stops on the row whose phone equals it, the
    // same text whose owner selected the rows.
    QString typedPhone;
};

// A non-empty phone selects the phone path (the whole organisation that owns the number); otherwise the
// criteria path with conditions body, house, flat, settlement, street, department, name.
EnterpriseSearch buildEnterpriseSearch(const EnterpriseSearchFields& fields, const Edition& edition,
    ConditionBuilder& conditions, YoLetters yo = YoLetters::Apart);

// The columns a window's result is sorted by, then by row id: the searches ask for it, and the support tool
// writes a table's rows and its search structures in that order.
const QStringList& resultOrder(DirectoryTable table);

// Removes leading and trailing blanks and control characters (every character up to the space).
QString trimBlanksAndControls(const QString& text);

} // namespace dirdesk
