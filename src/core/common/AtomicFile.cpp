#include "common/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <utility>

namespace ovalis::common {

namespace {

    Error writeError(const std::filesystem::path &path)
    {
        return Error{"Не удалось записать файл " + path.string()};
    }

} // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path path) : m_path(std::move(path))
{
    m_temporary = m_path;
    m_temporary += ".tmp" + std::to_string(::getpid());
    m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    m_failed = m_fd < 0;
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

void AtomicFileWriter::write(std::string_view bytes)
{
    std::size_t done = 0;
    while (!m_failed && done < bytes.size()) {
        ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            m_failed = true;
        else
            done += static_cast<std::size_t>(n);
    }
}

Status AtomicFileWriter::commit()
{
    if (m_failed || ::fsync(m_fd) != 0) {
        discard();
        return writeError(m_path);
    }
    int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0 || std::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        ::unlink(m_temporary.c_str());
        return writeError(m_path);
    }
    m_failed = true; // committed: nothing more may be written or removed
    return Status::success();
}

void AtomicFileWriter::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_temporary.c_str());
        m_fd = -1;
    }
    m_failed = true;
}

Status writeFileAtomically(const std::filesystem::path &path, std::string_view bytes)
{
    AtomicFileWriter file(path);
    file.write(bytes);
    return file.commit();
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
