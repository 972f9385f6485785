#pragma once

#include <string>
#include <string_view>

namespace ovalis::common {

/// Converts UTF-8 text to the one-byte Cyrillic code page that every file of the program uses.
/// Characters the code page lacks become '?', so a file is always written whole.
std::string utf8ToCp1251(std::string_view utf8);

/// Converts cp1251 bytes to UTF-8; every byte has a mapping except 0x98, which becomes '?'.
std::string cp1251ToUtf8(std::string_view cp1251);

} // namespace ovalis::common
