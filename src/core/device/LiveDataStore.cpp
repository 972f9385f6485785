/*
 * Keeps the decoded points of each channel as recorded cycles of ten steps and guards each channel
 * with its own mutex. Writing goes through a Channel, which holds that mutex for as long as it
 * lives, then through step() to the StepData setters: a count setter sizes three series together,
 * and only then can points 1..count be written. The store's getters lock, copy and return, so a
 * caller can use the result without the lock. The latest point lies apart under a second mutex,
 * because all channels share it. Two clears differ in reach: one prepares a channel for new data
 * and resets its shared counters, the other empties only the steps, totals and cycle marks.
 */
#include "core/device/LiveDataStore.h"

#include "core/device/SharedState.h"

#include <algorithm>

namespace ovalis::device {

namespace {

    std::size_t sizeFor(std::int32_t n)
    {
        // Clamped before the cast: -1 converted straight to size_t would become a huge size.
        return static_cast<std::size_t>(std::max(n, 0));
    }

    bool inSeries(std::int32_t k, std::int32_t count, const std::vector<float> &series)
    {
        // Both limits count, as the point counts are public and can be changed without resizing. k
        // >= 1 also keeps the callers' index k - 1 from wrapping. Only the one series passed in is
        // measured; the others match it because the count setters resize all three together.
        return k >= 1 && k <= count && static_cast<std::size_t>(k) <= series.size();
    }

    // Gives the memory of a long series back; the next run starts small again.
    void release(std::vector<float> &series)
    {
        // clear() would keep the capacity; swapping with an empty temporary hands the old buffer
        // to the temporary, which frees it at the end of the statement.
        std::vector<float>().swap(series);
    }

    // What every clear of a channel's steps empties; the impedance series keep their memory.
    void clearStepValues(StepData &data)
    {
        release(data.Series.E);
        release(data.Series.I);
        release(data.Series.t);
        data.DcPointCount = 0;
        data.AcPointCount = 0;
        data.PhysicalCycleNumber = 0;
        data.OcpBefore = 0.0;
        data.OcpAfter = 0.0;
        data.SettlingPotential = 0.0;
        data.SettlingCurrent = 0.0;
        data.ScanRate = 0.0;
        data.StepEndText.clear();
        data.StepComment.clear();
    }

} // namespace

void StepData::setDcPointCount(std::int32_t n)
{
    std::size_t size = sizeFor(n);
    Series.E.resize(size);
    Series.I.resize(size);
    Series.t.resize(size);
    // Taken from the clamped size, so a negative n leaves a count of 0 that agrees with the empty
    // series.
    DcPointCount = static_cast<std::int32_t>(size);
}

void StepData::setAcPointCount(std::int32_t n)
{
    std::size_t size = sizeFor(n);
    Series.Re.resize(size);
    Series.Im.resize(size);
    Series.F.resize(size);
    AcPointCount = static_cast<std::int32_t>(size);
}

std::optional<DcPoint> StepData::dcPoint(std::int32_t k) const
{
    if (!inSeries(k, DcPointCount, Series.t))
        return std::nullopt;
    auto i = static_cast<std::size_t>(k - 1);
    return DcPoint{Series.E[i], Series.I[i], Series.t[i]};
}

std::optional<AcPoint> StepData::acPoint(std::int32_t k) const
{
    if (!inSeries(k, AcPointCount, Series.F))
        return std::nullopt;
    auto i = static_cast<std::size_t>(k - 1);
    return AcPoint{Series.Re[i], Series.Im[i], Series.F[i]};
}

bool StepData::setDcPoint(std::int32_t k, DcPoint point)
{
    if (!inSeries(k, DcPointCount, Series.t))
        return false;
    auto i = static_cast<std::size_t>(k - 1);
    Series.E[i] = point.E;
    Series.I[i] = point.I;
    Series.t[i] = point.t;
    return true;
}

// Replaces the current alone; the potential and time of point k stay as they were.
bool StepData::setDcCurrent(std::int32_t k, float current)
{
    if (!inSeries(k, DcPointCount, Series.I))
        return false;
    Series.I[static_cast<std::size_t>(k - 1)] = current;
    return true;
}

bool StepData::setAcPoint(std::int32_t k, AcPoint point)
{
    if (!inSeries(k, AcPointCount, Series.F))
        return false;
    auto i = static_cast<std::size_t>(k - 1);
    Series.Re[i] = point.Re;
    Series.Im[i] = point.Im;
    Series.F[i] = point.F;
    return true;
}

void PointRing::append(double potential, double current)
{
    constexpr int Kept = 450;
    Potential[static_cast<std::size_t>(Count)] = potential;
    Current[static_cast<std::size_t>(Count)] = current;
    ++Count;
    // Wrapping here, right after the write, keeps Count below Size on entry, so the next write is
    // in range. Example: the append at Count 499 fills element 499, elements 50..499 move to
    // 0..449, and 50 more appends fit before the next move. Elements from Count on still hold old
    // pairs, so a reader must stop at Count.
    if (Count == Size) {
        std::copy(Potential.end() - Kept, Potential.end(), Potential.begin());
        std::copy(Current.end() - Kept, Current.end(), Current.begin());
        Count = Kept;
    }
}

ChannelData::Cycle *ChannelData::cycle(int number)
{
    if (!isRecordedCycle(number))
        return nullptr;
    auto &slot = m_cycles[static_cast<std::size_t>(number - 1)];
    // The first request for a cycle allocates all ten of its steps. Clearing empties the steps but
    // leaves the cycle in place.
    if (!slot)
        slot = std::make_unique<Cycle>();
    return slot.get();
}

StepData *ChannelData::step(int cycleNumber, int stepNumber)
{
    // Tested before cycle() is called, so a bad step number does not allocate a cycle.
    if (!isStep(stepNumber))
        return nullptr;
    Cycle *found = cycle(cycleNumber);
    return found ? &found->Steps[static_cast<std::size_t>(stepNumber - 1)] : nullptr;
}

const StepData *ChannelData::findStep(int cycleNumber, int stepNumber) const
{
    if (!isRecordedCycle(cycleNumber) || !isStep(stepNumber))
        return nullptr;
    // Looks at the slot directly, since cycle() would allocate one for a mere read.
    const auto &slot = m_cycles[static_cast<std::size_t>(cycleNumber - 1)];
    return slot ? &slot->Steps[static_cast<std::size_t>(stepNumber - 1)] : nullptr;
}

bool ChannelData::CycleUsed(int cycleNumber) const
{
    if (!isRecordedCycle(cycleNumber))
        return false;
    const auto &slot = m_cycles[static_cast<std::size_t>(cycleNumber - 1)];
    return slot && slot->CycleUsed != 0;
}

void ChannelData::setCycleUsed(int cycleNumber)
{
    if (Cycle *found = cycle(cycleNumber))
        found->CycleUsed = 1;
}

void ChannelData::clearCycleUsed()
{
    for (auto &slot : m_cycles)
        if (slot)
            slot->CycleUsed = 0;
}

LiveDataStore::Channel LiveDataStore::channel(int ch)
{
    // The mutex is not recursive: a thread that still holds this Channel must not call a getter or
    // a clear for the same channel, or it would block on itself.
    return Channel(m_mutexes[ch], m_channels[ch]);
}

StepData LiveDataStore::step(int ch, int cycle, int stepNumber) const
{
    std::lock_guard lock(m_mutexes[ch]);
    const StepData *found = m_channels[ch].findStep(cycle, stepNumber);
    // The copy, series included, is made before the lock is released.
    return found ? *found : StepData{};
}

std::int32_t LiveDataStore::currentCycle(int ch) const
{
    std::lock_guard lock(m_mutexes[ch]);
    return m_channels[ch].CurrentCycle;
}

std::int32_t LiveDataStore::currentStep(int ch) const
{
    std::lock_guard lock(m_mutexes[ch]);
    return m_channels[ch].CurrentStep;
}

bool LiveDataStore::cycleUsed(int ch, int cycle) const
{
    std::lock_guard lock(m_mutexes[ch]);
    return m_channels[ch].CycleUsed(cycle);
}

ExperimentInfo LiveDataStore::experimentInfo(int ch) const
{
    std::lock_guard lock(m_mutexes[ch]);
    return m_channels[ch].ExperimentInfo;
}

PointRing LiveDataStore::pointRing(int ch) const
{
    std::lock_guard lock(m_mutexes[ch]);
    return m_channels[ch].PointRing;
}

LastPoint LiveDataStore::lastPoint() const
{
    std::lock_guard lock(m_lastPointMutex);
    return m_lastPoint;
}

void LiveDataStore::setLastPointTime(double time)
{
    std::lock_guard lock(m_lastPointMutex);
    m_lastPoint.Time = time;
}

// Sets three values under one lock, so they are read as a set; time and work time are set
// separately and may belong to another point.
void LiveDataStore::setLastImpedance(double re, double im, double frequency)
{
    std::lock_guard lock(m_lastPointMutex);
    m_lastPoint.Re = re;
    m_lastPoint.Im = im;
    m_lastPoint.Frequency = frequency;
}

void LiveDataStore::setLastWorkTime(double workTime)
{
    std::lock_guard lock(m_lastPointMutex);
    m_lastPoint.WorkTime = workTime;
}

void LiveDataStore::ClearChannelData(int ch, SharedState &shared)
{
    {
        // This lock ends with its block, before the channel lock is taken, so the two are never
        // held together here.
        std::lock_guard lock(m_lastPointMutex);
        m_lastPoint.WorkTime = 0.0;
        m_lastPoint.Time = 0.0;
        m_lastPoint.Re = 0.0;
        m_lastPoint.Im = 0.0;
    }
    shared.Signals.setLastStepEndText(ch, {});
    {
        Channel locked = channel(ch);
        locked->Decode.clearForNewData();
        locked->CurrentStep = 0;
        // Blanks characters 1 to 25 only; the rest of the run header stays until it is
        // overwritten.
        std::fill_n(locked->ExperimentInfo.begin(), 25, '\0');
        locked->CurrentCycle = 0;
        locked->Totals = ExperimentTotals{};
        locked->forEachStep([](StepData &data) {
            clearStepValues(data);
            data.ControlKindGrid = 0;
            data.WorkTime = 0.0;
            data.InstrumentCharge = 0.0;
            // Saved first, because the whole summary is replaced on the next line.
            double workTime = data.Summary.WorkTime;
            data.Summary = StepSummary{};
            data.Summary.WorkTime = workTime;
        });
        // The marks belong to the cycles, which forEachStep passes over on its way to their steps.
        locked->clearCycleUsed();
    }
    shared.AutosaveDone[ch] = 0;
    shared.DataRateLevel = 0;
    shared.Signals.DataRateChanged = 1;
    shared.DataReadPointer[ch] = 0;
    FraMessages.clear();
}

// CurrentCycle, CurrentStep, the run header and the decoding state are left alone, so the channel
// keeps its place while its points go.
void LiveDataStore::clearRunData(int ch)
{
    Channel locked = channel(ch);
    locked->Totals = ExperimentTotals{};
    locked->forEachStep([](StepData &data) {
        clearStepValues(data);
        release(data.Series.Re);
        release(data.Series.Im);
        release(data.Series.F);
    });
    locked->clearCycleUsed();
}

} // namespace ovalis::device
