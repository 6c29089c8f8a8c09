// Any bytes as the posting lists and the names' text of a table file's name index, read for any pattern: the
// decoders never crash or overflow, they refuse damage with the one error of damaged structures, and what they
// accept is a list of rows in rank order within the bounds of a table, which reads back the same once written
// again.

#include "data/Error.h"
#include "data/NameGrams.h"
#include "data/NamePattern.h"
#include "data/NameText.h"
#include "fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <vector>

using namespace dirdesk;
using dirdesk::fuzz::check;

namespace {

void checkRanks(const std::vector<qint64>& ranks, const char* property)
{
    for (size_t i = 0; i < ranks.size(); ++i)
        check(ranks[i] >= 0 && (i == 0 || ranks[i] > ranks[i - 1]), property);
}

void checkError(const Error& error)
{
    check(error.text().startsWith(QStringLiteral("Поисковые структуры повреждены")),
        "damage is reported as damaged structures", error.text());
}

// A list read from a stream that hands out piece bytes at a time, as an SQLite blob is read.
PostingListReader streamed(const QByteArray& list, qsizetype piece)
{
    ListStream stream;
    stream.size = list.size();
    stream.read = [list](qsizetype offset, char* to, qsizetype n) {
        check(offset >= 0 && n > 0 && offset + n <= list.size(), "a stream is read within its bytes");
        std::copy_n(list.constData() + offset, n, to);
    };
    return PostingListReader(std::move(stream), piece);
}

void decodeAndWriteBack(const QByteArray& list, qsizetype piece)
{
    PostingList read;
    try {
        read = decodePostingList(list);
    } catch (const Error& error) {
        checkError(error);
        bool failsInPieces = false;
        try {
            decodePostingList(streamed(list, piece));
        } catch (const Error& again) {
            checkError(again);
            failsInPieces = true;
        }
        check(failsInPieces, "a list read in pieces fails where the whole list fails");
        return;
    }
    const PostingList inPieces = decodePostingList(streamed(list, piece));
    check(inPieces.ranks == read.ranks && inPieces.phones == read.phones && inPieces.offsets == read.offsets
            && inPieces.starts == read.starts,
        "a list read in pieces reads as the whole list");
    QByteArray again;
    qint64 previous = 0;
    for (size_t i = 0; i < read.size(); ++i) {
        check(read.phones[i] >= 0, "a row has no negative phone count");
        const std::vector<int> starts(read.beginStarts(i), read.endStarts(i));
        for (size_t k = 0; k < starts.size(); ++k)
            check(starts[k] >= 0 && (k == 0 || starts[k] > starts[k - 1]), "a row's positions ascend");
        appendPositions(again, previous, Posting {read.ranks[i], read.phones[i]}, starts);
        previous = read.ranks[i];
    }
    checkRanks(read.ranks, "a list holds each row once, in rank order");
    const PostingList reread = decodePostingList(again);
    check(reread.ranks == read.ranks && reread.phones == read.phones && reread.offsets == read.offsets
            && reread.starts == read.starts,
        "a list written again reads back the same");
}

// Any bytes as a list's restarts: refused as damage, or places inside the list in ascending order, from which a
// reader moves on without leaving the list's bytes (rows read from a wrong place are as wrong as those of any
// damaged list, and refused the same way when they cannot be rows).
void readFromRestarts(const QByteArray& list, const QByteArray& stored, qint64 rank, qsizetype piece)
{
    std::vector<ListRestart> restarts;
    try {
        restarts = decodeRestarts(stored, list.size());
    } catch (const Error& error) {
        checkError(error);
        return;
    }
    for (size_t i = 0; i < restarts.size(); ++i) {
        check(restarts[i].offset > 0 && restarts[i].offset < list.size() && restarts[i].rankBefore >= 0
                && (i == 0
                    || (restarts[i].offset > restarts[i - 1].offset
                        && restarts[i].rankBefore > restarts[i - 1].rankBefore)),
            "restarts ascend inside the list");
    }
    PostingListReader reader = streamed(list, piece);
    reader.setRestarts(std::move(restarts));
    reader.skipTowards(rank);
    try {
        while (reader.next())
            check(reader.rank() >= 0, "a row read from a restart has a rank within a table");
    } catch (const Error& error) {
        checkError(error);
    }
}

// Any bytes as the names' text, with any restarts, passed over for a pattern: rows in rank order, or damage.
void passOverText(const QString& pattern, const QByteArray& text, const QByteArray& stored)
{
    const std::optional<NameTextPattern> compiled = NameTextPattern::compile(parseNamePattern(pattern));
    if (!compiled)
        return;
    std::vector<ListRestart> restarts;
    try {
        restarts = decodeRestarts(stored, text.size());
    } catch (const Error& error) {
        checkError(error);
    }
    const NameTextSource source = [&]() -> std::optional<StoredNameText> {
        StoredNameText t;
        t.restarts = restarts;
        t.stream.size = text.size();
        t.stream.read = [text](qsizetype offset, char* to, qsizetype n) {
            check(offset >= 0 && n > 0 && offset + n <= text.size(), "the text is read within its bytes");
            std::copy_n(text.constData() + offset, n, to);
        };
        return t;
    };
    try {
        NameTextPass pass;
        pass.ranges = {{3, 40}, {45, 46}};
        pass.rankSetOf = 64;
        const NameMatch match = scanNameText(*compiled, source, pass);
        checkRanks(match.ranks, "the rows found in the text come once each, in rank order");
        check(match.phones >= 0 && match.rows == qint64(match.ranks.size()), "the text's rows and phones add up");
    } catch (const Error& error) {
        checkError(error);
    }
    try {
        NameTextPass pass;
        pass.keepRanks = 2;
        scanNameText(*compiled, source, pass);
    } catch (const Error& error) {
        checkError(error);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    // A pattern over a few letters and the wildcards, so that its pieces and runs meet the same lists often.
    QString pattern;
    const size_t length = data.ConsumeIntegralInRange<size_t>(0, 10);
    for (size_t i = 0; i < length; ++i)
        pattern += QLatin1Char("abc%_"[data.ConsumeIntegralInRange<int>(0, 4)]);
    std::vector<QByteArray> lists;
    const qsizetype piece = data.ConsumeIntegralInRange<qsizetype>(1, 9);
    const std::string restarts = data.ConsumeRandomLengthString(64);
    const qint64 restartRank = data.ConsumeIntegralInRange<qint64>(0, 1 << 20);
    const size_t count = data.ConsumeIntegralInRange<size_t>(1, 4);
    for (size_t i = 0; i < count; ++i) {
        const std::string list
            = i + 1 == count ? data.ConsumeRemainingBytesAsString() : data.ConsumeRandomLengthString(512);
        lists.emplace_back(list.data(), qsizetype(list.size()));
    }

    for (const QByteArray& list : lists)
        decodeAndWriteBack(list, piece);
    readFromRestarts(lists.front(), QByteArray(restarts.data(), qsizetype(restarts.size())), restartRank, piece);
    passOverText(pattern, lists.back(), QByteArray(restarts.data(), qsizetype(restarts.size())));

    // Each piece or trigram gets one of the lists, or none (no name holds it).
    const PostingSource source = [&](const QString& gram, bool trigram) -> std::optional<PostingListReader> {
        const size_t pick = (size_t(qHash(gram)) + (trigram ? 1 : 0)) % (lists.size() + 1);
        if (pick == lists.size())
            return std::nullopt;
        return streamed(lists[pick], piece);
    };
    try {
        const std::optional<NameMatch> match = matchNames(pattern, source);
        if (match) {
            checkRanks(match->ranks, "the rows found come once each, in rank order");
            check(match->phones >= 0, "the rows found have no negative phone count");
        }
    } catch (const Error& error) {
        checkError(error);
    }
    return 0;
}
