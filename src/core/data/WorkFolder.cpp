/*
 * Walks one folder without descending, keeps the entries whose suffix matches, and stops at the
 * limit. File system errors are collected in an error code instead of thrown.
 */
#include "core/data/WorkFolder.h"

#include <cctype>

namespace ovalis::data {

namespace {

    bool hasDataSuffix(const std::string &name)
    {
        // A name that is only the suffix is refused, so a listed name is never empty.
        if (name.size() <= 4)
            return false;
        std::string suffix = name.substr(name.size() - 4);
        for (char &c : suffix)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return suffix == ".vdf";
    }

} // namespace

Result<WorkFolderListing> ListWorkFolder(const std::filesystem::path &folder)
{
    WorkFolderListing listing;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (it->is_directory(error))
            continue;
        std::string name = it->path().filename().string();
        if (!hasDataSuffix(name))
            continue;
        listing.Files.push_back({name.substr(0, name.size() - 4), it->path()});
        if (listing.Files.size() == WorkFolderListing::MaxFiles)
            break;
    }
    // An error that ends the walk discards the files already gathered, so a partial list is not
    // returned.
    if (error)
        return Error{"Не удалось открыть рабочую папку"};
    listing.TooMany = listing.Files.size() >= WorkFolderListing::MaxFiles - 1;
    return listing;
}

} // namespace ovalis::data
