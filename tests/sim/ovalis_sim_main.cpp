#include "AnalyserModel.h"
#include "Instrument.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t probesToLose = 0;

void onSignal(int)
{
    stopRequested = 1;
}

void onLoseProbes(int)
{
    probesToLose = 1;
}

/// What the symbolic link at `path` leads to, or nothing when it is none.
std::optional<std::string> linkTarget(const std::string &path)
{
    std::array<char, 4096> target{};
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
    if (n < 0)
        return std::nullopt;
    return std::string(target.data(), static_cast<std::size_t>(n));
}

/// Makes `path` lead to `terminal`, replacing what was there in one step: a program that opens
/// `path` from now on reaches this simulator, and never finds the path missing.
bool takeOverPath(const std::string &path, const std::string &terminal)
{
    const std::string fresh = path + ".new";
    ::unlink(fresh.c_str());
    return ::symlink(terminal.c_str(), fresh.c_str()) == 0
            && ::rename(fresh.c_str(), path.c_str()) == 0;
}

} // namespace

// Serves an instrument on a pseudo-terminal until interrupted; start the program with
// OVALIS_PORTS set to the printed path to use it without an instrument. "--eight" plays the
// eight-channel chassis instead of the one-channel instrument; "--serial N" gives it serial
// number N. Without it the simulator takes its process number as its serial number, so that two
// simulators running at once are two instruments, never one. "--link PATH" makes PATH lead to
// this simulator's terminal (a second simulator given the same PATH takes the port over, as
// another instrument plugged into the same adapter) and prints PATH instead of the terminal.
// "--lose-probes CH" leaves the next two short statuses of channel CH unanswered, at the start
// and again at each SIGUSR1, so that the program's next connection takes the channel as absent.
int main(int argc, char **argv)
{
    bool eight = false;
    std::optional<std::int32_t> serial;
    std::optional<std::string> link;
    std::optional<int> loseProbesOf;
    int baud = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--eight") == 0 && !eight) {
            eight = true;
        } else if (std::strcmp(argv[i], "--lose-probes") == 0 && i + 1 < argc && !loseProbesOf) {
            char *end = nullptr;
            const long ch = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || end == argv[i] || ch < 1 || ch > 8) {
                std::fprintf(stderr, "%s: channel %s is no number 1..8\n", argv[0], argv[i]);
                return 2;
            }
            loseProbesOf = static_cast<int>(ch);
        } else if (std::strcmp(argv[i], "--serial") == 0 && i + 1 < argc && !serial) {
            char *end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || end == argv[i] || n < 0 || n > INT32_MAX) {
                std::fprintf(stderr, "%s: serial number %s is no number 0..%d\n", argv[0], argv[i],
                        INT32_MAX);
                return 2;
            }
            serial = static_cast<std::int32_t>(n);
        } else if (std::strcmp(argv[i], "--baud") == 0 && i + 1 < argc && baud == 0) {
            char *end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || end == argv[i] || n < 1 || n > 10'000'000) {
                std::fprintf(
                        stderr, "%s: baud rate %s is no number 1..10000000\n", argv[0], argv[i]);
                return 2;
            }
            baud = static_cast<int>(n);
        } else if (std::strcmp(argv[i], "--link") == 0 && i + 1 < argc && !link
                && argv[i + 1][0] != '\0') {
            link = argv[++i];
        } else {
            std::fprintf(stderr,
                    "usage: %s [--eight] [--serial N] [--link PATH] [--lose-probes CH]\n", argv[0]);
            return 2;
        }
    }
    if (!serial)
        serial = static_cast<std::int32_t>(::getpid());
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGUSR1, onLoseProbes);
    probesToLose = loseProbesOf ? 1 : 0;
    // The signals are held but where the main thread waits for them: the instrument's threads
    // inherit the mask and never take them, and none comes between a look at the flags and the
    // wait, to be slept through.
    sigset_t held{};
    sigset_t open{};
    sigemptyset(&held);
    for (int s : {SIGINT, SIGTERM, SIGUSR1})
        sigaddset(&held, s);
    ::pthread_sigmask(SIG_BLOCK, &held, &open);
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
    if (baud > 0)
        instrument.simulator().setBaudRate(baud);
    const std::string &terminal = instrument.simulator().portPath();
    if (link && !takeOverPath(*link, terminal)) {
        std::fprintf(stderr, "%s: %s cannot lead to %s: %s\n", argv[0], link->c_str(),
                terminal.c_str(), std::strerror(errno));
        return 1;
    }
    std::printf("%s\n", link ? link->c_str() : terminal.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "%s: serial number %d\n", argv[0], *serial);
    while (stopRequested == 0) {
        if (probesToLose != 0 && loseProbesOf) {
            probesToLose = 0;
            // A probe is asked twice before the channel is taken as absent.
            instrument.loseShortStatuses(2, *loseProbesOf);
        }
        if (stopRequested == 0)
            ::sigsuspend(&open);
    }
    // A path another simulator has taken over since is its own.
    if (link && linkTarget(*link) == terminal)
        ::unlink(link->c_str());
    return 0;
}
