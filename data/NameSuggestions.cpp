#include "data/NameSuggestions.h"

namespace dirdesk {

qint64 countOf(Directory& directory, const Statement& count)
{
    std::vector<Row> rows;
    directory.run(count)->fetch(1, rows);
    return rows.empty() || rows.front().isEmpty() ? 0 : rows.front().front().toLongLong();
}

std::vector<NameSuggestion> suggestNames(Directory& directory, DirectoryTable table, const QString& typedName,
    const std::function<Statement(const QString& name)>& countWith)
{
    // A name of wildcards or a single letter has no word to be near to: the directory is not asked.
    if (typedWord(typedName).size() < 2)
        return {};
    return nameSuggestions(typedName, directory.nameWords(table),
        [&](const QString& name) { return countOf(directory, countWith(name)); });
}

} // namespace dirdesk
