/*
 * Keeps the last read limits beside the file's path and stamp, and reads again when either differs
 * or no stamp is held.
 */
#include "core/instrument/ProtectiveLimitsCache.h"

#include <sys/stat.h>

namespace ovalis::instrument {

std::optional<ProtectiveLimitsCache::Stamp> ProtectiveLimitsCache::stampOf(
        const std::filesystem::path &file)
{
    struct stat status
    { };

    if (::stat(file.c_str(), &status) != 0)
        return std::nullopt;
    return Stamp{static_cast<unsigned long long>(status.st_dev),
            static_cast<unsigned long long>(status.st_ino), static_cast<long long>(status.st_size),
            static_cast<long long>(status.st_mtim.tv_sec),
            static_cast<long long>(status.st_mtim.tv_nsec)};
}

const Result<ProtectiveLimits> &ProtectiveLimitsCache::limits(const std::filesystem::path &file)
{
    // Taken before the read: a file replaced in between leaves the older stamp here, so the next
    // call reads again instead of keeping outdated limits.
    const std::optional<Stamp> stamp = stampOf(file);
    if (!stamp || !m_stamp || *stamp != *m_stamp || file != m_file) {
        m_limits = readProtectiveLimits(file);
        m_file = file;
        m_stamp = stamp;
    }
    return m_limits;
}

} // namespace ovalis::instrument
