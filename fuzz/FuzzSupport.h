#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace ovalis::fuzz {

/// Ends the run with the property that failed, so that the fuzzer keeps the input.
inline void require(bool holds, std::string_view property, std::string_view detail = {})
{
    if (holds)
        return;
    // Written as bytes: an empty view may have no characters behind it at all.
    const std::string text =
            "property does not hold: " + std::string(property) + "\n" + std::string(detail) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::abort();
}

/// A folder of this process for the files an input becomes, in memory where the system has a
/// file system there: the readers take paths, and a disk would slow every run.
inline const std::filesystem::path &scratchFolder()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                ? std::filesystem::path("/dev/shm")
                : std::filesystem::temp_directory_path();
        std::filesystem::path path = base / ("ovalis-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchFolder(), ignored);
        });
        return path;
    }();
    return folder;
}

/// Writes the bytes as the file `name` of the scratch folder, replacing what was there.
inline std::filesystem::path scratchFile(std::string_view name, std::string_view bytes)
{
    std::filesystem::path path = scratchFolder() / name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    require(fd >= 0, "the scratch file opens");
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        require(n > 0, "the scratch file is written");
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return path;
}

/// True when a refusal names the file it refuses.
inline bool namesFile(const std::string &message, const std::filesystem::path &path)
{
    return message.find(path.string()) != std::string::npos;
}

} // namespace ovalis::fuzz
