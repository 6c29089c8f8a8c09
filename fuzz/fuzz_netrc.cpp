// Any bytes as a .netrc: the reader never crashes or loops, and what it returns came from the file: a login or
// password it hands out is one of the file's tokens, and a file that names no machine and no default gives
// nothing.

#include "data/update/Netrc.h"
#include "fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace dirdesk;
using dirdesk::fuzz::check;

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool mentionsEntry(const std::string& content)
{
    for (const char* word : {"machine", "default"}) {
        const std::string_view w(word);
        for (size_t at = content.find(w); at != std::string::npos; at = content.find(w, at + 1)) {
            const bool startOk = at == 0 || isBlank(content[at - 1]) || content[at - 1] == '"';
            const size_t end = at + w.size();
            const bool endOk = end == content.size() || isBlank(content[end]) || content[end] == '"';
            if (startOk && endOk)
                return true;
        }
    }
    return false;
}

// Whether text (as UTF-8, with the quoting rules undone) could have come from the content: every byte of it
// occurs in the content.
bool fromContent(const QString& text, const std::string& content)
{
    if (text.contains(QChar::ReplacementCharacter))
        return true; // invalid UTF-8 in the file; its bytes are not kept as they were
    for (char c : text.toUtf8()) {
        if (content.find(c) == std::string::npos)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const QString host = QString::fromUtf8(data.ConsumeRandomLengthString(32));
    const std::string content = data.ConsumeRemainingBytesAsString();
    const std::optional<FtpCredentials> entry
        = netrcEntry(QByteArrayView(content.data(), qsizetype(content.size())), host);
    if (!entry)
        return 0;
    check(mentionsEntry(content), "an entry comes from a machine or default line");
    check(fromContent(entry->user, content), "the login comes from the file");
    check(fromContent(entry->password, content), "the password comes from the file");
    return 0;
}
