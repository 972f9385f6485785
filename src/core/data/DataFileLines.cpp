#include "core/data/DataFileLines.h"

#include "core/common/Cp1251.h"
#include "core/common/FixedNotation.h"
#include "core/common/NumericHelpers.h"
#include "core/common/PositionalFile.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace ovalis::data {

namespace {

    constexpr std::size_t FlushSize = std::size_t{1} << 20;
    /// The longest number the plain conversion reads; longer texts take the tolerant one.
    constexpr std::size_t PlainNumberLength = 64;
    /// Point lines up to this tag length and width are made in one buffer on the stack.
    constexpr std::size_t MaxQuickTag = 8;
    constexpr int MaxQuickWidth = 64;
    constexpr std::size_t QuickLineSize =
            MaxQuickTag + 2 + 3 * (common::FixedCharsSize + MaxQuickWidth + 5) + 2;
    /// Point lines made in one piece: about half a megabyte of text.
    constexpr std::size_t PiecePoints = 8192;
    /// Room for a point line of the usual widths and magnitudes.
    constexpr std::size_t UsualPointLine = 80;
    /// Series from this length on are formatted on helper threads.
    constexpr std::size_t ParallelPoints = 8 * PiecePoints;

    // A number that cannot be written as digits is written as 0 (the writer counts it, so the
    // user is told); -0 is written as 0.
    double digitsOf(double x)
    {
        return std::isfinite(x) && x != 0.0 ? x : 0.0;
    }

    void appendFixedReal(std::string &out, double x, int width, int decimals)
    {
        x = digitsOf(x);
        if (std::fabs(x) >= 1e36) {
            common::appendTextReal(out, x);
            return;
        }
        char digits[common::FixedCharsSize];
        char *end = common::toFixedChars(digits, x, std::clamp(decimals, 0, 40));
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

    /// Whether the eight bytes are all decimal digits.
    [[gnu::always_inline]] inline bool eightDigits(std::uint64_t bytes)
    {
        return ((bytes & 0xF0F0F0F0F0F0F0F0)
                       | (((bytes + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4))
                == 0x3333333333333333;
    }

    /// The value of eight decimal digits, the first in the lowest byte.
    [[gnu::always_inline]] inline std::uint64_t eightDigitsValue(std::uint64_t bytes)
    {
        bytes -= 0x3030303030303030;
        bytes = bytes * 10 + (bytes >> 8);
        return ((bytes & 0x000000FF000000FF) * (100 + (1000000ULL << 32))
                       + ((bytes >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))
                >> 32;
    }

    /// Whether the four bytes are all decimal digits.
    [[gnu::always_inline]] inline bool fourDigits(std::uint32_t bytes)
    {
        return ((bytes & 0xF0F0F0F0) | (((bytes + 0x06060606) & 0xF0F0F0F0) >> 4)) == 0x33333333;
    }

    /// The value of four decimal digits, the first in the lowest byte.
    [[gnu::always_inline]] inline std::uint32_t fourDigitsValue(std::uint32_t bytes)
    {
        bytes -= 0x30303030;
        bytes = bytes * 10 + (bytes >> 8);
        return (bytes & 0xFF) * 100 + ((bytes >> 16) & 0xFF);
    }

    /// Adds the digits from `q` on to `value`, eight and then four at a time while they last, and
    /// counts them; stops at the first byte that is not a digit or at `end`.
    [[gnu::always_inline]] inline const char *addDigits(
            const char *q, const char *end, std::uint64_t &value, int &count)
    {
        if constexpr (std::endian::native == std::endian::little) {
            while (end - q >= 8 && count <= 11) {
                std::uint64_t bytes;
                std::memcpy(&bytes, q, 8);
                if (!eightDigits(bytes))
                    break;
                value = value * 100000000 + eightDigitsValue(bytes);
                count += 8;
                q += 8;
            }
            // The twelve decimals the writers give a number end in four.
            if (end - q >= 4 && count <= 15) {
                std::uint32_t bytes;
                std::memcpy(&bytes, q, 4);
                if (fourDigits(bytes)) {
                    value = value * 10000 + fourDigitsValue(bytes);
                    count += 4;
                    q += 4;
                }
            }
        }
        for (; q != end && isDigit(*q) && count <= 19; ++q, ++count)
            value = value * 10 + static_cast<std::uint64_t>(*q - '0');
        return q;
    }

    /// Reads into `value` the number at `p` when it is an optional '-' and at most 19 digits with
    /// at most one '.', ending at a blank or `end`, and its digits (as an integer) are exact in a
    /// double: the one division by the power of ten under them then rounds once, correctly, so
    /// the value is the one a full conversion gives, bit for bit, at a small part of its cost.
    /// Where the number ends, or null when the full conversion must decide.
    [[gnu::always_inline]] inline const char *exactFixed(
            const char *p, const char *end, double &value)
    {
        static constexpr double Powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
        constexpr std::uint64_t ExactLimit = std::uint64_t{1} << 53;
        const bool negative = p != end && *p == '-';
        const char *q = negative ? p + 1 : p;
        std::uint64_t digits = 0;
        int count = 0;
        q = addDigits(q, end, digits, count);
        const int whole = count;
        if (q != end && *q == '.')
            q = addDigits(q + 1, end, digits, count);
        // More than 19 digits could overflow: the full conversion reads them.
        if (count == 0 || count > 19 || (q != end && !isBlank(*q)) || digits > ExactLimit)
            return nullptr;
        if (digits == 0) {
            value = 0.0; // -0 reads as 0
        } else {
            const double magnitude = static_cast<double>(digits) / Powers[count - whole];
            value = negative ? -magnitude : magnitude;
        }
        return q;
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

    /// Appends a point line: the tag, two blanks and three numbers, each followed by five
    /// blanks.
    void appendFixedRealPointLine(std::string &out, std::string_view tag, double a, double b,
            double c, int width, int decimals)
    {
        decimals = std::clamp(decimals, 0, 40);
        if (tag.size() > MaxQuickTag || width > MaxQuickWidth) {
            out.append(tag);
            out.append("  ");
            for (double x : {a, b, c}) {
                appendFixedReal(out, x, width, decimals);
                out.append("     ");
            }
            out.append("\r\n");
            return;
        }
        // The line is made in place and appended once: the channel files hold hundreds of
        // thousands of these lines.
        char line[QuickLineSize];
        char *p = line;
        std::memcpy(p, tag.data(), tag.size());
        p += tag.size();
        *p++ = ' ';
        *p++ = ' ';
        for (double x : {a, b, c}) {
            x = digitsOf(x);
            std::size_t length = 0;
            if (std::fabs(x) >= 1e36) {
                std::string text;
                common::appendTextReal(text, x);
                length = text.size();
                std::memcpy(p, text.data(), length);
            } else {
                length = static_cast<std::size_t>(common::toFixedChars(p, x, decimals) - p);
            }
            if (length < static_cast<std::size_t>(width)) {
                const std::size_t pad = static_cast<std::size_t>(width) - length;
                std::memmove(p + pad, p, length);
                std::memset(p, ' ', pad);
                length += pad;
            }
            p += length;
            std::memcpy(p, "     ", 5);
            p += 5;
        }
        *p++ = '\r';
        *p++ = '\n';
        out.append(line, p);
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
    double exact = 0.0;
    if (const char *stop = exactFixed(p, end, exact)) {
        text = std::string_view(stop, static_cast<std::size_t>(end - stop));
        return exact;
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

std::optional<std::array<double, 3>> threeDataNumbers(std::string_view text)
{
    // The usual point line read in one go; any other goes number by number.
    std::array<double, 3> values{};
    const char *p = text.data();
    const char *const end = p + text.size();
    bool whole = true;
    for (double &value : values) {
        while (p != end && isBlank(*p))
            ++p;
        p = p == end ? nullptr : exactFixed(p, end, value);
        if (!p) {
            whole = false;
            break;
        }
    }
    if (whole)
        return values;
    for (double &value : values) {
        auto number = nextDataNumber(text);
        if (!number)
            return std::nullopt;
        value = *number;
    }
    return values;
}

std::string zeroedValuesMessage(std::string_view file, std::size_t count)
{
    return "В файл " + std::string(file)
            + " значения, не являющиеся числами, записаны как 0: " + std::to_string(count);
}

DataFileLineWriter::DataFileLineWriter(Sink sink) : m_sink(std::move(sink))
{
    m_buffer.reserve(FlushSize + 4096);
}

double DataFileLineWriter::writable(double x)
{
    if (!std::isfinite(x))
        ++m_zeroed;
    return digitsOf(x);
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
    appendFixedReal(m_buffer, writable(value), width, decimals);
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
    appendFixedRealPointLine(m_buffer, tag, writable(a), writable(b), writable(c), width, decimals);
    if (m_buffer.size() >= FlushSize)
        flush();
}

void DataFileLineWriter::fixedRealPointLines(std::string_view tag, std::span<const float> a,
        std::span<const float> b, std::span<const float> c, int width, int decimals)
{
    const std::size_t count = std::min({a.size(), b.size(), c.size()});
    for (const std::span<const float> series : {a, b, c})
        m_zeroed += static_cast<std::size_t>(
                std::count_if(series.begin(), series.begin() + static_cast<std::ptrdiff_t>(count),
                        [](float x) { return !std::isfinite(x); }));
    auto lines = [&](std::string &out, std::size_t first, std::size_t last) {
        for (std::size_t k = first; k < last; ++k)
            appendFixedRealPointLine(out, tag, static_cast<double>(a[k]), static_cast<double>(b[k]),
                    static_cast<double>(c[k]), width, decimals);
    };
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned helpers = cores > 1 ? std::min(3U, cores - 1) : 0;
    if (count < ParallelPoints || helpers == 0) {
        for (std::size_t first = 0; first < count; first += PiecePoints) {
            lines(m_buffer, first, std::min(count, first + PiecePoints));
            if (m_buffer.size() >= FlushSize)
                flush();
        }
        return;
    }
    flush(); // the lines before these go first
    // Helpers format the pieces ahead while this thread hands the finished ones on in order,
    // so the text is made while the disk takes what came before; a few pieces ahead at most.
    const std::size_t pieces = (count + PiecePoints - 1) / PiecePoints;
    const std::size_t ahead = 2 * helpers;
    std::vector<std::string> made(pieces);
    std::vector<char> ready(pieces, 0);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;
    std::size_t handed = 0;
    bool failed = false;
    auto help = [&] {
        for (;;) {
            std::size_t k = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(
                        lock, [&] { return failed || next >= pieces || next < handed + ahead; });
                if (failed || next >= pieces)
                    return;
                k = next++;
            }
            std::string text;
            try {
                text.reserve(PiecePoints * UsualPointLine);
                lines(text, k * PiecePoints, std::min(count, (k + 1) * PiecePoints));
            } catch (const std::exception &) {
                const std::lock_guard lock(mutex);
                failed = true;
                changed.notify_all();
                return;
            }
            {
                const std::lock_guard lock(mutex);
                made[k] = std::move(text);
                ready[k] = 1;
            }
            changed.notify_all();
        }
    };
    {
        std::vector<std::jthread> workers;

        // Whatever ends this loop early stops the helpers before they are joined.
        struct Stop
        {
            std::mutex &Mutex;
            std::condition_variable &Changed;
            bool &Failed;
            bool Done = false;

            ~Stop()
            {
                if (Done)
                    return;
                const std::lock_guard lock(Mutex);
                Failed = true;
                Changed.notify_all();
            }
        } stop{mutex, changed, failed};

        for (unsigned h = 0; h < helpers; ++h)
            workers.emplace_back(help);
        for (std::size_t k = 0; k < pieces; ++k) {
            std::string text;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return failed || ready[k] != 0; });
                if (failed)
                    break;
                text = std::move(made[k]);
            }
            m_sink(text);
            {
                const std::lock_guard lock(mutex);
                handed = k + 1;
            }
            changed.notify_all();
        }
        const std::lock_guard lock(mutex);
        stop.Done = !failed;
    }
    if (failed)
        throw std::bad_alloc();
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
