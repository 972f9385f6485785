#include "core/data/DataFileLines.h"

#include "core/common/Cp1251.h"
#include "core/common/NumericHelpers.h"
#include "core/common/PositionalFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace ovalis::data {

namespace {

    constexpr std::size_t FlushSize = std::size_t{1} << 20;
    /// The longest number the plain conversion reads; longer texts take the tolerant one.
    constexpr std::size_t PlainNumberLength = 64;

    // A number that cannot be written as digits (a failed conversion upstream) is written as 0,
    // which is what the reader would make of it; -0 is written as 0.
    double writable(double x)
    {
        return std::isfinite(x) && x != 0.0 ? x : 0.0;
    }

    void appendFixedReal(std::string &out, double x, int width, int decimals)
    {
        x = writable(x);
        if (std::fabs(x) >= 1e36) {
            common::appendTextReal(out, x);
            return;
        }
        char digits[96];
        auto end = std::to_chars(digits, digits + sizeof digits, x, std::chars_format::fixed,
                std::clamp(decimals, 0, 40))
                           .ptr;
        auto length = static_cast<int>(end - digits);
        if (length < width)
            out.append(static_cast<std::size_t>(width - length), ' ');
        out.append(digits, end);
    }

    void appendInteger(std::string &out, std::int64_t value)
    {
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out.append(digits, end);
    }

    bool isBlank(char c)
    {
        return c == ' ' || c == '\t';
    }

    bool isDigit(char c)
    {
        return c >= '0' && c <= '9';
    }

    // The forms the writers produce, read without allocating: an optional '-', digits with at
    // most one '.' or ',', an optional exponent.
    std::optional<double> parsePlain(std::string_view text)
    {
        char buffer[PlainNumberLength];
        if (text.empty() || text.size() > sizeof buffer)
            return std::nullopt;
        std::size_t first = text[0] == '-' ? 1 : 0;
        if (first >= text.size()
                || !(std::isdigit(static_cast<unsigned char>(text[first])) || text[first] == '.'
                        || text[first] == ','))
            return std::nullopt;
        std::copy(text.begin(), text.end(), buffer);
        std::replace(buffer, buffer + text.size(), ',', '.');
        double value = 0.0;
        auto [end, error] = std::from_chars(buffer, buffer + text.size(), value);
        if (error != std::errc() || end != buffer + text.size())
            return std::nullopt;
        return value;
    }

} // namespace

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string FixedReal(double x, int width, int decimals)
{
    std::string text;
    appendFixedReal(text, x, width, decimals);
    return text;
}

std::optional<double> parseDataNumber(std::string_view text)
{
    text = trimBlanks(text);
    std::optional<double> value = parsePlain(text);
    if (!value) {
        try {
            value = common::CleanStrToFloat(text, '.');
        } catch (const common::ConversionError &) {
            return std::nullopt;
        }
    }
    if (!std::isfinite(*value))
        return std::nullopt;
    return *value == 0.0 ? 0.0 : *value;
}

std::optional<double> nextDataNumber(std::string_view &text)
{
    // A plain loop: the blanks between numbers are few, and a search call per blank costs more
    // than the conversion of the number.
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p != end && isBlank(*p))
        ++p;
    if (p == end) {
        text = {};
        return std::nullopt;
    }
    // A token that is an optional '-' and digits or '.' first, converted whole and no longer than
    // the plain reader takes, reads as that reader reads it. Anything else (a ',' separator, a
    // '+' sign, a word, an overflow) goes the plain reader's way.
    const char *const first = *p == '-' ? p + 1 : p;
    if (first != end && (isDigit(*first) || *first == '.')) {
        double value = 0.0;
        auto [stop, error] = std::from_chars(p, end, value);
        if (error == std::errc() && (stop == end || isBlank(*stop))
                && static_cast<std::size_t>(stop - p) <= PlainNumberLength) {
            text = std::string_view(stop, static_cast<std::size_t>(end - stop));
            return value == 0.0 ? 0.0 : value;
        }
    }
    const char *stop = p;
    while (stop != end && !isBlank(*stop))
        ++stop;
    text = std::string_view(stop, static_cast<std::size_t>(end - stop));
    return parseDataNumber(std::string_view(p, static_cast<std::size_t>(stop - p)));
}

DataFileLineWriter::DataFileLineWriter(Sink sink) : m_sink(std::move(sink))
{
    m_buffer.reserve(FlushSize + 4096);
}

void DataFileLineWriter::textLine(std::string_view tag, std::string_view text)
{
    m_buffer.append(tag);
    m_buffer.push_back(' ');
    std::string clean(text);
    std::replace_if(
            clean.begin(), clean.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; },
            ' ');
    m_buffer.append(common::utf8ToCp1251(clean));
    endOfLine();
}

void DataFileLineWriter::integerLine(std::string_view tag, std::int64_t value)
{
    m_buffer.append(tag);
    m_buffer.push_back(' ');
    appendInteger(m_buffer, value);
    endOfLine();
}

void DataFileLineWriter::textRealLine(std::string_view tag, double value)
{
    m_buffer.append(tag);
    m_buffer.push_back(' ');
    common::appendTextReal(m_buffer, writable(value));
    endOfLine();
}

void DataFileLineWriter::fixedRealLine(std::string_view tag, double value, int width, int decimals)
{
    m_buffer.append(tag);
    m_buffer.push_back(' ');
    appendFixedReal(m_buffer, value, width, decimals);
    endOfLine();
}

void DataFileLineWriter::textRealPointLine(std::string_view tag, double a, double b, double c)
{
    m_buffer.append(tag);
    m_buffer.append("  ");
    for (double x : {a, b, c}) {
        common::appendTextReal(m_buffer, writable(x));
        m_buffer.append("     ");
    }
    endOfLine();
}

void DataFileLineWriter::fixedRealPointLine(
        std::string_view tag, double a, double b, double c, int width, int decimals)
{
    m_buffer.append(tag);
    m_buffer.append("  ");
    for (double x : {a, b, c}) {
        appendFixedReal(m_buffer, x, width, decimals);
        m_buffer.append("     ");
    }
    endOfLine();
}

void DataFileLineWriter::endLine(std::string_view tag)
{
    m_buffer.append(tag);
    m_buffer.push_back(' ');
    endOfLine();
}

void DataFileLineWriter::flush()
{
    if (!m_buffer.empty())
        m_sink(m_buffer);
    m_buffer.clear();
}

void DataFileLineWriter::endOfLine()
{
    m_buffer.append("\r\n");
    if (m_buffer.size() >= FlushSize)
        flush();
}

} // namespace ovalis::data
