#pragma once

#include "core/common/AtomicFile.h"
#include "core/common/Cp1251.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace ovalis::data::test {

namespace fs = std::filesystem;

inline const fs::path Fixtures = OVALIS_DATA_FIXTURES;

inline std::vector<std::string> splitLines(const std::string &bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(common::cp1251ToUtf8(bytes.substr(start, end - start)));
    if (start < bytes.size())
        lines.push_back("(no line end) " + bytes.substr(start));
    return lines;
}

inline std::vector<std::string> fileLines(const fs::path &path)
{
    auto bytes = common::readWholeFile(path);
    EXPECT_TRUE(bytes) << path;
    return bytes ? splitLines(*bytes) : std::vector<std::string>{};
}

/// A fresh folder per test, removed afterwards.
class TemporaryFolder : public ::testing::Test
{
protected:
    /// Writes UTF-8 lines as a cp1251 file with CR LF line ends.
    fs::path writeLines(const std::string &name, const std::vector<std::string> &lines) const
    {
        std::string bytes;
        for (const std::string &line : lines)
            bytes += common::utf8ToCp1251(line) + "\r\n";
        fs::path path = dir / name;
        EXPECT_TRUE(common::writeFileAtomically(path, bytes));
        return path;
    }

    const ::ovalis::test::TempFolder m_folder{"data"};
    const fs::path dir = m_folder.path();
};

/// Limits the size of the files this process writes while it lives, so that a write fails part
/// way as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = m_old;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    struct rlimit m_old
    { };

    void (*m_oldHandler)(int) = nullptr;
};

} // namespace ovalis::data::test
