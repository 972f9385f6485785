#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace ovalis::bench {

/// The offscreen platform's own screen is 800 x 600, and the program's windows fit themselves to
/// their screen, down to their least sizes: there the measurement window drew its diagrams at
/// 850 x 796 instead of the 1352 x 1061 it opens at. Unless a platform is set, sets it to
/// offscreen on a screen of 1920 x 1080, the commonest desktop, described in a file written into
/// `folder`, which must outlive the run; a program started from this one inherits it. False when
/// the file could not be written.
inline bool useDesktopScreen(const std::filesystem::path &folder)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path screens = folder / "screen.json";
    std::FILE *out = std::fopen(screens.c_str(), "w");
    if (out == nullptr)
        return false;
    std::fputs(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, )"
               R"("height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})",
            out);
    if (std::fclose(out) != 0)
        return false;
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.string()).c_str());
    return true;
}

/// Runs the benchmarks of a program that draws windows, offscreen unless a platform is set;
/// `beforeQuit` releases what must go while the application still exists.
inline int runQtBenchmarks(int argc, char **argv, const std::function<void()> &beforeQuit = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeQuit)
        beforeQuit();
    return 0;
}

} // namespace ovalis::bench
