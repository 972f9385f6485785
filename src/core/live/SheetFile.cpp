#include "live/SheetFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

namespace ovalis::live {

Status writeSheet(const std::filesystem::path &file, const std::vector<SheetRow> &rows)
{
    std::filesystem::path temporary = file;
    temporary += ".tmp-" + std::to_string(::getpid());
    const std::string name = temporary.string();
    Error failure{"Не удалось записать файл " + file.string()};
    lxw_workbook *workbook = workbook_new(name.c_str());
    if (!workbook)
        return failure;
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_error error =
            sheet ? worksheet_set_column(sheet, 0, 2, 22, nullptr) : LXW_ERROR_MEMORY_MALLOC_FAILED;
    for (std::size_t row = 0; row < rows.size() && error == LXW_NO_ERROR; ++row)
        for (std::size_t column = 0; column < rows[row].size() && error == LXW_NO_ERROR; ++column)
            if (!rows[row][column].empty())
                error = worksheet_write_string(sheet, static_cast<lxw_row_t>(row),
                        static_cast<lxw_col_t>(column), rows[row][column].c_str(), nullptr);
    const lxw_error closed = workbook_close(workbook);
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error == LXW_NO_ERROR) {
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        std::error_code renamed;
        if (synced)
            std::filesystem::rename(temporary, file, renamed);
        if (synced && !renamed)
            return Status::success();
    }
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    if (error != LXW_NO_ERROR)
        failure.message += std::string(": ") + lxw_strerror(error);
    return failure;
}

} // namespace ovalis::live
