#pragma once

#include "core/device/DecodeState.h"
#include "core/device/FraMessages.h"
#include "core/instrument/PerChannel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ovalis::device {

class SharedState;

constexpr int MaxRecordedCycles = 100;
constexpr int MaxSteps = 10;

/// True for the recorded cycle numbers 1..100 and step numbers 1..10 the store holds.
constexpr bool isRecordedCycle(int cycle)
{
    return cycle >= 1 && cycle <= MaxRecordedCycles;
}

constexpr bool isStep(int step)
{
    return step >= 1 && step <= MaxSteps;
}

/// The summary of one step, in the order the report and the data file list it.
struct StepSummary
{
    std::string EndReason; ///< short end reason
    std::int32_t PointCount = 0;
    double OcpBefore = 0.0; ///< V, 0 = not measured
    double OcpAfter = 0.0; ///< V, 0 = not measured
    double SettlingPotential = 0.0; ///< V, 0 = not measured
    double SettlingCurrent = 0.0; ///< A, 0 = not measured
    double ScanRate = 0.0; ///< V/s or A/s
    std::uint8_t ControlKind = 0;
    double Charge = 0.0; ///< C, integrated from the points
    std::int32_t PhysicalCycle = 0;
    double LastTime = 0.0; ///< s, time of the latest DC point
    std::uint8_t Technique = 0; ///< ModeKind
    double WorkTime = 0.0; ///< s
    double StationaryPotential = 0.0; ///< V, from the live report table
    double StationaryCurrent = 0.0; ///< A, from the live report table
    double StationaryPower = 0.0; ///< W, from the live report table

    friend bool operator==(const StepSummary &, const StepSummary &) = default;
};

/// The point series of one step in single precision; point k (1-based) is element k - 1.
struct LiveSeries
{
    std::vector<float> E; ///< V
    std::vector<float> I; ///< A
    std::vector<float> t; ///< s from the start of the step
    std::vector<float> Re; ///< Ω
    std::vector<float> Im; ///< Ω, sign as the impedance correction delivers it
    std::vector<float> F; ///< Hz
};

struct DcPoint
{
    float E = 0.0F;
    float I = 0.0F;
    float t = 0.0F;

    friend bool operator==(const DcPoint &, const DcPoint &) = default;
};

struct AcPoint
{
    float Re = 0.0F;
    float Im = 0.0F;
    float F = 0.0F;

    friend bool operator==(const AcPoint &, const AcPoint &) = default;
};

/// Everything the store keeps for one step of one recorded cycle. The DC series hold exactly
/// DcPointCount points and the impedance series AcPointCount points, as long as the counts
/// are changed through the setters; the series grow geometrically, so adding a point does not
/// copy them.
struct StepData
{
    LiveSeries Series;
    std::int32_t DcPointCount = 0;
    std::int32_t AcPointCount = 0;
    std::int32_t PhysicalCycleNumber = 0; ///< 0 = not reported
    std::string StepEndText; ///< long end reason, empty while the step runs
    std::string StepComment;
    double OcpBefore = 0.0; ///< V, 0 = not measured
    double OcpAfter = 0.0; ///< V, 0 = not measured
    double SettlingPotential = 0.0; ///< V, 0 = not measured
    double SettlingCurrent = 0.0; ///< A, 0 = not measured
    double ScanRate = 0.0; ///< V/s or A/s, 0 = none
    std::uint8_t ControlKindGrid = 0;
    double WorkTime = 0.0; ///< s
    double InstrumentCharge = 0.0; ///< C, 0 = not measured
    StepSummary Summary;

    /// DC points 1..n; new points are 0, points beyond n are dropped. A negative n counts as 0.
    void setDcPointCount(std::int32_t n);
    /// Impedance points 1..n, likewise.
    void setAcPointCount(std::int32_t n);
    /// Point k, 1-based; nothing outside 1..count.
    std::optional<DcPoint> dcPoint(std::int32_t k) const;
    std::optional<AcPoint> acPoint(std::int32_t k) const;
    /// Writes point k; false, writing nothing, outside 1..count.
    bool setDcPoint(std::int32_t k, DcPoint point);
    bool setDcCurrent(std::int32_t k, float current);
    bool setAcPoint(std::int32_t k, AcPoint point);
};

/// The channel's most recent decoded (potential, current) pairs, oldest first, for the
/// oscillograms; pair k (1-based) is element k - 1.
struct PointRing
{
    static constexpr int Size = 500;
    std::array<double, Size> Potential{};
    std::array<double, Size> Current{};
    std::int32_t Count = 0; ///< never above 499 between appends

    /// Stores the pair at Count + 1; when that makes 500, pairs 51..500 move to 1..450.
    void append(double potential, double current);
};

/// The run header of a channel: characters 1-24 the experiment name, 25-34 the start date,
/// 35-42 the start time, 43-52 further characters; 53-55 carry nothing. Character n is
/// element n - 1.
using ExperimentInfo = std::array<char, 55>;

/// The latest point decoded on any channel.
struct LastPoint
{
    double Time = 0.0; ///< s
    double Re = 0.0; ///< Ω
    double Im = 0.0; ///< Ω
    double Frequency = 0.0; ///< Hz
    double WorkTime = 0.0; ///< s

    friend bool operator==(const LastPoint &, const LastPoint &) = default;
};

/// The whole experiment's charge, as the live report table last computed it.
struct ExperimentTotals
{
    double TotalCharge = 0.0; ///< C
    std::int32_t LastPhysicalCycle = 0;
};

/// One channel's part of the store. It is reached only through LiveDataStore::Channel, which
/// holds the channel's lock. Cycles take memory only once something is written into them.
class ChannelData
{
public:
    std::int32_t CurrentCycle = 0; ///< highest recorded cycle since the last clear
    std::int32_t CurrentStep = 0; ///< step of the data now arriving
    device::ExperimentInfo ExperimentInfo{};
    device::PointRing PointRing;
    DecodeState Decode;
    ExperimentTotals Totals; ///< reset at every run start

    /// The step for writing; nullptr, allocating nothing, outside cycles 1..100 and steps 1..10.
    StepData *step(int cycle, int step);
    /// The step for reading; nullptr outside the store and for a cycle never written.
    const StepData *findStep(int cycle, int step) const;
    bool CycleUsed(int cycle) const;
    /// Marks a cycle 1..100 as used; other numbers are ignored.
    void setCycleUsed(int cycle);

    /// Calls `visit(StepData &)` for every step of every cycle that holds memory.
    template <typename Visit> void forEachStep(Visit visit)
    {
        for (auto &cycle : m_cycles)
            if (cycle)
                for (StepData &data : cycle->Steps)
                    visit(data);
    }

    /// Clears CycleUsed of every cycle.
    void clearCycleUsed();

private:
    struct Cycle
    {
        std::uint8_t CycleUsed = 0;
        std::array<StepData, MaxSteps> Steps;
    };

    Cycle *cycle(int number);

    std::array<std::unique_ptr<Cycle>, MaxRecordedCycles> m_cycles;
};

/// What the instruments measured in the current or last run of every channel, as the device
/// thread decoded it. The device thread writes a channel while the windows read it, so every
/// access to a channel holds that channel's lock: a reader never sees a series resized under
/// it or a count raised before its point. Readers copy what they draw and draw after the lock
/// is released.
class LiveDataStore
{
public:
    /// Exclusive access to one channel's part while this object lives.
    class Channel
    {
    public:
        ChannelData *operator->() { return m_data; }

        ChannelData &operator*() { return *m_data; }

    private:
        friend class LiveDataStore;

        Channel(std::mutex &mutex, ChannelData &data) : m_lock(mutex), m_data(&data) { }

        std::unique_lock<std::mutex> m_lock;
        ChannelData *m_data;
    };

    LiveDataStore() = default;
    LiveDataStore(const LiveDataStore &) = delete;
    LiveDataStore &operator=(const LiveDataStore &) = delete;

    /// Locks channel 1..8; any other number throws std::out_of_range.
    Channel channel(int ch);

    /// A copy of one step; an empty step outside the store or for a cycle never written.
    StepData step(int ch, int cycle, int step) const;
    std::int32_t currentCycle(int ch) const;
    std::int32_t currentStep(int ch) const;
    bool cycleUsed(int ch, int cycle) const;
    device::ExperimentInfo experimentInfo(int ch) const;
    device::PointRing pointRing(int ch) const;

    device::LastPoint lastPoint() const;
    void setLastPointTime(double time);
    void setLastImpedance(double re, double im, double frequency);
    void setLastWorkTime(double workTime);

    /// Empties the channel's part of the store and its decoding state for a fresh run or
    /// download. The grid's WorkTime goes, the summary's stays; the impedance series keep
    /// their memory but read as empty. Also clears the channel's last-step text, autosave mark
    /// and read pointer, the data-rate level (raising its signal), and the analyser messages.
    void ClearChannelData(int ch, SharedState &shared);
    /// What a run start or a scheduler block start empties: series, counts, per-step values,
    /// texts and cycle marks; summaries, control kinds, work times and instrument charges stay.
    void clearRunData(int ch);

    device::FraMessages FraMessages;

private:
    mutable instrument::PerChannel<std::mutex> m_mutexes;
    instrument::PerChannel<ChannelData> m_channels;
    mutable std::mutex m_lastPointMutex;
    device::LastPoint m_lastPoint;
};

} // namespace ovalis::device
