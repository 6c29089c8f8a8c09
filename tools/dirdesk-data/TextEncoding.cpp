#include "tools/dirdesk-data/TextEncoding.h"

namespace dirdesk::tooling {

namespace {

// Windows-1251, bytes 0x80 to 0xBF; 0xC0 to 0xFF are А..я in order.
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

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
            return QStringLiteral("неверная последовательность UTF-8: байт %1 в позиции %2").arg(hexByte(b)).arg(i + 1);
        }
        if (i + length > n)
            return QStringLiteral("неполная последовательность UTF-8 в конце поля (байт %1 в позиции %2)")
                .arg(hexByte(b)).arg(i + 1);
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char c = p[i + k];
            if ((c & 0xC0) != 0x80) {
                return QStringLiteral("неверная последовательность UTF-8: байт %1 в позиции %2")
                    .arg(hexByte(c)).arg(i + k + 1);
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return QStringLiteral("неверная последовательность UTF-8: байт %1 в позиции %2").arg(hexByte(b)).arg(i + 1);
        }
        i += length;
    }
    return std::nullopt;
}

char16_t cp1251ToUnicode(unsigned char byte)
{
    if (byte < 0x80)
        return byte;
    if (byte >= 0xC0)
        return char16_t(0x0410 + (byte - 0xC0));
    return kCp1251High[byte - 0x80];
}

std::optional<QString> appendAsUtf8(std::string_view bytes, TextEncoding encoding, std::string& out)
{
    if (encoding == TextEncoding::Utf8) {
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
        if (cp == 0)
            return QStringLiteral("байт %1 в позиции %2 не определён в кодировке cp1251").arg(hexByte(byte)).arg(i + 1);
        appendUtf8(out, cp);
    }
    return std::nullopt;
}

} // namespace dirdesk::tooling
