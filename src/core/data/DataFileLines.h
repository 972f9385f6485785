#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ovalis::data {

/// A real in fixed notation with `decimals` decimals and '.', padded with blanks on the left to
/// `width` characters and never cut; magnitudes of 1e36 and above take the 23-character scientific
/// form of common::TextReal.
std::string FixedReal(double x, int width, int decimals);

/// The text without the blanks and tabs around it.
std::string_view trimBlanks(std::string_view text);

/// Reads a number of a data file. Plain numbers with '.' or ',' and TextReal forms are read
/// directly; any other text goes through the tolerant conversion of typed numbers. Nothing when
/// the text is no number.
std::optional<double> parseDataNumber(std::string_view text);

/// Reads the next number of a line of numbers separated by blanks and tabs, and moves `text`
/// past it. Gives exactly what parseDataNumber gives for the same number; the plain forms the
/// writers produce are converted where they stand, without copying. Nothing when only blanks
/// are left or the next token is no number.
std::optional<double> nextDataNumber(std::string_view &text);

/// The first three numbers of a line of numbers, as three calls of nextDataNumber read them;
/// nothing when there are fewer.
std::optional<std::array<double, 3>> threeDataNumbers(std::string_view text);

/// What the message window says after the data file `file` took `count` values that are no
/// finite number as 0.
std::string zeroedValuesMessage(std::string_view file, std::size_t count);

/// Writes the lines of a data file: cp1251, CR LF, a two-letter tag on every line. The text
/// goes to `sink` in pieces of about a megabyte, so a large file never sits whole in memory.
class DataFileLineWriter
{
public:
    using Sink = std::function<void(std::string_view)>;

    explicit DataFileLineWriter(Sink sink);
    DataFileLineWriter(const DataFileLineWriter &) = delete;
    DataFileLineWriter &operator=(const DataFileLineWriter &) = delete;

    /// The tag, a blank and the UTF-8 text in cp1251. Line breaks, tabs and other control
    /// characters become blanks, so no text can break the file's line structure.
    void textLine(std::string_view tag, std::string_view text);
    void integerLine(std::string_view tag, std::int64_t value);
    void textRealLine(std::string_view tag, double value);
    void fixedRealLine(std::string_view tag, double value, int width, int decimals);
    /// The tag, two blanks and three numbers, each followed by five blanks.
    void textRealPointLine(std::string_view tag, double a, double b, double c);
    void fixedRealPointLine(
            std::string_view tag, double a, double b, double c, int width, int decimals);
    /// A point line for each index of three series, as fixedRealPointLine writes it. A long
    /// series is formatted in pieces on helper threads while the finished pieces go to the sink
    /// in order; a helper that runs out of memory makes this throw std::bad_alloc.
    void fixedRealPointLines(std::string_view tag, std::span<const float> a,
            std::span<const float> b, std::span<const float> c, int width, int decimals);
    /// The tag and a blank.
    void endLine(std::string_view tag);

    /// Hands what is buffered to the sink; call once after the last line.
    void flush();

    /// How many values that are no finite number went in as 0 so far: a file holds digits only,
    /// which is what every reader of these files takes; the caller tells the user.
    std::size_t zeroedValues() const { return m_zeroed; }

private:
    void endOfLine();
    double writable(double x);

    Sink m_sink;
    std::string m_buffer;
    std::size_t m_zeroed = 0;
};

} // namespace ovalis::data
