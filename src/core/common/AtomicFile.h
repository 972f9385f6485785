#pragma once

#include "common/Result.h"

#include <filesystem>
#include <string_view>

namespace ovalis::common {

/// Writes the bytes in full to a temporary file beside `path`, then renames it into place,
/// so a failed write never leaves a half file and the previous one stays whole.
Status writeFileAtomically(const std::filesystem::path &path, std::string_view bytes);

/// Reads a whole file; the error names the file.
Result<std::string> readWholeFile(const std::filesystem::path &path);

} // namespace ovalis::common
