/*
 * Recognises a type's suffix at the end of the last component of a path, and adds or strips it by
 * string work alone. One private search returns the length of the matching suffix, and the test,
 * the completion and the stripping all rest on that number, so they agree on what counts as a
 * suffix.
 */
#include "core/common/FileSuffix.h"

#include <algorithm>

namespace ovalis::common {

namespace {

    char lowerAscii(char c)
    {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }

    /// The length of the one of `suffixes` that the file name of `path` ends in, 0 for none.
    std::size_t suffixLength(std::string_view path, const std::vector<std::string> &suffixes)
    {
        const std::size_t slash = path.rfind('/');
        const std::string_view name =
                slash == std::string_view::npos ? path : path.substr(slash + 1);
        // The first match in list order wins, so with {".gz", ".txt.gz"} the name "a.txt.gz" gives
        // 3, not 7.
        for (const std::string &suffix : suffixes) {
            // An empty suffix would match every name; the size test also keeps the subtraction
            // below from wrapping.
            if (suffix.empty() || name.size() <= suffix.size())
                continue;
            const std::string_view tail = name.substr(name.size() - suffix.size());
            if (std::equal(tail.begin(), tail.end(), suffix.begin(), suffix.end(),
                        [](char a, char b) { return lowerAscii(a) == lowerAscii(b); }))
                return suffix.size();
        }
        return 0;
    }

} // namespace

bool hasFileSuffix(std::string_view path, const std::vector<std::string> &suffixes)
{
    return suffixLength(path, suffixes) > 0;
}

std::string savedFileName(
        std::string_view typed, const std::vector<std::string> &suffixes, std::string_view added)
{
    std::string name(typed);
    if (!hasFileSuffix(typed, suffixes))
        name += added;
    return name;
}

std::string savedFileName(std::string_view typed, std::string_view suffix)
{
    return savedFileName(typed, {std::string(suffix)}, suffix);
}

std::string withoutFileSuffix(std::string_view path, const std::vector<std::string> &suffixes)
{
    return std::string(path.substr(0, path.size() - suffixLength(path, suffixes)));
}

} // namespace ovalis::common
