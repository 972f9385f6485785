/*
 * Binds the workbook writer's functions at run time: load opens the shared library and looks up
 * each entry point by name, and get keeps the outcome for the rest of the program. Callers receive
 * either a complete table or null, so no single pointer needs a check of its own.
 */
#include "core/data/WorkbookLibrary.h"

#include <dlfcn.h>

namespace ovalis::data {

namespace {

    template <typename Function> bool resolve(void *library, const char *name, Function &entry)
    {
        // dlsym hands back an object pointer; POSIX guarantees it converts to a function pointer.
        entry = reinterpret_cast<Function>(::dlsym(library, name));
        return entry != nullptr;
    }

    const WorkbookLibrary *load()
    {
        // Never closed: its functions stay callable for the rest of the program.
        void *library = ::dlopen(OVALIS_XLSXWRITER_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        static WorkbookLibrary entries;
        // The chain stops at the first name not found and leaves the later entries null; returning
        // null then keeps the half-filled table out of reach.
        const bool complete = resolve(library, "workbook_new_opt", entries.workbook_new_opt)
                && resolve(library, "workbook_add_worksheet", entries.workbook_add_worksheet)
                && resolve(library, "worksheet_set_column", entries.worksheet_set_column)
                && resolve(library, "worksheet_write_number", entries.worksheet_write_number)
                && resolve(library, "worksheet_write_string", entries.worksheet_write_string)
                && resolve(library, "workbook_close", entries.workbook_close)
                && resolve(library, "lxw_strerror", entries.lxw_strerror)
                && resolve(library, "lxw_version_id", entries.lxw_version_id)
                && resolve(library, "lxw_worksheet_write_single_row",
                        entries.lxw_worksheet_write_single_row);
        return complete ? &entries : nullptr;
    }

} // namespace

const WorkbookLibrary *WorkbookLibrary::get()
{
    // Initialised once even when threads race here. A failed load is kept as null too, so it is
    // not tried again.
    static const WorkbookLibrary *const library = load();
    return library;
}

const char *WorkbookLibrary::fileName()
{
    return OVALIS_XLSXWRITER_SONAME;
}

} // namespace ovalis::data
