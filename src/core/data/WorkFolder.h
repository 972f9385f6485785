#pragma once

#include "core/common/Result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ovalis::data {

/// One data file of a work folder: its name as listed (without ".vdf") and its path.
struct WorkFolderEntry
{
    std::string Name; ///< UTF-8
    std::filesystem::path File;
};

/// The data files of a work folder, at most MaxFiles of them in the order the file system gives
/// them. TooMany is set once 99 or more were taken, when the user is told that not every file
/// may be listed.
struct WorkFolderListing
{
    static constexpr std::size_t MaxFiles = 100;

    std::vector<WorkFolderEntry> Files;
    bool TooMany = false;
};

/// Lists the "*.vdf" files of a folder, the suffix in any letter case; sub-folders are passed
/// over. The error is "Не удалось открыть рабочую папку".
Result<WorkFolderListing> ListWorkFolder(const std::filesystem::path &folder);

} // namespace ovalis::data
