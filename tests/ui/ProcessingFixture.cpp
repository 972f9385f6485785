/*
 * Sets up the running program for a test with one block that has been through a data file.
 */
#include "ProcessingFixture.h"

#include "core/data/ExperimentDataFile.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/widgets/TColorBox.h"

#include <filesystem>

namespace ovalis::test {

ProcessingProgram::ProcessingProgram(data::DataBlock block)
{
    program.main().StartupComplete = 1;
    data::OpenDataStore one;
    one.appendBlock(std::move(block));
    const std::filesystem::path path = file(QStringLiteral("block.vdf")).toStdString();
    // Reading starts only if the write succeeded, so the flag is true only when both did.
    opened = data::WriteOpenDataFile(one, path) && data::ReadDataFile(open(), path);
    open().Selection = {1, 1, 1, 1, 0, 0};
    ui::FillColourPalette(*window().ColorBox1);
    window().resize(1600, 1000);
    window().show();
}

} // namespace ovalis::test
