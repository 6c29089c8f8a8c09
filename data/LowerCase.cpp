/*
 * Lower-cases UTF-8 through a table of the first 65536 code points and offers the same folding to
 * C++ callers and to SQL. On a SQLite connection it takes the place of the built-in lower(), which
 * by default folds ASCII letters only. A second SQL function, an aggregate, returns the one name a
 * group holds and fails the statement when the names differ. The table is shared by all threads
 * and built on first use.
 */
#include "data/LowerCase.h"

#include "data/StatementDialect.h"

#include <QChar>

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <mutex>

namespace dirdesk {

namespace {

using FoldTable = std::array<char16_t, 0x10000>;

const FoldTable& foldTable()
{
    static FoldTable table;
    static std::once_flag once;
    std::call_once(once, [] {
        for (char32_t c = 0; c < 0x10000; ++c) {
            const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
            const char32_t lower = surrogate ? c : QChar::toLower(c);
            // An entry holds 16 bits, so a character whose lower case would lie beyond them stays
            // as it is.
            table[c] = lower < 0x10000 ? char16_t(lower) : char16_t(c);
        }
    });
    return table;
}

// Writes at most three bytes, so c must be below 0x10000, as the table's values are.
void appendUtf8(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

} // namespace

// Appends to out without clearing it and returns whether a letter was changed. For example, the
// bytes D0 94 decode to 0x414, the table gives 0x434, and D0 B4 is written.
bool lowerUtf8(std::string_view in, std::string& out)
{
    const FoldTable& table = foldTable();
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* end = p + in.size();
    bool changed = false;
    // Lower case can be longer: U+023A takes two bytes and its lower case U+2C65 three, so half as
    // much again is enough.
    out.reserve(out.size() + in.size() + in.size() / 2);
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            if (b >= 'A' && b <= 'Z') {
                out.push_back(char(b + 32));
                changed = true;
            } else {
                out.push_back(char(b));
            }
            ++p;
            continue;
        }
        char32_t c = 0;
        int len = 0;
        if ((b & 0xE0) == 0xC0 && end - p >= 2 && isContinuation(p[1])) {
            c = char32_t((b & 0x1F) << 6 | (p[1] & 0x3F));
            // Overlong forms are refused: C1 81 would decode to 0x41, the letter A, but passes
            // through as bytes.
            len = c >= 0x80 ? 2 : 0;
        } else if ((b & 0xF0) == 0xE0 && end - p >= 3 && isContinuation(p[1]) && isContinuation(p[2])) {
            c = char32_t((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            len = c >= 0x800 && (c < 0xD800 || c > 0xDFFF) ? 3 : 0;
        }
        if (len == 0) {
            // Four-byte sequences (outside the plane that holds every letter the desk folds) and bytes that are not
            // UTF-8 pass unchanged.
            out.push_back(char(b));
            // Moving on by one byte is enough, since the continuation bytes left over reach this
            // branch one by one.
            ++p;
            continue;
        }
        const char32_t lower = table[c];
        if (lower != c) {
            appendUtf8(lower, out);
            changed = true;
        } else {
            out.append(reinterpret_cast<const char*>(p), size_t(len));
        }
        p += len;
    }
    return changed;
}

QString lowerText(const QString& text)
{
    // Going through lowerUtf8 makes a text folded here match what lower() gives in SQL.
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    lowerUtf8(std::string_view(utf8.constData(), size_t(utf8.size())), out);
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

namespace {

void sqliteLower(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    // The length is asked for after the text, because fetching the text may convert the value and
    // change its size.
    const int bytes = sqlite3_value_bytes(argv[0]);
    if (!text) {
        sqlite3_result_error_nomem(context);
        return;
    }
    // The buffer keeps its capacity from row to row; SQLITE_TRANSIENT makes SQLite copy the result
    // before the next row overwrites it.
    thread_local std::string buffer;
    buffer.clear();
    if (!lowerUtf8(std::string_view(text, size_t(bytes)), buffer)) {
        sqlite3_result_text(context, text, bytes, SQLITE_TRANSIENT);
        return;
    }
    sqlite3_result_text64(context, buffer.data(), buffer.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// The aggregate state of the single-name check: the first name seen, and whether another one turned up.
struct SingleName {
    bool seenAny;
    bool seenNull;
    bool several;
    sqlite3_value* value;
};

void singleNameStep(sqlite3_context* context, int, sqlite3_value** argv)
{
    // SQLite zeroes this memory on a group's first row, which gives the state its starting values.
    auto* state = static_cast<SingleName*>(sqlite3_aggregate_context(context, sizeof(SingleName)));
    if (!state) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (state->several)
        return;
    sqlite3_value* v = argv[0];
    const bool isNull = sqlite3_value_type(v) == SQLITE_NULL;
    if (!state->seenAny) {
        state->seenAny = true;
        state->seenNull = isNull;
        // The argument is valid only during this call, so a copy is kept until singleNameFinal
        // frees it.
        state->value = isNull ? nullptr : sqlite3_value_dup(v);
        return;
    }
    // A NULL beside a name counts as two names, while a group of NULLs alone gives NULL.
    if (isNull != state->seenNull) {
        state->several = true;
        return;
    }
    if (isNull)
        return;
    const int bytes = sqlite3_value_bytes(v);
    if (bytes != sqlite3_value_bytes(state->value)
        || std::memcmp(sqlite3_value_text(v), sqlite3_value_text(state->value), size_t(bytes)) != 0) {
        state->several = true;
    }
}

void singleNameFinal(sqlite3_context* context)
{
    // Size 0 allocates nothing, so a group without rows has no state and yields NULL.
    auto* state = static_cast<SingleName*>(sqlite3_aggregate_context(context, 0));
    if (!state || !state->seenAny) {
        sqlite3_result_null(context);
    } else if (state->several) {
        sqlite3_result_error(context, "dirdesk: several names for one phone", -1);
    } else if (state->seenNull) {
        sqlite3_result_null(context);
    } else {
        sqlite3_result_value(context, state->value);
    }
    // Freed only after sqlite3_result_value has copied it, and on the error path as well.
    if (state && state->value)
        sqlite3_value_free(state->value);
}

} // namespace

int registerSqliteFunctions(sqlite3* db)
{
    // SQLite accepts only deterministic functions in index expressions.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function_v2(db, "lower", 1, flags, nullptr, sqliteLower, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    return sqlite3_create_function_v2(db, StatementDialect::singleNameAggregate(), 1, flags, nullptr, nullptr,
        singleNameStep, singleNameFinal, nullptr);
}

} // namespace dirdesk
