/*
 * Reads and writes text files that hold one value per line. The reader keeps the whole file in
 * memory with a position and two line counters, so values have to be asked for in the order of
 * their lines. Numbers pass through three stages: nextToken cuts out the token and steps past its
 * line, a shape check accepts or refuses it, and the library conversion then has only the range
 * left to judge. The writer turns each value into a line at once, remembers the first one it
 * cannot store, and gives out bytes only if there was none.
 */
#include "core/common/PositionalFile.h"

#include "core/common/AtomicFile.h"
#include "core/common/Cp1251.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

namespace ovalis::common {

namespace {

    // tooSmallForDouble rests on this bound: 64 digits stay far below 1E308, so a limit of several
    // hundred would break its reasoning.
    constexpr std::size_t MaxRealToken = 64;
    constexpr std::size_t MaxIntegerToken = 32;

    bool endsToken(char c)
    {
        // Where char is signed, cp1251 letters from 0x80 up would be negative and so end a token;
        // the unsigned value keeps them in it, and the message can quote them.
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    }

    bool isDigit(char c)
    {
        return c >= '0' && c <= '9';
    }

    // Returns `i` itself when no digit stands there, which is how the callers notice missing
    // digits.
    std::size_t skipDigits(std::string_view text, std::size_t i)
    {
        while (i < text.size() && isDigit(text[i]))
            ++i;
        return i;
    }

    // Steps over one sign at most, so "+-5" is left with a sign where digits must follow and is
    // refused.
    std::size_t skipSign(std::string_view text, std::size_t i)
    {
        return i < text.size() && (text[i] == '+' || text[i] == '-') ? i + 1 : i;
    }

    // Sign, digits with at most one '.', at least one digit, then an optional exponent; the
    // library conversion alone would also take "inf", "nan" and hexadecimal forms.
    bool isRealToken(std::string_view text)
    {
        // For "-1.5E+03" the integer part ends at 2, the fraction at 4 with 2 digits counted, the
        // exponent digits start at 6 and end at 8, the size of the text.
        std::size_t i = skipSign(text, 0);
        std::size_t intEnd = skipDigits(text, i);
        std::size_t digits = intEnd - i;
        i = intEnd;
        if (i < text.size() && text[i] == '.') {
            std::size_t fracEnd = skipDigits(text, i + 1);
            digits += fracEnd - i - 1;
            i = fracEnd;
        }
        // "5." and ".5" pass with one digit each; "." and "-.E5" have none.
        if (digits == 0)
            return false;
        if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
            std::size_t expStart = skipSign(text, i + 1);
            i = skipDigits(text, expStart);
            if (i == expStart)
                return false;
        }
        // Whatever is left over refuses the token, as the comma in "1,5" or the second point in
        // "1.2.3".
        return i == text.size();
    }

    bool isIntegerToken(std::string_view text)
    {
        std::size_t start = skipSign(text, 0);
        // The first test refuses an empty token and a lone sign, for which skipDigits would return
        // the size as well.
        return start < text.size() && skipDigits(text, start) == text.size();
    }

    // A real token holds at most 64 characters, so its digits alone cannot leave the double's
    // range: one that does with a negative exponent is too small to hold, never too large.
    bool tooSmallForDouble(std::string_view realToken)
    {
        // Means something only after a conversion has failed for range: "1E-400" and "1E400" are
        // told apart here, but "1E-5" would give true too.
        std::size_t e = realToken.find_first_of("Ee");
        return e != std::string_view::npos && e + 1 < realToken.size() && realToken[e + 1] == '-';
    }

    std::string_view withoutPlus(std::string_view text)
    {
        // std::from_chars takes a leading minus but no leading plus.
        return !text.empty() && text.front() == '+' ? text.substr(1) : text;
    }

    std::optional<std::int32_t> roundToInt32(double value)
    {
        // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
        double rounded = std::nearbyint(value);
        // Checked before the cast, which is undefined for a value outside the range. The negated
        // form also refuses a NaN, for which both comparisons are false.
        if (!(rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::min())
                    && rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::max())))
            return std::nullopt;
        return static_cast<std::int32_t>(rounded);
    }

} // namespace

void appendTextReal(std::string &out, double x)
{
    if (x == 0.0)
        x = 0.0; // a negative zero is written as zero
    char buffer[64];
    // The layout steps below need an exponent to take apart, and an infinity or a NaN has none.
    if (!std::isfinite(x)) {
        int n = std::snprintf(buffer, sizeof buffer, "%.14E", x);
        out.append(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
        return;
    }
    // Rounded exactly as printf rounds, several times faster: data files hold millions of reals.
    const char *end =
            std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, 14).ptr;
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    // The reals nearest the largest double round up past it, to a form no reader takes: they
    // are written rounded toward zero instead, so that every value written reads back.
    constexpr std::string_view Overflowing = "1.79769313486232e+308";
    // The pattern has 21 characters and its last mantissa digit is at index 15, so 2 becomes 1;
    // counting from the end of the text makes this right behind a minus sign too. `text` views the
    // buffer and sees the change.
    if (text.ends_with(Overflowing))
        buffer[text.size() - Overflowing.size() + 15] = '1';
    std::size_t e = text.find('e');
    bool negative = text.front() == '-';
    out += negative ? '-' : ' ';
    out += text.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
    out += 'E';
    out += text[e + 1];
    std::string_view exponent = text.substr(e + 2);
    // The conversion gives an exponent of two or three digits: "03" gets two zeros to make "0003",
    // and "308" gets one.
    out.append(exponent.size() < 4 ? 4 - exponent.size() : 0, '0');
    out += exponent;
}

std::string TextReal(double x)
{
    std::string out;
    appendTextReal(out, x);
    return out;
}

PositionalReader::PositionalReader(std::string bytes, std::string fileName, EndOfFile endOfFile)
    : m_bytes(std::move(bytes)),
      m_fileName(std::move(fileName)),
      m_endOfFile(endOfFile)
{ }

Result<PositionalReader> PositionalReader::open(
        const std::filesystem::path &path, EndOfFile endOfFile)
{
    Result<std::string> bytes = readWholeFile(path);
    if (!bytes)
        return Error{bytes.message()};
    return PositionalReader(std::move(bytes).value(), path.string(), endOfFile);
}

Error PositionalReader::errorAt(int line, std::string_view what) const
{
    return Error{"Ошибка в файле " + m_fileName + ", строка " + std::to_string(line) + ": "
            + std::string(what)};
}

Error PositionalReader::errorAtLastLine(std::string_view what) const
{
    return errorAt(m_lastLine, what);
}

// The token is still in the file's cp1251 while messages are UTF-8. The line is the one nextToken
// has just recorded.
Error PositionalReader::badToken(std::string_view token, std::string_view what) const
{
    return errorAt(m_lastLine, "\"" + cp1251ToUtf8(token) + "\" " + std::string(what));
}

void PositionalReader::skipRestOfLine()
{
    // A last line without a line feed ends at the end of the bytes and is counted like the others.
    std::size_t end = m_bytes.find('\n', m_pos);
    m_pos = end == std::string::npos ? m_bytes.size() : end + 1;
    ++m_nextLine;
}

Result<std::string_view> PositionalReader::nextToken(std::size_t maxLength)
{
    const bool strict = m_endOfFile == EndOfFile::IsError;
    // Works on a copy, so a refusal for a missing number leaves the position and the next line
    // number as they were.
    std::size_t pos = m_pos;
    while (pos < m_bytes.size() && endsToken(m_bytes[pos])) {
        if (m_bytes[pos] == '\n') {
            if (strict) {
                m_lastLine = m_nextLine;
                return errorAt(m_nextLine, "нет числа");
            }
            ++m_nextLine;
        }
        ++pos;
    }
    // Set after the blank lines are skipped, so messages name the line of the token and not the
    // line where the search began.
    m_lastLine = m_nextLine;
    if (pos >= m_bytes.size()) {
        // Nothing at all left means that the line is missing; if blanks were passed on the way,
        // the line exists but holds no number, and the other message is given.
        if (strict && pos == m_pos)
            return Error{"Ошибка в файле " + m_fileName + ": файл короче, чем нужно, нет строки "
                    + std::to_string(m_nextLine)};
        if (strict)
            return errorAt(m_nextLine, "нет числа");
        m_pos = pos;
        ++m_nextLine;
        return std::string_view{};
    }
    std::size_t start = pos;
    while (pos < m_bytes.size() && !endsToken(m_bytes[pos]))
        ++pos;
    // A view into m_bytes, good only while the reader lives and stays in place.
    std::string_view token(m_bytes.data() + start, pos - start);
    m_pos = pos;
    skipRestOfLine();
    // Checked once the line is consumed; only the first maxLength bytes are quoted, so a damaged
    // file cannot flood the message.
    if (token.size() > maxLength)
        return badToken(token.substr(0, maxLength), "слишком длинное для числа");
    return token;
}

template <typename T>
Result<T> PositionalReader::readNumber(std::size_t maxLength, bool (*matches)(std::string_view),
        std::string_view notNumber, std::string_view outOfRange)
{
    Result<std::string_view> token = nextToken(maxLength);
    if (!token)
        return Error{token.message()};
    if (token->empty())
        return T{};
    // Comes before the conversion, which would stop quietly at the first foreign character and
    // would also accept forms the files do not allow.
    if (!matches(*token))
        return badToken(*token, notNumber);
    std::string_view digits = withoutPlus(*token);
    T value{};
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A real too close to zero for a double, as "1E-400", reads as 0 instead of being refused.
    if constexpr (std::is_floating_point_v<T>) {
        if (ec == std::errc::result_out_of_range && tooSmallForDouble(digits))
            return T{};
    }
    if (ec != std::errc() || end != digits.data() + digits.size())
        return badToken(*token, outOfRange);
    return value;
}

Result<double> PositionalReader::readReal()
{
    return readNumber<double>(
            MaxRealToken, isRealToken, "не является числом", "вне допустимого диапазона чисел");
}

Result<std::int32_t> PositionalReader::readInteger()
{
    // Going through a real lets "15.0" and "1.5E+01" both read as 15, which readIntegerToken
    // refuses.
    Result<double> value = readReal();
    if (!value)
        return Error{value.message()};
    std::optional<std::int32_t> rounded = roundToInt32(*value);
    if (!rounded)
        return errorAtLastLine("число вне допустимого диапазона целых");
    return *rounded;
}

Result<std::int32_t> PositionalReader::readIntegerToken()
{
    return readNumber<std::int32_t>(MaxIntegerToken, isIntegerToken, "не является целым числом",
            "вне допустимого диапазона целых");
}

Result<std::string> PositionalReader::readText()
{
    // Blank lines are not skipped here as they are for numbers: an empty line is an empty text,
    // even with EndOfFile::IsError.
    m_lastLine = m_nextLine;
    if (atEnd()) {
        if (m_endOfFile == EndOfFile::IsError)
            return Error{"Ошибка в файле " + m_fileName + ": файл короче, чем нужно, нет строки "
                    + std::to_string(m_nextLine)};
        ++m_nextLine;
        return std::string();
    }
    std::size_t end = m_bytes.find('\n', m_pos);
    std::string_view line(
            m_bytes.data() + m_pos, (end == std::string::npos ? m_bytes.size() : end) - m_pos);
    // Takes off one carriage return, that of the line end; a second one stays in the line and is
    // refused below.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    skipRestOfLine();
    // The writer refuses a text with a line break in it, so a text read with one could never be
    // stored again.
    if (line.find('\r') != std::string_view::npos)
        return errorAtLastLine("текст содержит перевод строки");
    return cp1251ToUtf8(line);
}

void PositionalWriter::refuse(std::string what)
{
    // Only the first refusal is kept. The count of lines is the number of the refused line because
    // each add method appends its line before it calls this.
    if (!m_refusal)
        m_refusal = "строка " + std::to_string(m_lines.size()) + ": " + std::move(what);
}

void PositionalWriter::addInteger(std::int64_t value)
{
    m_lines.push_back(std::to_string(value));
}

void PositionalWriter::addReal(double value)
{
    m_lines.push_back(TextReal(value));
    if (!std::isfinite(value))
        refuse("значение не является конечным числом");
}

void PositionalWriter::addText(std::string_view utf8)
{
    // The bytes that are stored are checked, whatever UTF-8 text they came from.
    m_lines.push_back(utf8ToCp1251(utf8));
    if (m_lines.back().find_first_of("\r\n") != std::string::npos)
        refuse("текст содержит перевод строки");
}

std::string PositionalWriter::bytes() const
{
    std::string out;
    if (m_refusal)
        return out;
    for (const std::string &line : m_lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

Status PositionalWriter::writeTo(const std::filesystem::path &path) const
{
    // Has to come before bytes(), whose empty result after a refusal would otherwise replace the
    // previous file.
    if (m_refusal)
        return Error{"Не удалось записать файл " + path.string() + ": " + *m_refusal};
    return writeFileAtomically(path, bytes());
}

} // namespace ovalis::common
