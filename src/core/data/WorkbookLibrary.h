#pragma once

#include <xlsxwriter.h>

namespace ovalis::data {

/// The workbook writer's entry points, taken from its shared library the first time a workbook
/// is written rather than when the program starts: the library and what it needs (a
/// cryptography library among them) weigh on every start-up, while few sessions export a
/// workbook.
struct WorkbookLibrary
{
    decltype(&::workbook_new_opt) workbook_new_opt = nullptr;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
    decltype(&::worksheet_set_column) worksheet_set_column = nullptr;
    decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
    decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
    decltype(&::workbook_close) workbook_close = nullptr;
    decltype(&::lxw_strerror) lxw_strerror = nullptr;
    decltype(&::lxw_version_id) lxw_version_id = nullptr;
    decltype(&::lxw_worksheet_write_single_row) lxw_worksheet_write_single_row = nullptr;

    /// The library, loaded once for the whole program (from any thread); null when it cannot be
    /// loaded or lacks an entry point.
    static const WorkbookLibrary *get();

    /// The library's file name, for the message that it is missing.
    static const char *fileName();
};

} // namespace ovalis::data
