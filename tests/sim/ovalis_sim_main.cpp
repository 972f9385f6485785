#include "AnalyserModel.h"
#include "Instrument.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int)
{
    stopRequested = 1;
}

} // namespace

// Serves an instrument on a pseudo-terminal until interrupted; start the program with
// OVALIS_PORTS set to the printed path to use it without an instrument. "--eight" plays the
// eight-channel chassis instead of the one-channel instrument.
int main(int argc, char **argv)
{
    bool eight = argc > 1 && std::strcmp(argv[1], "--eight") == 0;
    if (argc > 2 || (argc == 2 && !eight)) {
        std::fprintf(stderr, "usage: %s [--eight]\n", argv[0]);
        return 2;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // The impedance analyser answers as the instrument's own does; without it every analyser
    // request of the program would go unanswered and cost a reconnection. It outlives the
    // instrument, whose thread calls it.
    ovalis::sim::AnalyserModel analyser;
    ovalis::sim::Instrument instrument(eight ? ovalis::sim::InstrumentSetup::eightChannel()
                                             : ovalis::sim::InstrumentSetup::oneChannel());
    instrument.calibrate();
    instrument.setServiceModel(ovalis::sim::ServiceModel{});
    analyser.install(instrument.simulator());
    std::printf("%s\n", instrument.simulator().portPath().c_str());
    std::fflush(stdout);
    while (stopRequested == 0)
        ::pause();
    return 0;
}
