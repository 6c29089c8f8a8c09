#pragma once
// The text format of PostgreSQL's COPY, which the support tool also prints its search results in: a value with
// the backslash and the field and line separators escaped, so that every row stays one line of tab-separated
// fields (an absent value is written \N by the caller).

#include <string>
#include <string_view>

namespace dirdesk::tooling {

inline void appendCopyText(std::string& out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

} // namespace dirdesk::tooling
