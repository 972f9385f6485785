/*
 * Moves the constants block between the instrument and the calibration values, and keeps the raw
 * bytes of the last block read. A write is built on those bytes, so the same channel must have
 * been read before. Both directions hold the link's command mutex from start to end, because they
 * share its frame buffer.
 */
#include "core/service/CalibrationSession.h"

#include <algorithm>
#include <mutex>

namespace ovalis::service {

namespace {

    constexpr std::uint8_t WriteConstantsCommand = 9;

} // namespace

std::int32_t CalibrationSession::selectChannel(int ch)
{
    if (m_config.ChannelCount <= 1)
        return 0;
    return m_commands.SelectChannel(ch);
}

std::int32_t CalibrationSession::read(int ch, CalibrationValues &values)
{
    std::lock_guard lock(m_link.CommandMutex);
    const BlockForm f = form();
    const int channel = f == BlockForm::Instrument500 ? 1 : ch;
    // Decides whether the frame buffer may be kept as this channel's block. A channel with board
    // type 0 leaves m_lastRead alone, though `values` is still filled from the constants.
    const bool willRead = linkUp()
            && (f == BlockForm::Instrument500 || m_link.state().ChannelBoardType[ch].load() != 0);
    std::int32_t e = f == BlockForm::Instrument500 ? m_commands.ReadDeviceConstants()
                                                   : m_commands.ReadChannelConstants(ch);
    if (e != 0)
        return e;
    // The link is tested again because it can drop during the command.
    if (willRead && linkUp()) {
        const auto size = static_cast<std::size_t>(blockSize(f));
        m_lastRead.assign(m_link.FrameBuffer.begin(),
                m_link.FrameBuffer.begin() + static_cast<std::ptrdiff_t>(size));
        m_lastReadChannel = channel;
    }
    // The old `values` go in as the base, so fields the form does not carry survive.
    values = valuesFromConstants(f, m_constants, m_config, channel, values);
    return 0;
}

bool CalibrationSession::hasRead(int ch) const
{
    // The 500-byte form has one block for all channels, stored as channel 1, so asking for channel
    // 3 gives the same answer as asking for channel 1.
    const int channel = form() == BlockForm::Instrument500 ? 1 : ch;
    return !m_lastRead.empty() && m_lastReadChannel == channel;
}

Result<std::int32_t> CalibrationSession::write(int ch, const CalibrationValues &values)
{
    std::lock_guard lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    const BlockForm f = form();
    if (!hasRead(ch))
        return Error{"Константы канала " + std::to_string(ch)
                + " еще не прочитаны из прибора: сначала нажмите Read. В прибор ничего не "
                  "записано"};
    // The whole block is built before the first byte goes out, so a value that cannot be packed
    // leaves the instrument untouched.
    auto block = packConstantsBlock(f, values, m_lastRead);
    if (!block)
        return Error{block.message() + ". В прибор ничего не записано"};
    m_link.SendByte(WriteConstantsCommand);
    device::Link::Pause(f == BlockForm::Channel240 ? 1 : 5);
    m_link.SendConfirm();
    std::copy(block->begin(), block->end(), m_link.FrameBuffer.begin());
    m_link.SendFrame(static_cast<std::int32_t>(block->size()));
    std::int32_t e = m_link.ReadAck();
    if (f == BlockForm::Instrument500)
        m_constants.AnalyserCalibration = values.AnalyserCalibration;
    return e;
}

} // namespace ovalis::service
