/*
 * Collects encoded lines in one buffer and passes it to the sink whenever a finished line brings
 * it to FlushSize, with a last flush left to the caller.
 */
#include "core/data/TextFileLines.h"

#include "core/common/Cp1251.h"

#include <algorithm>

namespace ovalis::data {

namespace {

    constexpr std::size_t FlushSize = std::size_t{1} << 20;

} // namespace

void TextFileLines::line(std::string_view utf8)
{
    bool ascii = std::all_of(
            utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        m_buffer.append(utf8);
    else
        m_buffer.append(common::utf8ToCp1251(utf8));
    ended();
}

void TextFileLines::asciiLine(std::string_view text)
{
    m_buffer.append(text);
    ended();
}

void TextFileLines::ended()
{
    m_buffer.append("\r\n");
    // Checked only after the line end, so a piece never splits a line but may exceed FlushSize.
    if (m_buffer.size() >= FlushSize)
        flush();
}

void TextFileLines::flush()
{
    if (!m_buffer.empty())
        m_sink(m_buffer);
    m_buffer.clear();
}

} // namespace ovalis::data
