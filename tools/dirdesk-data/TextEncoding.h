#pragma once
// The encodings an imported file may come in: UTF-8, checked, and Windows-1251, the single-byte Cyrillic code
// page many directory exports are written in, converted through the desk's own table (data/Cp1251.h).

#include "data/Cp1251.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace dirdesk::tooling {

enum class TextEncoding { Utf8, Cp1251 };

// Appends bytes, read in the given encoding, to out as UTF-8. On bytes that are not valid in it, or a NUL
// character (no engine keeps one in a text), returns what is wrong and leaves out in an unspecified state.
std::optional<QString> appendAsUtf8(std::string_view bytes, TextEncoding encoding, std::string& out);

// What is wrong with bytes as UTF-8 text (an invalid or incomplete sequence, a NUL), or nothing.
std::optional<QString> checkUtf8(std::string_view bytes);

using dirdesk::cp1251ToUnicode;

} // namespace dirdesk::tooling
