#pragma once

#include "core/common/Result.h"
#include "core/instrument/ProtectiveLimits.h"

#include <filesystem>
#include <optional>

namespace ovalis::instrument {

/// "Def.txt" as the editor's checks read it: read once, and again only when the file changes or
/// the protective-limits window says it applied new limits. Every writer renames a whole new
/// file into place, so another inode, size or modification time means new contents. A file that
/// is missing is looked for again at each call; one that cannot be read keeps its message until
/// it changes. Used from the window thread only.
class ProtectiveLimitsCache
{
public:
    ProtectiveLimitsCache() = default;

    /// The limits of `file`, or why there are none.
    const Result<ProtectiveLimits> &limits(const std::filesystem::path &file);

    /// The next call reads the file whatever its stamp.
    void reload() { m_stamp.reset(); }

private:
    /// What tells one version of the file from another.
    struct Stamp
    {
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long size = 0;
        long long modifiedSeconds = 0;
        long long modifiedNanoseconds = 0;

        bool operator==(const Stamp &) const = default;
    };

    static std::optional<Stamp> stampOf(const std::filesystem::path &file);

    std::filesystem::path m_file;
    std::optional<Stamp> m_stamp;
    Result<ProtectiveLimits> m_limits{Error{}};
};

} // namespace ovalis::instrument
