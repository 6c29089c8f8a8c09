// Any bytes from a hostile or broken update server, in any slicing: the reply reader never crashes, keeps
// within its bounds, and cuts the same replies (and fails at the same point) however the bytes arrive; what
// may be shown of a reply or of a refused line has no control characters and never the password.

#include "data/Error.h"
#include "data/update/FtpReplyReader.h"
#include "data/update/FtpReplyText.h"
#include "fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

using namespace dirdesk;
using dirdesk::fuzz::check;

namespace {

const QString kPassword = QStringLiteral("pw-Секрет");

bool fitToShow(const QString& text)
{
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (c != QLatin1Char('\n') && (category == QChar::Other_Control || category == QChar::Other_Format))
            return false;
    }
    return !text.contains(kPassword);
}

struct Outcome {
    std::vector<FtpReply> replies;
    bool failed = false;
};

void take(FtpReplyReader& reader, Outcome& outcome)
{
    while (std::optional<FtpReply> reply = reader.next()) {
        check(reply->code >= 0 && reply->code <= 999, "a reply code has three digits");
        check(reply->text.size() <= FtpReplyReader::MaxReplyBytes, "a reply stays within its bound");
        const qint64 size = ftpSizeFromReply(*reply);
        check(size == -1 || reply->code == 213, "only a 213 reply gives a size");
        if (size != -1)
            check(reply->text.contains(QString::number(size < 0 ? -size : size)),
                "the size is the number the reply carries", reply->text);
        check(fitToShow(ftpTextToShow(reply->text, kPassword)), "a reply as shown is fit to show", reply->text);
        outcome.replies.push_back(*reply);
    }
}

Outcome readSliced(QByteArrayView input, const std::vector<size_t>& slices)
{
    Outcome outcome;
    FtpReplyReader reader;
    reader.setSecret(kPassword);
    try {
        size_t at = 0;
        for (size_t slice : slices) {
            if (at >= size_t(input.size()))
                break;
            const size_t n = std::min(slice, size_t(input.size()) - at);
            reader.append(input.sliced(qsizetype(at), qsizetype(n)));
            take(reader, outcome);
            at += n;
        }
        if (at < size_t(input.size())) {
            reader.append(input.sliced(qsizetype(at)));
            take(reader, outcome);
        }
    } catch (const Error& error) {
        check(!error.text().isEmpty(), "an error says what is wrong");
        check(fitToShow(error.text()), "an error quotes the server fit to show", error.text());
        outcome.failed = true;
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    std::vector<size_t> slices;
    const size_t count = data.ConsumeIntegralInRange<size_t>(0, 16);
    for (size_t i = 0; i < count; ++i)
        slices.push_back(data.ConsumeIntegralInRange<size_t>(1, 9000));
    const std::vector<uint8_t> rest = data.ConsumeRemainingBytes<uint8_t>();
    const QByteArrayView input(reinterpret_cast<const char*>(rest.data()), qsizetype(rest.size()));

    const Outcome whole = readSliced(input, {size_t(input.size()) + 1});
    const Outcome sliced = readSliced(input, slices);
    // One byte at a time is the slicing most likely to split a line end; it is cheap for small inputs.
    const Outcome bytewise
        = input.size() <= 512 ? readSliced(input, std::vector<size_t>(size_t(input.size()), 1)) : whole;
    for (const Outcome* other : {&sliced, &bytewise}) {
        check(other->failed == whole.failed, "the slicing does not decide whether the bytes are refused");
        check(other->replies.size() == whole.replies.size(), "the slicing does not change the replies");
        for (size_t i = 0; i < whole.replies.size(); ++i) {
            check(other->replies[i].code == whole.replies[i].code && other->replies[i].text == whole.replies[i].text,
                "the slicing does not change a reply", whole.replies[i].text);
        }
    }
    return 0;
}
