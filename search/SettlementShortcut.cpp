#include "search/SettlementShortcut.h"

namespace dirdesk {

namespace {

// Upper-cases the first n characters one by one: a character never turns into two (as ß would with
// QString::toUpper), so positions keep their meaning.
QString upperStart(const QString& text, qsizetype n)
{
    QString start = text.left(n);
    for (QChar& ch : start)
        ch = ch.toUpper();
    return start;
}

QString apply(const QString& text, const PrefixTruncation& rules, DirectoryWindow window)
{
    const QString start = upperStart(text, 3);
    for (const QString& prefix : rules.prefixes) {
        if (start == prefix) {
            const QString typed = text.left(prefix.size());
            if (window == DirectoryWindow::Enterprise)
                return rules.enterpriseHead + typed + rules.tail;
            return typed + rules.tail;
        }
    }
    return text;
}

QString apply(const QString& text, const ExpansionAndContains& rules, DirectoryWindow)
{
    QString result = text;
    if (result.size() == rules.shortForm.size() && upperStart(result, result.size()) == rules.shortForm)
        result = rules.shortExpansion;
    if (upperStart(result, rules.prefix.size()) == rules.prefix)
        result = rules.prefixExpansion;
    return rules.lead + result;
}

} // namespace

QString applySettlementShortcut(const QString& text, const SettlementShortcutRules& rules, DirectoryWindow window)
{
    return std::visit([&](const auto& r) { return apply(text, r, window); }, rules);
}

} // namespace dirdesk
