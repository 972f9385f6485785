/*
 * Turns the analyser's raw replies into numbers and corrects a measured spectrum point. Both
 * commands follow one course: take the link's command mutex, give up with zero if the link is
 * down, send the command bytes with pauses between them, then read the reply. Because zero is also
 * what a good read returns, callers have to look at `read` as well as at the returned count. A
 * filled block is decoded afterwards, pair by pair, without the link.
 */
#include "core/service/AnalyserBench.h"

#include <algorithm>
#include <mutex>

namespace ovalis::service {

namespace {

    constexpr std::uint8_t SineArrayCommand = 52;
    constexpr std::uint8_t TestValueCommand = 54;

} // namespace

ImpedancePoint correctedPoint(const TestSpectrumRecord &record, int variant, double internal,
        double external, double rangeScale, std::int32_t chassisTypeCode)
{
    device::ImpedanceCorrection area;
    area.VoltageInPhase = record.Values[0];
    area.VoltageQuadrature = record.Values[1];
    area.CurrentInPhase = record.Values[2];
    area.CurrentQuadrature = record.Values[3];
    device::CorrectImpedance(
            variant, internal, external, rangeScale, record.Frequency, chassisTypeCode, area);
    return {area.CorrectedRe, area.CorrectedIm};
}

// The pair index runs from 0 to 249 and is not checked here. Bytes 5 and 2 give 2 * 64 + 5 = 133.
int SineArrayBlock::first(int pair) const
{
    auto at = static_cast<std::size_t>(4 * pair);
    return Raw[at + 1] * 64 + Raw[at];
}

int SineArrayBlock::second(int pair) const
{
    auto at = static_cast<std::size_t>(4 * pair);
    return Raw[at + 3] * 64 + Raw[at + 2];
}

std::int32_t AnalyserBench::readSineArrayBlock(int b, SineArrayBlock &block, bool &read)
{
    std::lock_guard lock(m_link.CommandMutex);
    read = false;
    if (m_link.state().LinkUp.load() != 1)
        return 0;
    m_link.SendByte(SineArrayCommand);
    device::Link::Pause(6);
    m_link.SendByte(device::Link::KeyByte);
    device::Link::Pause(6);
    m_link.SendByte(static_cast<std::uint8_t>(b));
    device::Link::Pause(6);
    // The reply and its checksum are one byte more than FrameBuffer holds, so they are taken
    // from the receive area, with ReadFrame's rules.
    m_link.ReplyTimeout.store(300);
    m_link.WaitAndRead(SineArrayBlock::Bytes + 1);
    unsigned sum = 0;
    for (std::size_t i = 0; i < block.Raw.size(); ++i) {
        block.Raw[i] = static_cast<std::uint8_t>(m_link.ReceiveBuffer[i]);
        sum += block.Raw[i];
    }
    auto checksum = static_cast<std::uint8_t>(m_link.ReceiveBuffer[block.Raw.size()]);
    m_link.purgeInput();
    read = true;
    // An all-zero reply would match a zero checksum, so a zero sum counts as an error of its own.
    // Only the low eight bits are compared: a sum of 1000 needs checksum 232. The block keeps the
    // received bytes even when 1 is returned.
    return ((sum & 0xFFu) != checksum || m_link.ReplyTimedOut != 0 || sum == 0) ? 1 : 0;
}

std::int32_t AnalyserBench::readTestValue(std::int32_t &value, bool &read)
{
    std::lock_guard lock(m_link.CommandMutex);
    read = false;
    if (m_link.state().LinkUp.load() != 1)
        return 0;
    device::Link::Pause(50);
    m_link.SendByte(TestValueCommand);
    device::Link::Pause(6);
    m_link.SendByte(device::Link::KeyByte);
    device::Link::Pause(6);
    device::Link::Pause(750);
    std::int32_t e = m_link.ReadFrame(4);
    const auto &f = m_link.FrameBuffer;
    // The first byte is the most significant, so FF FF FF FE becomes -2. The value is stored
    // whatever the error count says.
    value = static_cast<std::int32_t>((std::uint32_t{f[0]} << 24) | (std::uint32_t{f[1]} << 16)
            | (std::uint32_t{f[2]} << 8) | std::uint32_t{f[3]});
    read = true;
    return e;
}

} // namespace ovalis::service
