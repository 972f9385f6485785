#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace ovalis::test {

/// A folder of the test's own: made fresh under the system's temporary folder with a name no
/// other run or test can hold (two test binaries of one build run side by side), and removed with
/// everything in it when the object goes.
class TempFolder
{
public:
    /// `purpose` only helps a reader of the temporary folder tell whose folder it is.
    explicit TempFolder(std::string_view purpose = "test")
    {
        std::string pattern = (std::filesystem::temp_directory_path()
                / ("ovalis-" + std::string(purpose) + "-XXXXXX"))
                                      .string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::filesystem::filesystem_error(
                    "mkdtemp", pattern, std::error_code(errno, std::generic_category()));
        m_path = pattern;
    }

    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::filesystem::path &path() const { return m_path; }

    /// A path below the folder.
    std::filesystem::path operator/(const std::filesystem::path &below) const
    {
        return m_path / below;
    }

private:
    std::filesystem::path m_path;
};

} // namespace ovalis::test
