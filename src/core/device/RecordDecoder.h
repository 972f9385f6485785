#pragma once

#include "core/device/Analyser.h"

#include <cstdint>
#include <span>

namespace ovalis::instrument {
struct DeviceConfig;
struct DeviceConstants;
} // namespace ovalis::instrument

namespace ovalis::device {

class LiveDataStore;
class SchedulerBlocks;
class SharedState;

/// A share in percent as the progress lines show it: two decimals, one above 1000, none above
/// 10000, ties to even.
double RoundPercent(double x);

/// Turns the records of a channel's data memory into the live store, block by block, in memory
/// order, on the device thread. Each channel's blocks continue one another: a record that a
/// block cuts off is completed by the channel's next block. A record that has no place in the
/// store or the model's tables, or that comes without the record it depends on, changes
/// nothing; its tag is reported once per run in the event log and decoding goes on.
class RecordDecoder
{
public:
    static constexpr std::int32_t MaxStepPoints = 820'000;
    static constexpr std::int32_t MaxPhysicalCycle = 1'000'000;

    RecordDecoder(LiveDataStore &store, SharedState &shared, const instrument::DeviceConfig &config,
            const instrument::DeviceConstants &constants, Analyser &analyser,
            SchedulerBlocks &blocks)
        : m_store(store),
          m_shared(shared),
          m_config(config),
          m_constants(constants),
          m_analyser(analyser),
          m_blocks(blocks)
    { }

    RecordDecoder(const RecordDecoder &) = delete;
    RecordDecoder &operator=(const RecordDecoder &) = delete;

    /// Decodes `bytes` read from channel `ch`'s data memory (1..8; another number throws
    /// std::out_of_range before anything changes). Records after the end marker in the same
    /// block are not applied. Raises the redraw and new-data signals, also for no bytes.
    void DecodeDataRecords(int ch, std::span<const std::uint8_t> bytes);

private:
    class Pass;

    LiveDataStore &m_store;
    SharedState &m_shared;
    const instrument::DeviceConfig &m_config;
    const instrument::DeviceConstants &m_constants;
    Analyser &m_analyser;
    SchedulerBlocks &m_blocks;
    ImpedanceCorrection m_correction; ///< the decoder's own working area
};

} // namespace ovalis::device
