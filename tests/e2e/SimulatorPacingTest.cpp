#include "Simulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace ovalis;
using namespace std::chrono;

namespace {

/// Opens the simulator's terminal raw, as the program's port would be.
int openHostSide(const sim::Simulator &sim)
{
    int fd = ::open(sim.portPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        termios tio{};
        ::tcgetattr(fd, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    return fd;
}

/// Sends `command` and 19 bytes more and reads until `count` bytes came or a second of silence;
/// returns when the last byte arrived, measured from the command, and how many came.
std::pair<duration<double, std::milli>, std::size_t> receive(
        int fd, std::uint8_t command, std::size_t count)
{
    std::vector<std::uint8_t> request(20, command);
    const auto start = steady_clock::now();
    if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
        return {};
    std::vector<std::uint8_t> buffer(count);
    std::size_t got = 0;
    auto last = start;
    while (got < count) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 1000) <= 0)
            break;
        ssize_t n = ::read(fd, buffer.data() + got, count - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
        last = steady_clock::now();
    }
    return {last - start, got};
}

TEST(SimulatorPacing, RepliesTakeTheirTimeOnTheLine)
{
    constexpr std::size_t Bytes = 10'000;
    sim::Simulator sim;
    // A request of 20 bytes written at once, then two replies back to back: the first waits
    // until the request would have arrived, the second for the line the first one holds.
    sim.onCommand(7, [](sim::Exchange &ex) {
        for (int i = 0; i < 19; ++i)
            (void)ex.readByte();
        ex.sendRaw(std::vector<std::uint8_t>(Bytes / 2, 0x5A));
        ex.sendRaw(std::vector<std::uint8_t>(Bytes / 2, 0xA5));
    });
    int fd = openHostSide(sim);
    ASSERT_GE(fd, 0);

    // 10 000 bytes of ten bits at 921 600 bit/s are 108.5 ms on the line.
    sim.setBaudRate(921'600);
    auto [paced, pacedCount] = receive(fd, 7, Bytes);
    EXPECT_EQ(pacedCount, Bytes);
    EXPECT_GE(paced.count(), 108.0);

    // At half the rate the same reply takes twice as long.
    sim.setBaudRate(460'800);
    auto [slower, slowerCount] = receive(fd, 7, Bytes);
    EXPECT_EQ(slowerCount, Bytes);
    EXPECT_GE(slower.count(), 217.0);

    // Unpaced, the terminal carries the reply at once.
    sim.setBaudRate(0);
    auto [unpaced, unpacedCount] = receive(fd, 7, Bytes);
    EXPECT_EQ(unpacedCount, Bytes);
    EXPECT_LT(unpaced.count(), paced.count());
    ::close(fd);
}

} // namespace
