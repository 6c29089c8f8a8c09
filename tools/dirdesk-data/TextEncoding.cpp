/*
 * Brings the bytes of a field to UTF-8 or says why that cannot be done. UTF-8 input is checked as
 * a whole and appended unchanged; Windows-1251 is looked up byte by byte and encoded anew.
 * Problems are returned as Russian text with byte positions counted from 1, and no value means
 * success.
 */
#include "tools/dirdesk-data/TextEncoding.h"

namespace dirdesk::tooling {

namespace {

// Three bytes are enough because appendAsUtf8 passes a char16_t. U+0416 takes the second branch:
// 0xC0 | 0x10 and 0x80 | 0x16 give D0 96.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

QString hexByte(unsigned char byte)
{
    return QStringLiteral("0x") + QString::number(uint(byte), 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

} // namespace

std::optional<QString> checkUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b == 0)
            return QStringLiteral("символ NUL в позиции %1").arg(i + 1);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if ((b & 0xE0) == 0xC0) {
            length = 2;
            cp = b & 0x1F;
            minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3;
            cp = b & 0x0F;
            minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4;
            cp = b & 0x07;
            minimum = 0x10000;
        } else {
            // Reached by a continuation byte with no lead (0x80 to 0xBF) and by 0xF8 and above.
            return QStringLiteral("неверная последовательность UTF-8: байт %1 в позиции %2").arg(hexByte(b)).arg(i + 1);
        }
        // Must precede the loop below, which reads up to p[i + length - 1].
        if (i + length > n)
            return QStringLiteral("неполная последовательность UTF-8 в конце поля (байт %1 в позиции %2)")
                .arg(hexByte(b))
                .arg(i + 1);
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char c = p[i + k];
            if ((c & 0xC0) != 0x80) {
                return QStringLiteral("неверная последовательность UTF-8: байт %1 в позиции %2")
                    .arg(hexByte(c))
                    .arg(i + k + 1);
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        // The minimum rejects overlong forms: C1 81 decodes to 0x41, below 0x80. ED A0 80 gives
        // 0xD800, a surrogate, and F4 90 80 80 gives 0x110000, past the last code point. The
        // position reported is that of the lead byte.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return QStringLiteral("неверная последовательность UTF-8: байт %1 в позиции %2").arg(hexByte(b)).arg(i + 1);
        }
        i += length;
    }
    return std::nullopt;
}

std::optional<QString> appendAsUtf8(std::string_view bytes, TextEncoding encoding, std::string& out)
{
    if (encoding == TextEncoding::Utf8) {
        // Checked before appending, so on this path a bad field adds nothing to out; the loop
        // below may already have added characters.
        if (std::optional<QString> problem = checkUtf8(bytes))
            return problem;
        out.append(bytes);
        return std::nullopt;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0)
            return QStringLiteral("символ NUL в позиции %1").arg(i + 1);
        const char16_t cp = cp1251ToUnicode(byte);
        // Zero can stand for "undefined" because a real NUL byte was turned away above.
        if (cp == 0)
            return QStringLiteral("байт %1 в позиции %2 не определён в кодировке cp1251").arg(hexByte(byte)).arg(i + 1);
        appendUtf8(out, cp);
    }
    return std::nullopt;
}

} // namespace dirdesk::tooling
