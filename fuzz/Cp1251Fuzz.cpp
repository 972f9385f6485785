#include "FuzzSupport.h"
#include "core/common/Cp1251.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using ovalis::fuzz::require;

namespace {

/// How often each ASCII control character occurs.
std::array<std::size_t, 0x20> controlCounts(std::string_view text)
{
    std::array<std::size_t, 0x20> counts{};
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            ++counts[static_cast<unsigned char>(c)];
    return counts;
}

} // namespace

// The input is taken both as UTF-8 and as cp1251.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace ovalis::common;
    const std::string input(reinterpret_cast<const char *>(data), size);

    // No byte of UTF-8 turns into a control character that the text did not hold as such: the
    // writers check texts for line breaks before they convert them.
    const std::string cp1251 = utf8ToCp1251(input);
    require(cp1251.size() <= input.size(), "cp1251 is never longer than its UTF-8");
    require(controlCounts(cp1251) == controlCounts(input),
            "control characters pass through as they are and no others appear");
    require(cp1251.find('\x98') == std::string::npos, "the unmapped byte is never written");

    // What a file's bytes become as text converts back to the same bytes.
    const std::string utf8 = cp1251ToUtf8(input);
    std::string expected = input;
    std::replace(expected.begin(), expected.end(), '\x98', '?');
    require(utf8ToCp1251(utf8) == expected, "cp1251 survives the way through UTF-8");

    // A converted text is stable.
    require(utf8ToCp1251(cp1251ToUtf8(cp1251)) == cp1251, "converting again changes nothing");
    return 0;
}
