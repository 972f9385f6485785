/*
 * Pins the text format that keeps one value per CRLF line, and the reader that takes the values
 * back in the order they were added. Most tests feed raw bytes straight to a reader; those on disk
 * write through a PositionalWriter, replace the file and reopen it. The reader runs in two modes,
 * which differ in what a missing line or a blank line means for a number. Errors are compared by
 * their text, so the wording, file name and line numbers in the messages are part of what is held
 * fixed here.
 */
#include "core/common/PositionalFile.h"

#include "core/common/AtomicFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

using namespace ovalis;
using namespace ovalis::common;
namespace fs = std::filesystem;

namespace {

// In this mode reads past the end succeed, giving 0 or an empty text, and blank lines before a
// number are skipped.
PositionalReader lenient(std::string bytes)
{
    return PositionalReader(std::move(bytes), "Forms.txt", EndOfFile::ReadsAsZero);
}

// In this mode a read past the end is an error, and so is a blank line where a number is due.
PositionalReader strict(std::string bytes)
{
    return PositionalReader(std::move(bytes), "Z.txt", EndOfFile::IsError);
}

/// A fresh folder per test, removed afterwards.
class PositionalFileOnDisk : public ::testing::Test
{
protected:
    const ovalis::test::TempFolder dir{"positional"};
};

} // namespace

// The width is constant: a sign column (blank or minus), one digit, a point, 14 decimals, E, the
// exponent's sign and four exponent digits make 1+1+1+14+1+1+4 = 23.
TEST(TextReal, TwentyThreeCharacterScientificForm)
{
    struct Case
    {
        double value;
        const char *text;
    };

    // Negative zero loses its sign, and longer values are rounded to 15 significant digits:
    // 1.23456789012345678E17 ends in 346.
    const Case cases[] = {
            {0.0015, " 1.50000000000000E-0003"},
            {0.0, " 0.00000000000000E+0000"},
            {-0.0, " 0.00000000000000E+0000"},
            {-2.0, "-2.00000000000000E+0000"},
            {15.0, " 1.50000000000000E+0001"},
            {1e300, " 1.00000000000000E+0300"},
            {-4.5e-120, "-4.50000000000000E-0120"},
            {123456789012345678.0, " 1.23456789012346E+0017"},
            {0.1, " 1.00000000000000E-0001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextReal(c.value), c.text);
        EXPECT_EQ(TextReal(c.value).size(), 23u);
    }
}

TEST(PositionalReader, ReadsTokensLineByLineAndRoundsHalvesToEven)
{
    // The fourth line shows that leading blanks and tabs are skipped and that whatever follows the
    // first token is dropped, so the next read starts on the next line.
    PositionalReader r = lenient("15\r\n15.0\r\n1.5E+0001\r\n  \t-2.5 rest of line\r\n"
                                 "3.5\r\n2.0\r\n1.6\r\n+7\r\n.5\r\n 1.50000000000000E-0003\r\n"
                                 " 4.94065645841247E-0324\r\n-2.50000000000000E-0400\r\n");
    EXPECT_EQ(*r.readReal(), 15.0);
    EXPECT_EQ(*r.readReal(), 15.0);
    EXPECT_EQ(*r.readReal(), 15.0);
    // readInteger accepts a real and rounds it, halves going to the even neighbour: -2.5 gives -2
    // here, and 3.5 gives 4 below.
    EXPECT_EQ(*r.readInteger(), -2);
    EXPECT_EQ(r.lastLine(), 4);
    EXPECT_EQ(*r.readInteger(), 4);
    EXPECT_EQ(*r.readInteger(), 2);
    EXPECT_EQ(*r.readInteger(), 2);
    // Unlike readInteger, this call takes only a whole-number token; a leading plus is allowed,
    // but a form such as 3.0 is refused.
    EXPECT_EQ(*r.readIntegerToken(), 7);
    EXPECT_EQ(*r.readReal(), 0.5);
    EXPECT_EQ(*r.readReal(), 0.0015);
    EXPECT_EQ(*r.readReal(), std::numeric_limits<double>::denorm_min());
    // A value too small underflows to zero without an error, whereas one too large is refused. The
    // comparison also holds for -0.0, so the sign of the result is not checked.
    EXPECT_EQ(*r.readReal(), 0.0) << "too small for a double";
    EXPECT_TRUE(r.atEnd());
}

TEST(PositionalReader, TextsAreWholeLinesInUtf8)
{
    // "Папка" in cp1251, then a number and a text line with leading blanks.
    PositionalReader r = lenient("\xcf\xe0\xef\xea\xe0\r\n3\r\n  C:\\Work  \r\n\r\n");
    // The bytes are cp1251 on disk and UTF-8 once read.
    EXPECT_EQ(*r.readText(), "Папка");
    EXPECT_EQ(*r.readInteger(), 3);
    EXPECT_EQ(*r.readText(), "  C:\\Work  ");
    // For a text a blank line is a value of its own, an empty string, and is not skipped as it
    // would be before a number.
    EXPECT_EQ(*r.readText(), "");
    EXPECT_TRUE(r.atEnd());
}

TEST(PositionalReader, LenientEndOfFileAndBlankLines)
{
    // A blank line does not count before a number: the next token is taken.
    PositionalReader r = lenient("1\r\n\r\n2\n3");
    EXPECT_EQ(*r.readInteger(), 1);
    EXPECT_EQ(*r.readInteger(), 2);
    // The skipped blank line still counts, so line numbers match what an editor shows.
    EXPECT_EQ(r.lastLine(), 3);
    // The last line needs no line break to be read.
    EXPECT_EQ(*r.readInteger(), 3);
    EXPECT_EQ(*r.readReal(), 0.0);
    EXPECT_EQ(*r.readIntegerToken(), 0);
    EXPECT_EQ(*r.readText(), "");
}

TEST(PositionalReader, RefusesWithFileAndLine)
{
    enum Op { Real, Integer, IntegerToken };

    // One input: goodReads calls of op must succeed, and the next must fail with an error
    // containing message. As only a part is looked for, most rows leave out the file name.
    struct Case
    {
        const char *bytes;
        EndOfFile eof;
        Op op;
        int goodReads;
        const char *message;
    };

    const EndOfFile S = EndOfFile::IsError;
    const EndOfFile L = EndOfFile::ReadsAsZero;
    const Case cases[] = {
            {"1\r\n2\r\n", S, Real, 2, "Ошибка в файле F: файл короче, чем нужно, нет строки 3"},
            {"", S, Real, 0, "Ошибка в файле F: файл короче, чем нужно, нет строки 1"},
            {"1\r\n2", S, Real, 2, "Ошибка в файле F: файл короче, чем нужно, нет строки 3"},
            {"1\r\n\r\n2\r\n", S, Real, 1, "Ошибка в файле F, строка 2: нет числа"},
            {"1\r\n   ", S, Real, 1, "Ошибка в файле F, строка 2: нет числа"},
            {"1\r\n1,5\r\n", L, Real, 1, "Ошибка в файле F, строка 2: \"1,5\" не является числом"},
            {"1\r\n1,5\r\n", S, Real, 1, "Ошибка в файле F, строка 2: \"1,5\" не является числом"},
            {"\r\n\r\nabc\r\n", L, Real, 0,
                    "Ошибка в файле F, строка 3: \"abc\" не является числом"},
            {"inf", L, Real, 0, "строка 1: \"inf\" не является числом"},
            {"nan", L, Real, 0, "строка 1: \"nan\" не является числом"},
            {"0x10", L, Real, 0, "строка 1: \"0x10\" не является числом"},
            {"1e", L, Real, 0, "строка 1: \"1e\" не является числом"},
            {"-.", L, Real, 0, "строка 1: \"-.\" не является числом"},
            {"1.2.3", L, Real, 0, "строка 1: \"1.2.3\" не является числом"},
            {"--1", L, Real, 0, "строка 1: \"--1\" не является числом"},
            {"\xef\xff", L, Real, 0, "строка 1: \"пя\" не является числом"},
            {"1e999", L, Real, 0, "строка 1: \"1e999\" вне допустимого диапазона чисел"},
            {"-1.0E+0400", L, Real, 0, "строка 1: \"-1.0E+0400\" вне допустимого диапазона чисел"},
            {"3000000000", L, Integer, 0, "строка 1: число вне допустимого диапазона целых"},
            {"3.0", L, IntegerToken, 0, "строка 1: \"3.0\" не является целым числом"},
            {"99999999999", L, IntegerToken, 0,
                    "строка 1: \"99999999999\" вне допустимого диапазона целых"},
            {"1234567890123456789012345678901234567890", L, IntegerToken, 0,
                    "строка 1: \"12345678901234567890123456789012\" слишком длинное для числа"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        PositionalReader r(c.bytes, "F", c.eof);
        // Brings the three result types down to a Status, so that one loop can drive any op.
        auto read = [&]() -> Status {
            switch (c.op) {
            case Real: {
                auto v = r.readReal();
                return v ? Status::success() : Status(Error{v.message()});
            }
            case Integer: {
                auto v = r.readInteger();
                return v ? Status::success() : Status(Error{v.message()});
            }
            case IntegerToken: {
                auto v = r.readIntegerToken();
                return v ? Status::success() : Status(Error{v.message()});
            }
            }
            return Status::success();
        };
        // Moves the reader up to the line that must fail; a failure here ends the test, since
        // later reads would be off by a line.
        for (int i = 0; i < c.goodReads; ++i)
            ASSERT_TRUE(read());
        Status failed = read();
        ASSERT_FALSE(failed);
        EXPECT_NE(failed.message().find(c.message), std::string::npos) << failed.message();
    }
}

TEST(PositionalReader, StrictTextNeedsItsLine)
{
    PositionalReader r = strict("a\r\n");
    EXPECT_EQ(*r.readText(), "a");
    auto missing = r.readText();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.message(), "Ошибка в файле Z.txt: файл короче, чем нужно, нет строки 2");
}

// A lone carriage return does not end a line for the reader, so it ends up inside the text. Both
// modes refuse it, which keeps reader and writer agreed on what a text may hold.
TEST(PositionalReader, ATextTheWriterWouldRefuseIsRefused)
{
    for (EndOfFile eof : {EndOfFile::IsError, EndOfFile::ReadsAsZero}) {
        PositionalReader r("a\r\nb\rc\r\nd\r\n", "Z.txt", eof);
        EXPECT_EQ(*r.readText(), "a");
        auto broken = r.readText();
        ASSERT_FALSE(broken);
        EXPECT_EQ(
                broken.message(), "Ошибка в файле Z.txt, строка 2: текст содержит перевод строки");
        PositionalWriter w;
        w.addText("b\rc");
        // A refused text adds nothing, not even an empty line.
        EXPECT_EQ(w.bytes(), "");
    }
}

TEST_F(PositionalFileOnDisk, WriterRoundTripsThroughTheReader)
{
    fs::path file = dir / "Def.txt";

    PositionalWriter w;
    w.addInteger(-1);
    w.addReal(0.0015);
    w.addText("Опыт 1");
    w.addInteger(1024);
    EXPECT_EQ(w.lineCount(), 4);
    // Integers are written without padding, reals in their 23 characters, and the text goes out in
    // cp1251.
    EXPECT_EQ(w.bytes(), "-1\r\n 1.50000000000000E-0003\r\n\xce\xef\xfb\xf2 1\r\n1024\r\n");
    ASSERT_TRUE(w.writeTo(file));

    auto r = PositionalReader::open(file, EndOfFile::IsError);
    ASSERT_TRUE(r);
    PositionalReader reader = std::move(r).value();
    EXPECT_EQ(*reader.readIntegerToken(), -1);
    EXPECT_EQ(*reader.readReal(), 0.0015);
    EXPECT_EQ(*reader.readText(), "Опыт 1");
    EXPECT_EQ(*reader.readInteger(), 1024);
    EXPECT_TRUE(reader.atEnd());

    // Reading as zero covers only the end of an existing file; one that cannot be opened is an
    // error in either mode.
    auto missing = PositionalReader::open(dir / "none.txt", EndOfFile::ReadsAsZero);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.message().find("none.txt"), std::string::npos);
}

// Adding a bad value returns nothing to check; the writer remembers the failure and writeTo
// reports it, leaving the file on disk untouched.
TEST_F(PositionalFileOnDisk, RefusedValueLeavesThePreviousFile)
{
    fs::path file = dir / "Setup.txt";
    ASSERT_TRUE(writeFileAtomically(file, "old\r\n"));

    const std::function<void(PositionalWriter &)> bad[] = {
            [](PositionalWriter &w) { w.addReal(std::numeric_limits<double>::quiet_NaN()); },
            [](PositionalWriter &w) { w.addReal(-std::numeric_limits<double>::infinity()); },
            [](PositionalWriter &w) { w.addText("две\nстроки"); },
    };
    for (const auto &addBad : bad) {
        PositionalWriter w;
        w.addInteger(1);
        addBad(w);
        w.addInteger(2);
        Status status = w.writeTo(file);
        ASSERT_FALSE(status);
        EXPECT_NE(status.message().find("Не удалось записать файл"), std::string::npos);
        EXPECT_NE(status.message().find("строка 2"), std::string::npos) << status.message();
        EXPECT_EQ(*readWholeFile(file), "old\r\n");
    }
}

TEST_F(PositionalFileOnDisk, RealsAtTheEdgesOfTheRangeReadBack)
{
    struct Case
    {
        double value;
        const char *text;
    };

    // DBL_MAX is about 1.7976931348623157E308. Rounded to 14 decimals it would end in 232, which
    // is beyond the range of a double and could not be read back, so the text must end in 231
    // instead.
    const Case cases[] = {
            {DBL_MAX, " 1.79769313486231E+0308"},
            {-DBL_MAX, "-1.79769313486231E+0308"},
            {1.797693134862315e308, " 1.79769313486231E+0308"},
            {1.79769313486231e308, " 1.79769313486231E+0308"},
            {DBL_MIN, " 2.22507385850720E-0308"},
            {-DBL_MIN, "-2.22507385850720E-0308"},
            {std::numeric_limits<double>::denorm_min(), " 4.94065645841247E-0324"},
    };
    fs::path file = dir / "Def.txt";
    PositionalWriter w;
    for (const Case &c : cases)
        w.addReal(c.value);
    ASSERT_TRUE(w.writeTo(file));
    auto r = PositionalReader::open(file, EndOfFile::IsError);
    ASSERT_TRUE(r);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextReal(c.value), c.text);
        auto value = r.value().readReal();
        ASSERT_TRUE(value) << value.message();
        // The tolerance is relative, because 15 digits do not restore every double. For the
        // smallest denormal it underflows to 0, so that value must come back exactly.
        EXPECT_NEAR(*value, c.value, std::fabs(c.value) * 1e-14);
        // Writing the value just read gives the same text, so repeated saving and loading does not
        // drift.
        EXPECT_EQ(TextReal(*value), c.text);
    }
}

// C0 8A and C0 80 are overlong UTF-8 forms of a line feed and of NUL. Each of their bytes becomes
// a question mark, so neither control character reaches the output and the line count holds.
TEST(PositionalWriter, ALongerFormOfALineBreakBreaksNoLine)
{
    PositionalWriter w;
    // The literal is split because a hex escape takes every hex digit after it, and the b would
    // become part of \x8A.
    w.addText("a\xC0\x8A"
              "b");
    w.addText("\xC0\x80");
    w.addInteger(7);
    EXPECT_EQ(w.bytes(), "a??b\r\n??\r\n7\r\n");
}
