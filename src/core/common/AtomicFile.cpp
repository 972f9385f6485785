#include "common/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace ovalis::common {

namespace {

    Error writeError(const std::filesystem::path &path)
    {
        return Error{"Не удалось записать файл " + path.string()};
    }

} // namespace

Status writeFileAtomically(const std::filesystem::path &path, std::string_view bytes)
{
    std::filesystem::path tmp = path;
    tmp += ".tmp" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return writeError(path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return writeError(path);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(tmp.c_str());
        return writeError(path);
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return writeError(path);
    }
    return Status::success();
}

Result<std::string> readWholeFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Error{"Не удалось открыть файл " + path.string()};
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad())
        return Error{"Не удалось прочитать файл " + path.string()};
    return ss.str();
}

} // namespace ovalis::common
