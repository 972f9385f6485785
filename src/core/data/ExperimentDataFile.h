#pragma once

#include "core/common/Result.h"
#include "core/data/OpenDataStore.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ovalis::data {

/// Called while a data file is read, with the count of recognised lines at each multiple of
/// 1000 (0 first), so that a window can show "Загружено строк: " with it.
using ReadProgress = std::function<void(std::int32_t loadedLineCount)>;

/// What a successful reading added to the store.
struct DataFileReadSummary
{
    std::int32_t LoadedLineCount = 0;
    int BlocksAdded = 0;
};

/// Reads an experiment data file ("*.vdf") into new blocks of the store and new nodes of its
/// tree, then moves the selection to the first step with DC points and asks the processing
/// window to redraw. Blocks are named after the file name without extension until the file
/// names them. Every line is checked; at the first bad one the reading stops with a message
/// naming the file and the line, and the store, its tree and the selection stay as they were.
Result<DataFileReadSummary> ReadDataFile(
        OpenDataStore &store, const std::filesystem::path &file, const ReadProgress &progress = {});

/// Splits the numbers of a point line (the line less its tag) into three values; blanks and tabs
/// around them are skipped. Nothing when the text does not hold three numbers.
std::optional<std::array<double, 3>> ParseDataLine(std::string_view text);

/// Writes every open block into one data file, each step with DC points with its attributes,
/// its points in full precision and, when it has any, its impedance points. The file is
/// replaced only once written whole. A value that is no finite number goes in as 0, as files
/// hold digits only; the summary counts them for the message the caller shows.
struct DataFileWriteSummary
{
    std::size_t ZeroedValues = 0;
};

Result<DataFileWriteSummary> WriteOpenDataFile(
        const OpenDataStore &store, const std::filesystem::path &file);

} // namespace ovalis::data
