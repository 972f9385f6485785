#pragma once

#include "Simulator.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

namespace ovalis::sim {

/// What a scheduler load carries besides the program.
struct SchedulerRowHeader
{
    std::uint32_t Cycles = 0;
    std::uint32_t Skip = 0;
    std::array<std::uint8_t, 24> Name{};

    friend bool operator==(const SchedulerRowHeader &, const SchedulerRowHeader &) = default;
};

/// One work program as the instrument received it.
struct LoadedProgram
{
    std::vector<std::uint8_t> Image; ///< 361 bytes
    std::optional<SchedulerRowHeader> Scheduler;
};

/// The instrument's work-program memory: it serves the load commands 11 and 60 and keeps each
/// program by channel, scheduler row (0 for a program loaded without a row) and step. A load
/// whose confirmation or frames are wrong is not acknowledged and stores nothing.
class WorkProgramStore
{
public:
    static constexpr std::size_t ImageSize = 361;
    static constexpr std::uint8_t LoadCommand = 11;
    static constexpr std::uint8_t SchedulerLoadCommand = 60;

    /// Gives the channel a good load of `command` is for; the instrument's selection.
    using ChannelFor = std::function<int(std::uint8_t command)>;

    /// Serves the load commands on `sim`.
    void serveOn(
            Simulator &sim, ChannelFor channelFor = [](std::uint8_t) { return 1; });
    /// Forgets every program of channel ch, as clearing its work program does.
    void clear(int ch);

    /// The program of step `step` loaded with command 11 into channel ch.
    std::optional<LoadedProgram> program(int ch, int step) const;
    /// The program of scheduler row `row`, step `step`, of channel ch.
    std::optional<LoadedProgram> schedulerProgram(int ch, int row, int step) const;
    std::size_t count() const;
    /// The reply to a good load; 01 02 03 06 unless a test asks for another.
    void setAcknowledgement(std::vector<std::uint8_t> bytes);

private:
    using Key = std::tuple<int, int, int>;

    void load(Exchange &ex);
    void loadScheduled(Exchange &ex);
    void keep(std::uint8_t command, Key key, LoadedProgram program, Exchange &ex);

    mutable std::mutex m_mutex;
    ChannelFor m_channelFor;
    std::map<Key, LoadedProgram> m_programs;
    std::vector<std::uint8_t> m_ack{1, 2, 3, 6};
};

} // namespace ovalis::sim
