#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>
#include <functional>

namespace ovalis::bench {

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
