#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ovalis::data {

/// Writes the lines of a text file of the program: cp1251, each line ended by CR LF. The bytes go
/// to `sink` in pieces of about a megabyte, so a large file never sits whole in memory.
class TextFileLines
{
public:
    using Sink = std::function<void(std::string_view)>;

    explicit TextFileLines(Sink sink) : m_sink(std::move(sink)) { }

    TextFileLines(const TextFileLines &) = delete;
    TextFileLines &operator=(const TextFileLines &) = delete;

    /// A UTF-8 line.
    void line(std::string_view utf8);
    /// A line known to hold only ASCII characters, such as a line of numbers.
    void asciiLine(std::string_view text);
    /// Hands what is buffered to the sink; call once after the last line.
    void flush();

private:
    void ended();

    Sink m_sink;
    std::string m_buffer;
};

} // namespace ovalis::data
