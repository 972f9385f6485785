#include "core/data/DataImport.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The first byte picks the import kind and the echo; the rest is the file. Each input is
// imported into a fresh store, then the two column parsers see it line by line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int kind = data[0] % ovalis::data::ImportKindCount + 1;
    const bool echo = (data[0] & 0x80) != 0;
    std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
    ovalis::data::OpenDataStore store;
    ovalis::data::ImportTextFile(store, kind, text, "fuzz.txt", echo);
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        ovalis::data::ParseThreeColumns(line);
        ovalis::data::ParseTwoColumns(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return 0;
}
