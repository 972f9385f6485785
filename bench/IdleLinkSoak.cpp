#include "e2e/ThreadRig.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace ovalis;
using test::ThreadRig;

// Keeps an idle, connected link polling a simulated instrument paced at the line's real baud
// for a while, and counts what went wrong: status reads that failed and the reconnections they
// cost. Run by scripts/soak-idle-link beside a compile that loads every core; a sound link
// rides through the machine's scheduling delays without a single reconnection.
int main(int argc, char **argv)
{
    bool eight = false;
    long seconds = 600;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--eight") == 0) {
            eight = true;
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::strtol(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: %s [--eight] [--seconds N]\n", argv[0]);
            return 2;
        }
    }
    constexpr int Baud = 921'600;
    ThreadRig rig(
            eight ? sim::InstrumentSetup::eightChannel() : sim::InstrumentSetup::oneChannel());
    rig.sim().setBaudRate(Baud);
    rig.startThread();

    long failedReads = 0;
    long reconnections = 0;
    long restored = 0;
    long lost = 0;
    const auto started = std::chrono::steady_clock::now();
    const auto end = started + std::chrono::seconds(seconds);
    const std::uint64_t firstPass = rig.thread->passCount();
    while (std::chrono::steady_clock::now() < end && rig.state.LinkUp.load() == 1) {
        for (const device::LogLine &line : rig.state.Log.drain()) {
            const std::string &text = line.Text;
            const bool failed = text.ends_with("ошибок: 1");
            if (failed)
                ++failedReads;
            if (text.starts_with("! Восстановление связи с прибором, попытка"))
                ++reconnections;
            if (text == " ! Связь с прибором восстановлена")
                ++restored;
            if (text == " ! Связь с прибором потеряна")
                ++lost;
            if (failed || text.starts_with("!") || text.starts_with(" !"))
                std::fprintf(stderr, "%s\n", text.c_str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const double ran =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s, idle for %.0f s at %d baud: %llu passes, %ld failed status reads, %ld "
                "reconnection attempts, %ld restored, %ld lost, link %s\n",
            eight ? "eight-channel chassis" : "one-channel instrument", ran, Baud,
            static_cast<unsigned long long>(rig.thread->passCount() - firstPass), failedReads,
            reconnections, restored, lost, rig.state.LinkUp.load() == 1 ? "up" : "down");
    return reconnections == 0 && rig.state.LinkUp.load() == 1 ? 0 : 1;
}
