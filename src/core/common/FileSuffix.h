#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ovalis::common {

// The names of the files the user chooses to write. A typed name is never cut: a dot in it is as
// likely part of the name ("run 1.5 V", "stat_0.5V") as the start of a suffix, so only a suffix
// of the file's type counts as one. Names are UTF-8 paths; suffixes are ASCII with their dot
// (".vdf") and compare without case. A file name that is nothing but the suffix (".vdf") does
// not end in it: such a name is a hidden file's, with no suffix.

/// Whether the file name of `path` ends in one of `suffixes`.
bool hasFileSuffix(std::string_view path, const std::vector<std::string> &suffixes);

/// The name a file of a type is written under when the user typed `typed`: every character
/// kept, plus `added` unless it already ends in one of the type's `suffixes`.
std::string savedFileName(
        std::string_view typed, const std::vector<std::string> &suffixes, std::string_view added);

/// savedFileName for a type with the one suffix `suffix`.
std::string savedFileName(std::string_view typed, std::string_view suffix);

/// `path` less the one of `suffixes` it ends in, whole when it ends in none: the stem that the
/// files written beside it ("run 1.5 V.txt") take their names from.
std::string withoutFileSuffix(std::string_view path, const std::vector<std::string> &suffixes);

} // namespace ovalis::common
