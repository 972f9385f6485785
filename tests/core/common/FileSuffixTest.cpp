#include "core/common/FileSuffix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ovalis::common;

TEST(FileSuffix, TypedNameKeepsEveryCharacterAndGetsTheTypeSuffixOnce)
{
    struct Case
    {
        const char *typed;
        std::vector<std::string> suffixes;
        const char *added;
        const char *saved;
        const char *stem;
    };

    const std::vector<std::string> data = {".vdf"};
    const std::vector<std::string> workbook = {".xls", ".xlsx"};
    const Case cases[] = {
            {"/d/keep", data, ".vdf", "/d/keep.vdf", "/d/keep"},
            // A dot inside a name starts no suffix.
            {"/d/run 1.5 V", data, ".vdf", "/d/run 1.5 V.vdf", "/d/run 1.5 V"},
            {"/d/stat_0.5V", {".pdf"}, ".pdf", "/d/stat_0.5V.pdf", "/d/stat_0.5V"},
            {"/d/v1.2/run", data, ".vdf", "/d/v1.2/run.vdf", "/d/v1.2/run"},
            // The type's own suffix, in any case, is kept as typed.
            {"/d/keep.vdf", data, ".vdf", "/d/keep.vdf", "/d/keep"},
            {"/d/Keep.VDF", data, ".vdf", "/d/Keep.VDF", "/d/Keep"},
            {"/d/run 1.5 V.vdf", data, ".vdf", "/d/run 1.5 V.vdf", "/d/run 1.5 V"},
            // Another type's suffix is part of the name.
            {"/d/picture.svg", {".pdf"}, ".pdf", "/d/picture.svg.pdf", "/d/picture.svg"},
            {"/d/keep.vdf.txt", data, ".vdf", "/d/keep.vdf.txt.vdf", "/d/keep.vdf.txt"},
            // Any of a type's suffixes counts; the one added is the caller's.
            {"/d/book.xls", workbook, ".xlsx", "/d/book.xls", "/d/book"},
            {"/d/book.XLSX", workbook, ".xls", "/d/book.XLSX", "/d/book"},
            {"/d/book", workbook, ".xlsx", "/d/book.xlsx", "/d/book"},
            // A hidden file's name is no suffix; nor is a folder's.
            {"/d/.vdf", data, ".vdf", "/d/.vdf.vdf", "/d/.vdf"},
            {"/d/x.vdf/keep", data, ".vdf", "/d/x.vdf/keep.vdf", "/d/x.vdf/keep"},
            {"кириллица.Vdf", data, ".vdf", "кириллица.Vdf", "кириллица"},
            // A type without a suffix ("*") takes the name as typed.
            {"/d/any.thing", {}, "", "/d/any.thing", "/d/any.thing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(savedFileName(c.typed, c.suffixes, c.added), c.saved);
        EXPECT_EQ(withoutFileSuffix(c.typed, c.suffixes), c.stem);
        // A saved name is final: naming it again changes nothing.
        EXPECT_EQ(savedFileName(c.saved, c.suffixes, c.added), c.saved);
    }
    EXPECT_EQ(savedFileName("/d/run 1.5 V", ".txt"), "/d/run 1.5 V.txt");
    EXPECT_EQ(savedFileName("/d/run.TXT", ".txt"), "/d/run.TXT");
}
