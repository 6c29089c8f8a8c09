#pragma once
// What every fuzz target shares: a failed property stops the run as a crash, with the property's name, so
// libFuzzer keeps the input that broke it.

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace dirdesk::fuzz {

[[noreturn]] inline void fail(const char* property, const QString& detail = {})
{
    std::fprintf(stderr, "property broken: %s\n%s\n", property, detail.toUtf8().constData());
    std::abort();
}

inline void check(bool holds, const char* property, const QString& detail = {})
{
    if (!holds)
        fail(property, detail);
}

} // namespace dirdesk::fuzz
