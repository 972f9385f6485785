/*
 * Converts text between Windows-1251 and UTF-8, passing through Unicode code points, with '?' in
 * place of whatever cannot be converted. One table serves both directions, indexed by byte when
 * decoding and searched by code point when encoding, so the two mappings cannot drift apart.
 * Neither conversion reports an error, so a caller cannot tell a substituted '?' from one that was
 * in the text.
 */
#include "core/common/Cp1251.h"

#include <array>
#include <cstdint>

namespace ovalis::common {

namespace {

    // Code points of bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
    constexpr std::array<char32_t, 64> HighTable = {0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026,
            0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452,
            0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A,
            0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
            0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1,
            0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458,
            0x0405, 0x0455, 0x0457};

    // The smallest code point that needs a sequence of 1, 2, 3 and 4 bytes.
    constexpr std::array<char32_t, 4> MinimumOfLength = {0, 0x80, 0x800, 0x10000};

    char32_t decodeByte(unsigned char b)
    {
        if (b < 0x80)
            return b;
        if (b >= 0xC0)
            return static_cast<char32_t>(0x0410 + (b - 0xC0));
        // Byte 0x98 yields 0xFFFD, the table's mark for a byte without a character.
        return HighTable[static_cast<std::size_t>(b - 0x80)];
    }

    void appendUtf8(std::string &out, char32_t c)
    {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            // Three bytes are the longest form needed, as no decoded value reaches 0x10000. U+20AC
            // becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }

    char encodeCodePoint(char32_t c)
    {
        if (c < 0x80)
            return static_cast<char>(c);
        if (c >= 0x0410 && c <= 0x044F)
            return static_cast<char>(static_cast<unsigned char>(0xC0 + (c - 0x0410)));
        for (std::size_t i = 0; i < HighTable.size(); ++i) {
            // The mark is excluded so that a real U+FFFD in the text becomes '?' and not byte
            // 0x98.
            if (HighTable[i] == c && c != 0xFFFD)
                return static_cast<char>(static_cast<unsigned char>(0x80 + i));
        }
        return '?';
    }

} // namespace

std::string cp1251ToUtf8(std::string_view cp1251)
{
    std::string out;
    // Room for two bytes per character, enough for ASCII and Cyrillic letters; signs that take
    // three bytes may still make the string grow.
    out.reserve(cp1251.size() * 2);
    for (char ch : cp1251) {
        char32_t c = decodeByte(static_cast<unsigned char>(ch));
        appendUtf8(out, c == 0xFFFD ? U'?' : c);
    }
    return out;
}

std::string utf8ToCp1251(std::string_view utf8)
{
    std::string out;
    // Each pass consumes at least one byte and emits exactly one, so the result never outgrows the
    // input.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto b = static_cast<unsigned char>(utf8[i]);
        char32_t c = 0;
        std::size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1Fu;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0Fu;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07u;
            len = 4;
        } else {
            // A stray continuation byte, or a lead byte of 0xF8 and above, cannot start a
            // sequence.
            out.push_back('?');
            ++i;
            continue;
        }
        bool valid = true;
        for (std::size_t k = 1; k < len && valid; ++k) {
            // Past the end a 0 stands in, which fails the continuation test, so a truncated
            // sequence is rejected without reading beyond the view.
            unsigned cont = i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0U;
            valid = (cont & 0xC0U) == 0x80U;
            // Each continuation byte adds six bits: D0 96 gives 0x10, then 0x416, which encodes as
            // byte 0xC6.
            c = (c << 6) | (cont & 0x3Fu);
        }
        // Only the shortest form of a scalar value is one: a longer form of a line feed or a
        // NUL would pass every check for control characters made on the UTF-8 text.
        valid = valid && c >= MinimumOfLength[len - 1] && c <= 0x10FFFF
                && !(c >= 0xD800 && c <= 0xDFFF);
        out.push_back(valid ? encodeCodePoint(c) : '?');
        // After a bad sequence only its first byte is skipped, so a good character right behind it
        // survives: D0 41 gives "?A". A well-formed character that the code page lacks is consumed
        // whole and leaves a single '?'.
        i += valid ? len : 1;
    }
    return out;
}

} // namespace ovalis::common
