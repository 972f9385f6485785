#include "core/common/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ovalis::common {

namespace {

    Error writeError(const std::filesystem::path &path)
    {
        return Error{"Не удалось записать файл " + path.string()};
    }

    // Numbers the temporaries of this process, so that two writers of one file never share one.
    std::atomic<std::uint64_t> temporaryCount{0};

    // The folder's entry of a renamed file reaches the disk only when the folder is synced.
    // A file system that cannot sync a folder keeps its entries by its own means, so a failure
    // here does not undo a write that is already in place.
    void syncFolderOf(const std::filesystem::path &path)
    {
        std::filesystem::path folder = path.parent_path();
        int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        (void)::fsync(fd);
        ::close(fd);
    }

    /// Creates a temporary in the folder of `path` that no other writer has: ".ovalis-" + process
    /// id + "-" + count + ".tmp". Its name does not grow with the target's, so every name the file
    /// system takes can be written. Returns the open descriptor, or -1.
    int createTemporary(const std::filesystem::path &path, std::filesystem::path &temporary)
    {
        const std::string prefix = ".ovalis-" + std::to_string(::getpid()) + "-";
        // A name left by an earlier process of the same number is passed over, never reused.
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary = path;
            temporary.replace_filename(
                    prefix + std::to_string(temporaryCount.fetch_add(1)) + ".tmp");
            int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0 || errno != EEXIST)
                return fd;
        }
        return -1;
    }

} // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path path) : m_path(std::move(path))
{
    m_fd = createTemporary(m_path, m_temporary);
    m_failed = m_fd < 0;
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

void AtomicFileWriter::write(std::string_view bytes)
{
    // A large file goes out in pieces, each sent on to the disk as soon as the next is due, so
    // that the disk writes while the rest is still being made and the sync at commit waits
    // for the last piece only.
    while (!m_failed && !bytes.empty()) {
        const std::size_t piece = std::min(bytes.size(), WritebackPiece - m_pending);
        std::size_t done = 0;
        while (!m_failed && done < piece) {
            ssize_t n = ::write(m_fd, bytes.data() + done, piece - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                m_failed = true;
            else
                done += static_cast<std::size_t>(n);
        }
        bytes.remove_prefix(piece);
        m_pending += piece;
        if (m_pending == WritebackPiece) {
            // Only a hint: the sync at commit is what makes the file durable.
            (void)::sync_file_range(m_fd, static_cast<off_t>(m_sent), static_cast<off_t>(m_pending),
                    SYNC_FILE_RANGE_WRITE);
            m_sent += m_pending;
            m_pending = 0;
        }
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
    syncFolderOf(m_path);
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

AtomicPathWriter::AtomicPathWriter(std::filesystem::path path) : m_path(std::move(path))
{
    int fd = createTemporary(m_path, m_temporary);
    if (fd < 0)
        m_temporary.clear();
    else
        ::close(fd);
}

AtomicPathWriter::~AtomicPathWriter()
{
    if (!m_done && !m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

Status AtomicPathWriter::commit()
{
    if (m_done || m_temporary.empty())
        return writeError(m_path);
    m_done = true;
    int fd = ::open(m_temporary.c_str(), O_RDONLY | O_CLOEXEC);
    bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced || std::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        ::unlink(m_temporary.c_str());
        return writeError(m_path);
    }
    syncFolderOf(m_path);
    return Status::success();
}

bool canWriteInto(const std::filesystem::path &folder)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return false;
    std::filesystem::path temporary;
    int fd = createTemporary(folder / ".ovalis-write-check", temporary);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(temporary.c_str());
    return true;
}

Status writeFileAtomically(const std::filesystem::path &path, std::string_view bytes)
{
    AtomicFileWriter file(path);
    file.write(bytes);
    return file.commit();
}

Result<InputFile> InputFile::open(const std::filesystem::path &path)
{
    // Without O_NONBLOCK a pipe would hold the open until a writer came.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Error{"Не удалось открыть файл " + path.string()};
    InputFile file(fd, 0);

    struct stat info
    { };

    if (::fstat(fd, &info) != 0)
        return Error{"Не удалось открыть файл " + path.string()};
    if (!S_ISREG(info.st_mode))
        return Error{"Не удалось открыть файл " + path.string()
                + (S_ISDIR(info.st_mode) ? ": это папка, а не файл" : ": это не обычный файл")};
    file.m_size = static_cast<std::uint64_t>(info.st_size);
    return file;
}

InputFile::InputFile(InputFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_size(other.m_size)
{ }

InputFile &InputFile::operator=(InputFile &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
    }
    return *this;
}

InputFile::~InputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<std::string> readWholeFile(const std::filesystem::path &path)
{
    Result<InputFile> file = InputFile::open(path);
    if (!file)
        return Error{file.message()};
    std::string bytes;
    try {
        bytes.reserve(static_cast<std::size_t>(file->size()));
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(file->descriptor(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return Error{"Не удалось прочитать файл " + path.string()};
            if (n == 0)
                return bytes;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc &) {
        return outOfMemory(path);
    }
}

Error outOfMemory(const std::filesystem::path &path)
{
    return Error{"Недостаточно памяти для чтения файла " + path.string()};
}

} // namespace ovalis::common
