// Any bytes as the posting lists of a table file's name index, read for any pattern: the decoders never crash
// or overflow, they refuse damage with the one error of damaged structures, and what they accept is a list of
// rows in rank order within the bounds of a table, which reads back the same once written again.

#include "data/Error.h"
#include "data/NameGrams.h"
#include "fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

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

void decodeAndWriteBack(const QByteArray& list)
{
    std::vector<Posting> postings;
    try {
        postings = decodePostings(list);
    } catch (const Error& error) {
        checkError(error);
        return;
    }
    std::vector<qint64> ranks;
    QByteArray again;
    qint64 previous = 0;
    for (const Posting& p : postings) {
        check(p.phones >= 0, "a row has no negative phone count");
        ranks.push_back(p.rank);
        appendPosting(again, previous, p);
        previous = p.rank;
    }
    checkRanks(ranks, "a list holds each row once, in rank order");
    const std::vector<Posting> reread = decodePostings(again);
    check(reread.size() == postings.size(), "a list written again reads back the same");
    for (size_t i = 0; i < reread.size(); ++i) {
        check(reread[i].rank == postings[i].rank && reread[i].phones == postings[i].phones,
              "a list written again reads back the same");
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
    const size_t count = data.ConsumeIntegralInRange<size_t>(1, 4);
    for (size_t i = 0; i < count; ++i) {
        const std::string list = i + 1 == count ? data.ConsumeRemainingBytesAsString() : data.ConsumeRandomLengthString(512);
        lists.emplace_back(list.data(), qsizetype(list.size()));
    }

    for (const QByteArray& list : lists)
        decodeAndWriteBack(list);

    // Each piece or trigram gets one of the lists, or none (no name holds it).
    const PostingSource source = [&](const QString& gram, bool trigram) -> std::optional<QByteArray> {
        const size_t pick = (size_t(qHash(gram)) + (trigram ? 1 : 0)) % (lists.size() + 1);
        if (pick == lists.size())
            return std::nullopt;
        return lists[pick];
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
