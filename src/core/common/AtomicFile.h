#pragma once

#include "core/common/Result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ovalis::common {

/// Writes the bytes in full to a temporary file beside `path`, then renames it into place,
/// so a failed write never leaves a half file and the previous one stays whole.
Status writeFileAtomically(const std::filesystem::path &path, std::string_view bytes);

/// Writes a file piece by piece to a temporary name beside `path`; commit() renames it into place.
/// Without a successful commit the temporary file is removed and the previous file stays whole,
/// so a large file never has to be held in memory to be written safely. Each writer has a
/// temporary of its own, so of two writers of one file the last to commit wins whole.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(std::filesystem::path path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    /// Appends the bytes; a failure is kept and reported by commit().
    void write(std::string_view bytes);
    /// Syncs the temporary file, renames it over `path` and syncs the folder, so that after a
    /// power cut the path holds the old file or the new one, never an empty one; the error names
    /// the file.
    Status commit();

private:
    void discard();

    /// Bytes written before the disk is asked to take them.
    static constexpr std::size_t WritebackPiece = std::size_t{1} << 20;

    std::filesystem::path m_path;
    std::filesystem::path m_temporary;
    int m_fd = -1;
    bool m_failed = false;
    std::uint64_t m_sent = 0; ///< bytes the disk was asked to take
    std::size_t m_pending = 0; ///< bytes written since
};

/// The same for a library that writes a whole file to a path of its own choosing (a workbook, a
/// picture): path() is a fresh, exclusively created temporary beside the target for it to write;
/// commit() syncs it and renames it into place. Without a successful commit the temporary is
/// removed and the previous file stays whole.
class AtomicPathWriter
{
public:
    explicit AtomicPathWriter(std::filesystem::path path);
    ~AtomicPathWriter();
    AtomicPathWriter(const AtomicPathWriter &) = delete;
    AtomicPathWriter &operator=(const AtomicPathWriter &) = delete;

    /// Where the library writes; empty when no temporary could be made beside the target.
    const std::filesystem::path &path() const { return m_temporary; }

    /// The error names the target file.
    Status commit();

private:
    std::filesystem::path m_path;
    std::filesystem::path m_temporary;
    bool m_done = false;
};

/// True when a file can be created in `folder` (tried with a temporary that is removed again).
bool canWriteInto(const std::filesystem::path &folder);

/// A regular file open for reading, closed when it goes. Anything else at the path (a folder, a
/// device, a pipe) is refused, as reading it would give nothing or never end.
class InputFile
{
public:
    /// The error names the file.
    static Result<InputFile> open(const std::filesystem::path &path);

    InputFile(InputFile &&other) noexcept;
    InputFile &operator=(InputFile &&other) noexcept;
    ~InputFile();

    int descriptor() const { return m_fd; }

    /// The size when it was opened, in bytes.
    std::uint64_t size() const { return m_size; }

private:
    InputFile(int fd, std::uint64_t size) : m_fd(fd), m_size(size) { }

    int m_fd = -1;
    std::uint64_t m_size = 0;
};

/// Reads a whole regular file; the error names the file.
Result<std::string> readWholeFile(const std::filesystem::path &path);

/// The refusal of a file that memory could not be found for while it was read.
Error outOfMemory(const std::filesystem::path &path);

} // namespace ovalis::common
