#pragma once

#include "core/common/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovalis::common {

/// The 23-character scientific form in which every positional file holds a real: a sign column
/// (blank or '-'), one digit, '.', 14 digits, 'E', the exponent's sign and four exponent digits,
/// so 0.0015 is " 1.50000000000000E-0003" and zero " 0.00000000000000E+0000". '.' whatever the
/// locale. `x` must be finite; PositionalWriter refuses to store anything else.
std::string TextReal(double x);
/// TextReal appended to `out`, for writers of many numbers.
void appendTextReal(std::string &out, double x);

/// What reading past the last line gives.
enum class EndOfFile {
    ReadsAsZero, ///< a number reads as 0 and a text as empty (window-state and settings files)
    IsError, ///< the file is short: refused, and so is a line without a number
};

/// Reads a positional file (one value per line, no keys, cp1251, CR LF) value by value.
/// A number is the next token: with EndOfFile::ReadsAsZero blanks, tabs and whole blank lines
/// before it are skipped; with EndOfFile::IsError only blanks and tabs, so that a blank line is
/// refused rather than shifting every later value. The token runs to the next blank or control
/// character and the rest of its line is skipped. Every error names the file and the line.
class PositionalReader
{
public:
    /// `bytes` is the whole file as stored; `fileName` is what messages call it.
    PositionalReader(std::string bytes, std::string fileName, EndOfFile endOfFile);

    /// Reads the whole file first, so that nothing is applied from a file that cannot be read.
    static Result<PositionalReader> open(const std::filesystem::path &path, EndOfFile endOfFile);

    /// A real token: optional sign, digits with an optional '.', optional exponent.
    Result<double> readReal();
    /// A real token rounded to the nearest integer, halves to the even neighbour.
    Result<std::int32_t> readInteger();
    /// A token that must be an integer itself: optional sign and digits only.
    Result<std::int32_t> readIntegerToken();
    /// The whole next line, leading blanks included, converted to UTF-8. A line with a carriage
    /// return inside is refused, as PositionalWriter refuses to store one.
    Result<std::string> readText();

    /// True when every line has been consumed.
    bool atEnd() const { return m_pos >= m_bytes.size(); }

    /// The line that the last value came from (0 before the first).
    int lastLine() const { return m_lastLine; }

    const std::string &fileName() const { return m_fileName; }

    /// The refusal of the last value read, for a value that is a number but not an allowed one.
    Error errorAtLastLine(std::string_view what) const;

private:
    Result<std::string_view> nextToken(std::size_t maxLength);
    template <typename T>
    Result<T> readNumber(std::size_t maxLength, bool (*matches)(std::string_view),
            std::string_view notNumber, std::string_view outOfRange);
    void skipRestOfLine();
    Error errorAt(int line, std::string_view what) const;
    Error badToken(std::string_view token, std::string_view what) const;

    std::string m_bytes;
    std::string m_fileName;
    EndOfFile m_endOfFile;
    std::size_t m_pos = 0;
    int m_nextLine = 1;
    int m_lastLine = 0;
};

/// Collects the lines of a positional file and writes them in one piece: cp1251, CR LF after
/// every line, the file replaced atomically. A value that cannot be stored (a real that is not
/// finite, a text with a line break) is remembered, and the file is then not written at all.
class PositionalWriter
{
public:
    void addInteger(std::int64_t value);
    /// As TextReal.
    void addReal(double value);
    /// One line of UTF-8 text, stored in cp1251.
    void addText(std::string_view utf8);

    int lineCount() const { return static_cast<int>(m_lines.size()); }

    /// The file as it will be stored; empty when a value was refused.
    std::string bytes() const;
    /// Writes the whole file or, when a value was refused or the write fails, leaves any
    /// previous file untouched and says why.
    Status writeTo(const std::filesystem::path &path) const;

private:
    void refuse(std::string what);

    std::vector<std::string> m_lines;
    std::optional<std::string> m_refusal;
};

} // namespace ovalis::common
