#pragma once
// The condition state of one window's search: whether AND goes in front of the next condition and whether the
// query gets a where clause, with the operations that build the conditions in their fixed order.

#include "editions/Edition.h"
#include "search/SearchQuery.h"

#include <optional>

namespace dirdesk {

class ConditionBuilder {
public:
    explicit ConditionBuilder(PatternVariant variant) : m_variant(variant) { }

    bool HasCondition = false;
    bool NeedWhere = false;

    void ResetConditions();
    void MarkCondition();

    // One LIKE condition for a free-text field, or nothing for a text made only of dots.
    std::optional<Condition> BuildLikeCondition(
        const QString& text, const QString& column, bool joinedWithAnd, bool fixedHead) const;

    // Appends an equality condition for a non-empty text and marks it.
    void addEqual(
        std::vector<Condition>& conditions, const QString& column, const QString& text, Comparison comparison);
    // Appends a LIKE condition for a non-empty text (unless it is only dots) and marks it.
    void addLike(std::vector<Condition>& conditions, const QString& column, const QString& text, bool fixedHead);

    PatternVariant variant() const { return m_variant; }

private:
    PatternVariant m_variant;
};

} // namespace dirdesk
