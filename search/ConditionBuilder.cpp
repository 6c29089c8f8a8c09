/*
 * Turns one search field at a time into a condition and appends it to the caller's list.
 * HasCondition carries the join state from call to call: the first condition after a reset gets no
 * AND, later ones do. Text that is empty or only dots changes neither the list nor the flags.
 */
#include "search/ConditionBuilder.h"

#include "search/PatternRules.h"

namespace dirdesk {

void ConditionBuilder::ResetConditions()
{
    HasCondition = false;
    NeedWhere = false;
}

void ConditionBuilder::MarkCondition()
{
    HasCondition = true;
    NeedWhere = true;
}

std::optional<Condition> ConditionBuilder::BuildLikeCondition(
    const QString& text, const QString& column, bool joinedWithAnd, bool fixedHead) const
{
    std::optional<QString> pattern = likePattern(text, m_variant, fixedHead);
    if (!pattern)
        return std::nullopt;
    return Condition {joinedWithAnd, column, Comparison::LowerLike, *pattern};
}

void ConditionBuilder::addEqual(
    std::vector<Condition>& conditions, const QString& column, const QString& text, Comparison comparison)
{
    if (text.isEmpty())
        return;
    // The flag is read before MarkCondition sets it: with phone and house filled, the phone
    // condition gets false and the house condition true.
    conditions.push_back(Condition {HasCondition, column, comparison, text});
    MarkCondition();
}

void ConditionBuilder::addLike(
    std::vector<Condition>& conditions, const QString& column, const QString& text, bool fixedHead)
{
    if (text.isEmpty())
        return;
    if (std::optional<Condition> condition = BuildLikeCondition(text, column, HasCondition, fixedHead)) {
        conditions.push_back(*condition);
        MarkCondition();
    }
}

} // namespace dirdesk
