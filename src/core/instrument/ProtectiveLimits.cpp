/*
 * Reads and writes the four protective limits by position, potential maximum and minimum, then
 * current maximum and minimum, so both loops must list the fields in the same order.
 */
#include "core/instrument/ProtectiveLimits.h"

#include "core/common/PositionalFile.h"

#include <array>

namespace ovalis::instrument {

std::filesystem::path protectiveLimitsPath(const std::string &baseFolder)
{
    return std::filesystem::path(baseFolder) / "CfgFiles" / "Def.txt";
}

Result<ProtectiveLimits> readProtectiveLimits(const std::filesystem::path &file)
{
    auto reader = common::PositionalReader::open(file, common::EndOfFile::IsError);
    if (!reader)
        return Error{reader.message()};
    ProtectiveLimits limits;
    for (double *field : std::array{&limits.PotentialLimitMax, &limits.PotentialLimitMin,
                 &limits.CurrentLimitMax, &limits.CurrentLimitMin}) {
        // The first value that fails to read ends the loop with its message, and the limits filled
        // so far are dropped.
        auto value = reader.value().readReal();
        if (!value)
            return Error{value.message()};
        *field = *value;
    }
    return limits;
}

Status writeProtectiveLimits(const std::filesystem::path &file, const ProtectiveLimits &limits)
{
    // A failure to create the folder is not reported here; the caller gets the status of the write
    // below.
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    common::PositionalWriter writer;
    for (double value : {limits.PotentialLimitMax, limits.PotentialLimitMin, limits.CurrentLimitMax,
                 limits.CurrentLimitMin})
        writer.addReal(value);
    return writer.writeTo(file);
}

} // namespace ovalis::instrument
