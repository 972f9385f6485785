/*
 * Receives work programs over the simulated link and keeps them for tests to look up. The two load
 * handlers run on the simulator's serving thread, check and unpack what arrives, and hand it to
 * keep, which fills in the channel, stores the program and acknowledges it. Tests query from their
 * own threads, so the shared map, acknowledgement and channel callback are guarded by m_mutex.
 */
#include "WorkProgramStore.h"

#include <algorithm>

namespace ovalis::sim {

namespace {

    // Needs four bytes from `at` on; 00 00 01 02 gives 258.
    std::uint32_t bigEndian32(const std::vector<std::uint8_t> &bytes, std::size_t at)
    {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | bytes[at + i];
        return value;
    }

} // namespace

void WorkProgramStore::serveOn(Simulator &sim, ChannelFor channelFor)
{
    {
        std::lock_guard lock(m_mutex);
        m_channelFor = std::move(channelFor);
    }
    // The handlers hold a bare pointer to this store, so it must outlive the simulator's serving
    // of them.
    sim.onCommand(LoadCommand, [this](Exchange &ex) { load(ex); });
    sim.onCommand(SchedulerLoadCommand, [this](Exchange &ex) { loadScheduled(ex); });
}

void WorkProgramStore::load(Exchange &ex)
{
    if (!ex.readConfirm())
        return;
    auto image = ex.readFrame(static_cast<int>(ImageSize));
    if (!image)
        return;
    // Read before the image is moved away on the next line.
    const int step = (*image)[0];
    keep(LoadCommand, {0, 0, step}, {std::move(*image), std::nullopt}, ex);
}

void WorkProgramStore::loadScheduled(Exchange &ex)
{
    if (!ex.readConfirm())
        return;
    // Each read runs only if the one before succeeded, so a broken load ends at its first bad part
    // instead of waiting out a timeout for each later one.
    auto row = ex.readByte();
    auto step = row ? ex.readByte() : std::nullopt;
    auto counts = step ? ex.readFrame(8) : std::nullopt;
    auto name = counts ? ex.readFrame(24) : std::nullopt;
    auto image = name ? ex.readFrame(static_cast<int>(ImageSize)) : std::nullopt;
    if (!image)
        return;
    SchedulerRowHeader header;
    header.Cycles = bigEndian32(*counts, 0);
    header.Skip = bigEndian32(*counts, 4);
    std::copy(name->begin(), name->end(), header.Name.begin());
    keep(SchedulerLoadCommand, {0, *row, *step}, {std::move(*image), header}, ex);
}

void WorkProgramStore::keep(std::uint8_t command, Key key, LoadedProgram program, Exchange &ex)
{
    ChannelFor channelFor;
    {
        std::lock_guard lock(m_mutex);
        channelFor = m_channelFor;
    }
    // Asked outside the lock: the instrument takes its own lock to answer, and clears programs
    // under it.
    std::get<0>(key) = channelFor ? channelFor(command) : 1;
    std::vector<std::uint8_t> ack;
    {
        std::lock_guard lock(m_mutex);
        m_programs[key] = std::move(program);
        ack = m_ack;
    }
    // Sent after storing, so whoever sees the acknowledgement already finds the program here.
    ex.sendRaw(ack);
}

std::optional<LoadedProgram> WorkProgramStore::program(int ch, int step) const
{
    return schedulerProgram(ch, 0, step);
}

std::optional<LoadedProgram> WorkProgramStore::schedulerProgram(int ch, int row, int step) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_programs.find({ch, row, step});
    if (it == m_programs.end())
        return std::nullopt;
    return it->second;
}

void WorkProgramStore::clear(int ch)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_programs, [ch](const auto &entry) { return std::get<0>(entry.first) == ch; });
}

std::size_t WorkProgramStore::count() const
{
    std::lock_guard lock(m_mutex);
    return m_programs.size();
}

void WorkProgramStore::setAcknowledgement(std::vector<std::uint8_t> bytes)
{
    std::lock_guard lock(m_mutex);
    m_ack = std::move(bytes);
}

} // namespace ovalis::sim
