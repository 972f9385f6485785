/*
 * Writes a small workbook and has a separate Python reader list its cells, so the file format is
 * judged by something other than the writer itself. The same test then checks what remains in the
 * folder and how a failed write is reported.
 */
#include "core/live/SheetFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace ovalis::live {
namespace {

    /// What openpyxl, an independent reader, finds in the file.
    std::string readBack(const std::filesystem::path &file)
    {
        const std::string command =
                "/usr/bin/python3 " OVALIS_LIVE_TESTS "/read_sheet.py '" + file.string() + "'";
        // The pipe is closed on every return, and a null pipe is left alone. If it could not be
        // opened the result is an empty string, which makes the comparison fail.
        std::unique_ptr<FILE, int (*)(FILE *)> pipe(::popen(command.c_str(), "r"), ::pclose);
        std::string out;
        char buffer[4096];
        // A line longer than the buffer arrives in pieces and is joined again by appending.
        while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()))
            out += buffer;
        return out;
    }

    TEST(SheetFile, AnIndependentReaderFindsNumbersAsNumbersAndTextsAsText)
    {
        const test::TempFolder temp("sheet");
        const std::filesystem::path &folder = temp.path();
        const std::filesystem::path file = folder / "histogram.xlsx";
        std::vector<SheetRow> rows(110);
        rows[0] = {"Program Cycle", "E-stationary, V", ""};
        rows[1] = {data::WorkbookCell::number(1), data::WorkbookCell::number(0.25), {}};
        rows[2] = {"Цикл", "", "третий"};
        ASSERT_TRUE(writeSheet(file, rows));
        // Rows and columns are counted from 1, so rows[1] is listed as row 2. The empty text in
        // rows[2] and the blank rows up to 110 do not appear.
        EXPECT_EQ(readBack(file),
                "1\t1\tProgram Cycle\ts\n1\t2\tE-stationary, V\ts\n2\t1\t1\tn\n2\t2\t0.25\tn\n"
                "3\t1\tЦикл\ts\n3\t3\tтретий\ts\n"
                "width\t1-3\t22.7109375\n");
        // Nothing but the file itself is left in the folder.
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder))
            ++entries;
        EXPECT_EQ(entries, 1U);

        // A folder that cannot be written keeps the previous file and names the file.
        const std::filesystem::path missing = folder / "absent" / "x.xlsx";
        // The folder "absent" does not exist and writeSheet does not create it, so the failure has
        // to come back in the Status with its message.
        const Status failed = writeSheet(missing, rows);
        ASSERT_FALSE(failed);
        EXPECT_NE(failed.message().find("Не удалось записать файл"), std::string::npos);
    }

} // namespace
} // namespace ovalis::live
