#pragma once

namespace dirdesk {

// Makes the process's character type UTF-8 whatever locale the environment names (a minimal system has none,
// which is the 7-bit C locale). Call it first thing in main, before the application object reads the locale.
// Other categories (messages, collation, numbers) stay as the environment sets them.
void useUtf8CharacterType();

} // namespace dirdesk
