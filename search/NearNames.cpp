/*
 * Finds directory words close to a mistyped name and offers those that give results.
 * nameSuggestions cuts out the first typed word, nearWords ranks the list by sound key and edit
 * distance, and countFor then decides which candidates stay. Letters are compared as they come, so
 * the word list must already be in lower case; typedWord lowers the typed side.
 */
#include "search/NearNames.h"

#include <algorithm>
#include <cstdlib>

namespace dirdesk {

namespace {

bool isVowel(QChar c)
{
    return QStringView(u"аеёиоуыэюя").contains(c);
}

QChar voiceless(QChar c)
{
    // The two strings run in parallel: the index of a voiced letter picks its pair, so г at index
    // 3 gives к.
    static constexpr QStringView voiced = u"дбвгзж";
    static constexpr QStringView paired = u"тпфксш";
    const qsizetype at = voiced.indexOf(c);
    return at < 0 ? c : paired[at];
}

QChar vowelSound(QChar c)
{
    switch (c.unicode()) {
    case u'о':
        return u'а';
    case u'е':
    case u'я':
    case u'й':
        return u'и';
    default:
        return c;
    }
}

} // namespace

QString soundKey(QStringView word)
{
    QString spelled = word.toString();
    spelled.replace(u'ё', u'е');
    // Joined before the letters are mapped one by one, since the loop below sees single letters
    // only: городская becomes гороцкая and then гарацкаи, the same key as for гороцкая itself.
    spelled.replace(QStringLiteral("тс"), QStringLiteral("ц"));
    spelled.replace(QStringLiteral("дс"), QStringLiteral("ц"));
    if (!spelled.isEmpty())
        spelled.back() = voiceless(spelled.back());
    QString key;
    key.reserve(spelled.size());
    for (QChar c : std::as_const(spelled)) {
        c = vowelSound(c);
        // Only consonants collapse: анна and ана both give ана, while equal vowel sounds in a row
        // all stay.
        if (!key.isEmpty() && key.back() == c && !isVowel(c))
            continue;
        key.append(c);
    }
    return key;
}

int editDistance(QStringView a, QStringView b, int limit)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    // The lengths alone already cost this many insertions or deletions, so the table need not be
    // filled.
    if (std::abs(n - m) > limit)
        return limit + 1;
    // Three rows of the table: the one before the previous is needed for a swap.
    std::vector<int> before(size_t(m + 1)), previous(size_t(m + 1)), current(size_t(m + 1));
    for (qsizetype j = 0; j <= m; ++j)
        previous[size_t(j)] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        current[0] = int(i);
        int best = current[0];
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int d = std::min({previous[size_t(j)] + 1, current[size_t(j - 1)] + 1, previous[size_t(j - 1)] + cost});
            // For "ab" and "ba" the cell two rows and two columns back holds 0, so the swap gives
            // 1 where plain edits give 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d = std::min(d, before[size_t(j - 2)] + 1);
            current[size_t(j)] = d;
            best = std::min(best, d);
        }
        // A row's minimum is at most one above that of the row before, so once it passes limit,
        // even a swap reaching back two rows stays above limit.
        if (best > limit)
            return limit + 1;
        // Rotates the buffers: the finished row ends up in previous, where the result is read, and
        // the oldest one is overwritten next.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return std::min(previous[size_t(m)], limit + 1);
}

int nearLimit(QStringView typed)
{
    return typed.size() < 5 ? 1 : 2;
}

std::vector<NearWord> nearWords(QStringView typed, const QStringList& words, qsizetype most)
{
    const QString key = soundKey(typed);
    const int limit = nearLimit(typed);
    std::vector<NearWord> near;
    for (const QString& word : words) {
        if (word == typed)
            continue;
        // A word that sounds the same ranks first, however many letters differ.
        if (soundKey(word) == key) {
            near.push_back({word, 0});
            continue;
        }
        if (const int d = editDistance(typed, word, limit); d <= limit)
            near.push_back({word, d});
    }
    std::stable_sort(
        near.begin(), near.end(), [](const NearWord& x, const NearWord& y) { return x.distance < y.distance; });
    if (qsizetype(near.size()) > most)
        near.resize(size_t(most));
    return near;
}

QString typedWord(QStringView typed)
{
    qsizetype end = 0;
    while (end < typed.size() && !QStringView(u" ._%").contains(typed[end]))
        ++end;
    return typed.left(end).toString().toLower();
}

std::vector<NameSuggestion> nameSuggestions(const QString& typed, const QStringList& words,
    const std::function<qint64(const QString&)>& countFor, qsizetype most)
{
    const QString word = typedWord(typed);
    // At one letter, the limit of one edit would let every other single letter through.
    if (word.size() < 2)
        return {};
    const QString rest = typed.mid(word.size());
    struct Counted {
        NameSuggestion suggestion;
        int distance;
    };
    std::vector<Counted> counted;
    // A few more than asked for: some of them count nothing beside the other fields.
    for (const NearWord& near : nearWords(word, words, most * 3)) {
        // Keeps what was typed after the first word: "Ивонов п" with the near word иванов is
        // counted as "иванов п".
        const QString text = near.word + rest;
        if (const qint64 count = countFor(text); count > 0)
            counted.push_back({{text, count}, near.distance});
    }
    std::stable_sort(counted.begin(), counted.end(), [](const Counted& x, const Counted& y) {
        return x.distance != y.distance ? x.distance < y.distance : x.suggestion.count > y.suggestion.count;
    });
    std::vector<NameSuggestion> offered;
    for (const Counted& c : counted) {
        if (qsizetype(offered.size()) == most)
            break;
        offered.push_back(c.suggestion);
    }
    return offered;
}

} // namespace dirdesk
