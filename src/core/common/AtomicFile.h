#pragma once

#include "common/Result.h"

#include <filesystem>
#include <string_view>

namespace ovalis::common {

/// Writes the bytes in full to a temporary file beside `path`, then renames it into place,
/// so a failed write never leaves a half file and the previous one stays whole.
Status writeFileAtomically(const std::filesystem::path &path, std::string_view bytes);

/// Writes a file piece by piece to a temporary name beside `path`; commit() renames it into place.
/// Without a successful commit the temporary file is removed and the previous file stays whole,
/// so a large file never has to be held in memory to be written safely.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(std::filesystem::path path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    /// Appends the bytes; a failure is kept and reported by commit().
    void write(std::string_view bytes);
    /// Syncs the temporary file and renames it over `path`; the error names the file.
    Status commit();

private:
    void discard();

    std::filesystem::path m_path;
    std::filesystem::path m_temporary;
    int m_fd = -1;
    bool m_failed = false;
};

/// Reads a whole file; the error names the file.
Result<std::string> readWholeFile(const std::filesystem::path &path);

} // namespace ovalis::common
