#pragma once
// Windows-1251, the desk's original single-byte Cyrillic, through a table of our own (Qt 6 has no codec for
// it without ICU). Texts from outside (imported files, the update server's replies) may come in it.

namespace dirdesk {

// The Unicode code point of a Windows-1251 byte; 0 for the one byte the code page leaves undefined (0x98).
char16_t cp1251ToUnicode(unsigned char byte);

} // namespace dirdesk
