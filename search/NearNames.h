#pragma once
// Names near the one an operator typed. Callers spell a name the way they hear it and clerks wrote it the way they
// typed it: a letter apart, two letters swapped, or a spelling that sounds the same. Lowered words in, lowered words
// out; what the words are and how many rows each has is the caller's.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <vector>

namespace dirdesk {

// The key under which spellings that sound alike fall together: ё as е, о as а (the stress is unknown, and an
// unstressed о sounds as а), е, и and я as и, й as и, тс and дс as ц, a doubled consonant once, and a voiced
// consonant at the end of the word as its voiceless pair (д/т, б/п, в/ф, г/к, з/с, ж/ш).
QString soundKey(QStringView word);

// The edit distance of a and b counting an adjacent swap as one edit; limit + 1 as soon as it is more than limit.
int editDistance(QStringView a, QStringView b, int limit);

// How far a name may be from the typed one and still be near: one edit under five letters, two from five on.
int nearLimit(QStringView typed);

struct NearWord {
    QString word;
    int distance = 0; // 0 when the two sound alike
};

// The words near typed, nearest first and otherwise in the order given (the caller gives them most rows first),
// at most `most`; typed itself is not among them.
std::vector<NearWord> nearWords(QStringView typed, const QStringList& words, qsizetype most);

// The first word of a typed name, lowered, as far as it is plain letters (up to a space or a wildcard); empty when
// the name starts with a wildcard.
QString typedWord(QStringView typed);

struct NameSuggestion {
    QString text; // what goes into the name field
    qint64 count = 0; // what the search gives with it
};

// What to offer for a typed name whose search found nothing: its first word replaced by a near word of the
// directory (words, most rows first), each with the count the search gives with it (countFor, every other field
// as it was); nearest first, then most counted; none that counts nothing; at most `most`.
std::vector<NameSuggestion> nameSuggestions(const QString& typed, const QStringList& words,
    const std::function<qint64(const QString&)>& countFor, qsizetype most = 9);

} // namespace dirdesk
