#include "Simulator.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int)
{
    stopRequested = 1;
}

} // namespace

// Serves an instrument on a pseudo-terminal until interrupted; start the program with
// OVALIS_PORTS set to the printed path to use it without an instrument.
int main()
{
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    ovalis::sim::Simulator simulator;
    std::printf("%s\n", simulator.portPath().c_str());
    std::fflush(stdout);
    while (stopRequested == 0)
        ::pause();
    return 0;
}
