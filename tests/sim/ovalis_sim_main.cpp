#include "AnalyserModel.h"
#include "Instrument.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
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
// eight-channel chassis instead of the one-channel instrument; "--serial N" gives it serial
// number N, so that two simulators can play two instruments of one model.
int main(int argc, char **argv)
{
    bool eight = false;
    std::optional<std::int32_t> serial;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--eight") == 0 && !eight) {
            eight = true;
        } else if (std::strcmp(argv[i], "--serial") == 0 && i + 1 < argc && !serial) {
            char *end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || end == argv[i] || n < 0 || n > INT32_MAX) {
                std::fprintf(stderr, "%s: serial number %s is no number 0..%d\n", argv[0], argv[i],
                        INT32_MAX);
                return 2;
            }
            serial = static_cast<std::int32_t>(n);
        } else {
            std::fprintf(stderr, "usage: %s [--eight] [--serial N]\n", argv[0]);
            return 2;
        }
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // The impedance analyser answers as the instrument's own does; without it every analyser
    // request of the program would go unanswered and cost a reconnection. It outlives the
    // instrument, whose thread calls it.
    ovalis::sim::AnalyserModel analyser;
    ovalis::sim::InstrumentSetup setup = eight ? ovalis::sim::InstrumentSetup::eightChannel()
                                               : ovalis::sim::InstrumentSetup::oneChannel();
    setup.SerialNumber = serial;
    ovalis::sim::Instrument instrument(setup);
    instrument.calibrate();
    instrument.setServiceModel(ovalis::sim::ServiceModel{});
    analyser.install(instrument.simulator());
    std::printf("%s\n", instrument.simulator().portPath().c_str());
    std::fflush(stdout);
    while (stopRequested == 0)
        ::pause();
    return 0;
}
