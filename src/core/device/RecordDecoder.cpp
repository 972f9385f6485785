/*
 * Turns the byte stream of one channel into points, summaries and messages in the live data store.
 * DecodeDataRecords makes a Pass, which locks the channel, cuts the bytes into fixed-size records
 * and hands each to apply, where its tag picks the handler. Records depend on earlier ones: cycle,
 * step and range records set where and how later points are filed, and 64-bit values come as a
 * high and then a low part. What must outlast a call, a cut record included, lives in the
 * channel's DecodeState. Records that cannot be applied are refused with a log line, and the
 * stream goes on.
 */
#include "core/device/RecordDecoder.h"

#include "core/common/Cp1251.h"
#include "core/common/NumericHelpers.h"
#include "core/device/DataRecord.h"
#include "core/device/Encodings.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SchedulerBlocks.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ovalis::device {

namespace {

    constexpr double MainsFrequency = 50.0; ///< Hz
    constexpr int MainsWindow = 100; ///< points between mains checks, and the window less one
    constexpr double FastPointInterval = 0.0001; ///< s, after a point 113
    constexpr double RangeChangePause = 0.01; ///< s the instrument loses at a range change
    // Upper bound for the averaging window a PulseSetup record may ask for.
    constexpr int MaxPulseWindow = 100;
    // Highest series number pulseAverage accepts; it indexes PulsePointCount by that number less
    // one.
    constexpr int MaxPulseSeries = 10;

    /// Why a record was not applied, as the event log names it.
    enum class Refusal {
        Position,
        Range,
        PulseSeries,
        Predecessor,
    };

    const char *refusalText(Refusal why)
    {
        switch (why) {
        case Refusal::Position:
            return "цикл или шаг вне хранилища данных";
        case Refusal::Range:
            return "номер диапазона вне таблиц прибора";
        case Refusal::PulseSeries:
            return "импульсная серия или окно усреднения вне хранилища данных";
        case Refusal::Predecessor:
            return "нет записи, которая должна ей предшествовать";
        }
        // Reached by a value outside the enumeration; the switch covers each named one.
        return "";
    }

    /// The store limits, one bit each in DecodeState::ReportedLimits.
    enum class Limit : std::uint8_t {
        Points = 1,
        Cycles = 2,
        PhysicalCycles = 4,
    };

    // The texts open with a full stop because reachLimit appends them to the percentage loaded.
    const char *limitText(Limit limit)
    {
        switch (limit) {
        case Limit::Points:
            return ". Загрузка прекращена по превышению максимального количества точек данных!";
        case Limit::Cycles:
            return ". Загрузка прекращена по превышению максимального количества программных "
                   "циклов!";
        case Limit::PhysicalCycles:
            return ". Загрузка прекращена по превышению максимального количества физических "
                   "циклов!";
        }
        return "";
    }

    double wide(float x)
    {
        return static_cast<double>(x);
    }

    /// The high part of a 64-bit pair, as the pair's first record carries it.
    std::int64_t highPart(std::uint32_t word)
    {
        // Shifted as unsigned, so that a set top bit becomes the sign: a word of 1 gives
        // 4294967296 and 0xFFFFFFFF gives -4294967296.
        return static_cast<std::int64_t>(std::uint64_t{word} << 32);
    }

    std::uint32_t highWordOf(std::int64_t high)
    {
        // Undoes highPart, giving back the word that SignedPairValue joins with the low part.
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(high) >> 32);
    }

    bool potentialRangeKnown(const instrument::DeviceConfig &config, int range)
    {
        using Table = decltype(instrument::ChannelConstants::PotentialAdcGain);
        // Two different conditions: the instrument must have the range, and the index must lie
        // inside the table of constants that the conversion reads. decltype names the table's type
        // without needing an object.
        return config.hasPotentialRange(range) && Table::contains(range);
    }

    bool currentRangeKnown(const instrument::DeviceConfig &config, int range)
    {
        using Table = decltype(instrument::ChannelConstants::CurrentAdcGain);
        return config.hasCurrentRange(range) && Table::contains(range);
    }

    bool holdsPoints(const ChannelData &data)
    {
        // Stops at the first step that has a DC or AC point; an empty run costs a look at every
        // cycle and step.
        for (int cycle = 1; cycle <= MaxRecordedCycles; ++cycle)
            for (int step = 1; step <= MaxSteps; ++step)
                if (const StepData *found = data.findStep(cycle, step))
                    if (found->DcPointCount > 0 || found->AcPointCount > 0)
                        return true;
        return false;
    }

    /// The block name's characters from the instrument, without blanks, as UTF-8.
    std::string blockName(const std::array<char, 24> &chars)
    {
        // Blanks inside the name go as well as those around it: "AB C " becomes "ABC". They are
        // removed while each character is still one byte, before the conversion.
        std::string kept;
        for (char c : chars)
            if (c != ' ' && c != '\0')
                kept += c;
        return common::cp1251ToUtf8(kept);
    }

} // namespace

// Keeps fewer decimals as the value grows: two at first, one above 1000, none above 10000. Each
// threshold looks at the value already rounded, so 12.3456 gives 12.35, 1234.567 goes through
// 1234.57 to 1234.6, and 12345.67 goes through 12345.7 to 12346.
double RoundPercent(double x)
{
    x = std::nearbyint(x * 100.0) / 100.0;
    if (std::fabs(x) > 100.0)
        x = std::nearbyint(x * 100.0) / 100.0;
    if (std::fabs(x) > 1000.0)
        x = std::nearbyint(x * 10.0) / 10.0;
    if (std::fabs(x) > 10000.0)
        x = std::nearbyint(x);
    return x;
}

/// One block of one channel: holds the channel's lock while it files the records, and keeps the
/// latest point for all channels until the block is done.
class RecordDecoder::Pass
{
public:
    Pass(RecordDecoder &decoder, int ch)
        : m_d(decoder),
          m_ch(ch),
          m_channel(decoder.m_store.channel(ch)),
          m_data(&**m_channel)
    { }

    void run(std::span<const std::uint8_t> bytes);
    /// Releases the channel and publishes the latest point.
    void finish();

private:
    // Goes through m_data at each call, so it follows when blockStart takes the channel anew. A
    // reference kept across apply would not.
    DecodeState &state() { return m_data->Decode; }

    /// Applies one record; false for the end marker, after which nothing more is applied.
    bool apply(const DataRecord &r);

    void post(const std::string &text, std::uint8_t showInMemo)
    {
        m_d.m_shared.Log.PostLog(text, showInMemo);
    }

    void refuse(const DataRecord &r, Refusal why);
    void reachLimit(Limit limit);

    /// The step records are filed under, or nullptr (refusing `r`) when it is outside the store.
    StepData *stepFor(const DataRecord &r);
    /// True when the ranges in force can convert; otherwise refuses `r`.
    bool rangesUsable(const DataRecord &r);

    double potential(std::int64_t raw)
    {
        return RawToPotential(
                m_d.m_constants, m_d.m_config, state().PotentialRangeIndex, m_ch, raw);
    }

    double current(std::int32_t raw)
    {
        return RawToCurrent(m_d.m_constants, m_d.m_config, raw, state().CurrentRangeIndex, m_ch);
    }

    // Must be called whenever the cycle, the step or the store's contents change, or stepFor would
    // go on filing under the previous step.
    void forgetStep() { m_stepLooked = false; }

    void point(const DataRecord &r);
    void pointCurrent(const DataRecord &r);
    void checkMains(StepData &step, std::uint8_t tag, float time);
    void stepStart(const DataRecord &r);
    void recordedCycle(const DataRecord &r);
    void stepMode(const DataRecord &r);
    void ranges(const DataRecord &r);
    void openCircuitPotential(const DataRecord &r);
    void settling(const DataRecord &r);
    void scanRate(const DataRecord &r, double rate);
    void scanRateLow(const DataRecord &r);
    void workTime(const DataRecord &r);
    void chargeLow(const DataRecord &r);
    void pulseSetup(const DataRecord &r);
    void pulseAverage(const DataRecord &r);
    void pulseDifference(const DataRecord &r);
    void frequencyLow(const DataRecord &r);
    void repeatReading(const DataRecord &r);
    /// The four components received last, corrected at frequency f: (Re, Im).
    std::pair<double, double> correct(double f);
    void stepEnd(const DataRecord &r, const StepEndReason &reason);
    void blockStart(const DataRecord &r);
    void blockEnd();

    RecordDecoder &m_d;
    int m_ch;
    // Optional so that the lock can be let go before the pass ends, and taken again in blockStart.
    std::optional<LiveDataStore::Channel> m_channel;
    ChannelData *m_data;
    StepData *m_step = nullptr;
    // Tells "not looked up yet" from "looked up and outside the store", both of which leave m_step
    // null.
    bool m_stepLooked = false;
    // Empty until a record of this block sets it; finish then leaves the store's value as it was.
    // The two members below work alike.
    std::optional<double> m_lastTime;
    std::optional<double> m_lastWorkTime;
    std::optional<std::array<double, 3>> m_lastImpedance; ///< Re, Im, frequency
};

void RecordDecoder::DecodeDataRecords(int ch, std::span<const std::uint8_t> bytes)
{
    Pass pass(*this, ch);
    // Lowered while records are being filed and raised once finish has published, so a reader of
    // the flag is told of whole blocks.
    m_shared.NewDataDecoded = 0;
    pass.run(bytes);
    pass.finish();
    m_shared.NewDataDecoded = 1;
    m_shared.Signals.RedrawRequested = 1;
}

void RecordDecoder::Pass::run(std::span<const std::uint8_t> bytes)
{
    std::size_t at = 0;
    // A record cut by the end of the previous block is completed first. With 3 bytes held,
    // DataRecordSize - 3 are taken from the front of this block, and the loop below starts after
    // them.
    if (DecodeState &s = state(); s.PartialRecordSize > 0) {
        auto held = static_cast<std::size_t>(s.PartialRecordSize);
        std::size_t missing = DataRecordSize - held;
        // Still not a whole record: the bytes join those held, and decoding waits for the next
        // block.
        if (bytes.size() < missing) {
            std::copy(bytes.begin(), bytes.end(), s.PartialRecord.begin() + held);
            s.PartialRecordSize += static_cast<std::int32_t>(bytes.size());
            return;
        }
        std::array<std::uint8_t, DataRecordSize> joined{};
        std::copy_n(s.PartialRecord.begin(), held, joined.begin());
        std::copy_n(bytes.begin(), missing, joined.begin() + held);
        // Cleared before the record is applied, so the same bytes cannot be joined a second time
        // whichever way apply returns.
        s.PartialRecordSize = 0;
        at = missing;
        if (!apply(DataRecord::fromBytes(joined.data())))
            return;
    }
    // `at` never exceeds the block's size, so the unsigned subtraction cannot wrap. When apply
    // returns false, the rest of the block is dropped without being kept as a partial record.
    for (; bytes.size() - at >= DataRecordSize; at += DataRecordSize)
        if (!apply(DataRecord::fromBytes(bytes.data() + at)))
            return;
    // Fetched again, since a BlockStart record in the loop may have released and retaken the
    // channel. Fewer than DataRecordSize bytes are left, possibly none.
    DecodeState &s = state();
    std::copy(
            bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), s.PartialRecord.begin());
    s.PartialRecordSize = static_cast<std::int32_t>(bytes.size() - at);
}

void RecordDecoder::Pass::finish()
{
    // The channel is let go before the store's own setters are called; m_data must not be used
    // after this.
    m_channel.reset();
    LiveDataStore &store = m_d.m_store;
    if (m_lastTime)
        store.setLastPointTime(*m_lastTime);
    if (m_lastImpedance)
        store.setLastImpedance((*m_lastImpedance)[0], (*m_lastImpedance)[1], (*m_lastImpedance)[2]);
    if (m_lastWorkTime)
        store.setLastWorkTime(*m_lastWorkTime);
}

bool RecordDecoder::Pass::apply(const DataRecord &r)
{
    DecodeState &s = state();
    switch (r.Tag) {
    case RecordTag::Point:
    case RecordTag::ChargedPoint:
    case RecordTag::SteppedPoint:
    case RecordTag::TimedPoint:
    case RecordTag::PotentialPointFast:
    case RecordTag::PotentialPoint:
        point(r);
        break;
    case RecordTag::PointCurrentFast:
    case RecordTag::PointCurrent:
        pointCurrent(r);
        break;
    case RecordTag::StepStart:
        stepStart(r);
        break;
    case RecordTag::RecordedCycle:
        recordedCycle(r);
        break;
    case RecordTag::StepMode:
        stepMode(r);
        break;
    case RecordTag::Ranges:
        ranges(r);
        break;
    case RecordTag::SampleTicks:
        s.SampleInterval = SampleIntervalFromTicks(r.highWord());
        // The first point of a step lies one interval after its start, not at zero.
        s.PointTime = s.SampleInterval;
        break;
    case RecordTag::SampleMilliseconds:
        s.SampleInterval = r.signed32() / 1000.0;
        s.PointTime = s.SampleInterval;
        m_lastTime = 0.0;
        break;
    case RecordTag::PauseMilliseconds:
        // After a point PointTime already stands one interval ahead, so that interval is taken
        // back and the pause put in its place. With 0.5 s sampling and the last point at 2.0,
        // PointTime is 2.5; a pause of 3000 ms makes it 5.0, three seconds after that point.
        s.PointTime = s.PointTime + r.signed32() / 1000.0 - s.SampleInterval;
        break;
    case RecordTag::TimeStep:
    case RecordTag::AbsoluteTime:
        // Both tags fill the same field; the point's own tag decides its meaning. SteppedPoint
        // adds it to the running time, TimedPoint takes it as the time itself.
        s.ExplicitTime = r.signed32() / 1000.0;
        break;
    case RecordTag::TimeRestart:
        m_lastTime = 0.0;
        break;
    case RecordTag::OcpBefore:
    case RecordTag::OcpAfter:
        openCircuitPotential(r);
        break;
    case RecordTag::Settling:
        settling(r);
        break;
    case RecordTag::ScanRateHigh:
        s.ScanRateHigh = highPart(r.word32());
        // Lets the next ScanRateLow through; that record clears it again, so each high part serves
        // one low part.
        s.ScanRateHighPending = true;
        break;
    case RecordTag::ScanRateLow:
        scanRateLow(r);
        break;
    case RecordTag::ScanRateMicro:
    case RecordTag::ScanRateMantissa:
        scanRate(r, SweepRateFromMantissa(r));
        break;
    case RecordTag::WorkTime:
        workTime(r);
        break;
    case RecordTag::ChargeHigh:
        s.ChargeHigh = highPart(r.word32());
        s.ChargeHighPending = true;
        break;
    case RecordTag::ChargeLow:
        chargeLow(r);
        break;
    case RecordTag::PulseSetup:
        pulseSetup(r);
        break;
    case RecordTag::PulseAverage:
        pulseAverage(r);
        break;
    case RecordTag::VoltageInPhase:
    case RecordTag::VoltageInPhaseAlt:
        // The four components are just stored here and in the cases below; FrequencyLow or
        // RepeatReading later corrects whatever was received last.
        s.AcVoltageRe = static_cast<double>(r.offset32());
        break;
    case RecordTag::VoltageQuadrature:
    case RecordTag::VoltageQuadratureAlt:
        s.AcVoltageIm = static_cast<double>(r.offset32());
        break;
    case RecordTag::CurrentInPhase:
    case RecordTag::CurrentInPhaseAlt:
        s.AcCurrentRe = static_cast<double>(r.offset32());
        break;
    case RecordTag::CurrentQuadrature:
    case RecordTag::CurrentQuadratureAlt:
        s.AcCurrentIm = static_cast<double>(r.offset32());
        break;
    case RecordTag::FrequencyHigh:
        s.FrequencyHigh = std::uint64_t{r.word32()} << 32;
        s.FrequencyHighReceived = true;
        // A new frequency ends the averaging of the previous point, so a RepeatReading that comes
        // before the new FrequencyLow is refused.
        s.AcRepeatCount = 0;
        s.AcReSum = 0.0;
        s.AcImSum = 0.0;
        break;
    case RecordTag::FrequencyLow:
        frequencyLow(r);
        break;
    case RecordTag::RepeatReading:
        repeatReading(r);
        break;
    case RecordTag::AnalyserError:
    case RecordTag::AnalyserAction:
        m_d.m_store.FraMessages.append(FraMessageText(r, m_d.m_config));
        m_d.m_shared.Signals.FraMessagesArrived = 1;
        break;
    case RecordTag::BlockStart:
        blockStart(r);
        break;
    case RecordTag::EndOfData:
        // Asks for the download to stop and drops any partial record, so nothing of this run is
        // joined to bytes that come later.
        s.DownloadStop = 1;
        s.PartialRecordSize = 0;
        return false;
    default:
        // The position counts from 1, and 0 means the tag is not of this family, hence the "- 1"
        // for the array. The families are tried in turn, and a tag that belongs to none is passed
        // over without a message.
        if (int at = ExperimentInfoPosition(r.Tag); at > 0) {
            std::ranges::copy(r.chars(), m_data->ExperimentInfo.begin() + (at - 1));
            // The name is announced with the last header part, when the parts before it have been
            // copied.
            if (r.Tag == RecordTag::HeaderLast)
                m_d.m_shared.Signals.NameArrived[m_ch] = 1;
        } else if (int first = BlockNamePosition(r.Tag); first > 0) {
            std::ranges::copy(r.chars(), s.BlockNameChars.begin() + (first - 1));
            if (r.Tag == RecordTag::BlockNameLast)
                blockEnd();
        } else if (const StepEndReason *reason = FindStepEndReason(r.Tag)) {
            stepEnd(r, *reason);
        }
        break;
    }
    return true;
}

void RecordDecoder::Pass::refuse(const DataRecord &r, Refusal why)
{
    DecodeState &s = state();
    // One message per tag, whatever the reason: a stream of thousands of points in an unknown
    // range leaves a single line in the log. A second reason for the same tag is not logged
    // either.
    if (s.ReportedTags.test(r.Tag))
        return;
    s.ReportedTags.set(r.Tag);
    post("Канал: " + std::to_string(m_ch) + ", запись данных с меткой " + std::to_string(r.Tag)
                    + " не применена: " + refusalText(why),
            1);
}

void RecordDecoder::Pass::reachLimit(Limit limit)
{
    DecodeState &s = state();
    // Set on each call, before the check for a repeated message, so the stop request stands even
    // when the text was already posted.
    s.DownloadStop = 1;
    auto bit = static_cast<std::uint8_t>(limit);
    if ((s.ReportedLimits & bit) != 0)
        return;
    // Limits add up as bits: Points and then PhysicalCycles leave 5, and each is still reported
    // once.
    s.ReportedLimits = static_cast<std::uint8_t>(s.ReportedLimits | bit);
    double percent = RoundPercent(m_d.m_shared.DataReadPointer[m_ch] * 100.0 / DataMemoryBytes);
    post("Канал: " + std::to_string(m_ch) + ", загрузка %: " + m_d.m_shared.numberText(percent)
                    + limitText(limit),
            1);
}

// Looks the step up once and keeps the answer, null included, until forgetStep. An invalid cycle
// or step is stored as 0 by recordedCycle and stepStart, which is how the records after it end up
// refused here.
StepData *RecordDecoder::Pass::stepFor(const DataRecord &r)
{
    if (!m_stepLooked) {
        m_step = m_data->step(state().RecordCycle, m_data->CurrentStep);
        m_stepLooked = true;
    }
    if (!m_step)
        refuse(r, Refusal::Position);
    return m_step;
}

// Handlers call this before converting, because the range indexes select entries in the constants'
// tables.
bool RecordDecoder::Pass::rangesUsable(const DataRecord &r)
{
    const DecodeState &s = state();
    if (potentialRangeKnown(m_d.m_config, s.PotentialRangeIndex)
            && currentRangeKnown(m_d.m_config, s.CurrentRangeIndex))
        return true;
    refuse(r, Refusal::Range);
    return false;
}

void RecordDecoder::Pass::point(const DataRecord &r)
{
    StepData *step = stepFor(r);
    if (!step || !rangesUsable(r))
        return;
    DecodeState &s = state();
    const std::uint8_t tag = r.Tag;
    // These two tags spend the whole 32-bit word on the potential; the current follows in a
    // PointCurrent record. The other tags carry the potential in the high word and the current in
    // the low one.
    const bool potentialOnly =
            tag == RecordTag::PotentialPointFast || tag == RecordTag::PotentialPoint;
    // Stepped and timed points carry a current in any mode. For the remaining ones control kind 0
    // means there is none, and 0 is stored.
    const bool withCurrent = tag == RecordTag::SteppedPoint || tag == RecordTag::TimedPoint
            || (!potentialOnly && s.StepControlKind != 0);

    DcPoint added;
    added.E = static_cast<float>(potentialOnly ? potential(r.word32()) : potential(r.highWord()));
    added.I = withCurrent ? static_cast<float>(current(r.lowWord())) : 0.0F;
    switch (tag) {
    case RecordTag::SteppedPoint:
        // The time is moved on before it is used here, while the sampled points below use it first
        // and then advance it for the next point.
        s.PointTime += s.ExplicitTime;
        added.t = static_cast<float>(s.PointTime);
        break;
    case RecordTag::TimedPoint:
        s.PointTime = s.ExplicitTime;
        added.t = static_cast<float>(s.PointTime);
        break;
    case RecordTag::PotentialPointFast:
        added.t = static_cast<float>(s.PointTime);
        s.PointTime += FastPointInterval;
        break;
    default:
        added.t = static_cast<float>(s.PointTime);
        s.PointTime += s.SampleInterval;
        break;
    }

    // Points are numbered from 1. stepStart sets the index back to 0, so the first point of a step
    // gets number 1.
    const std::int32_t n = ++s.PointIndex;
    step->setDcPointCount(n);
    step->setDcPoint(n, added);
    StepSummary &summary = step->Summary;
    summary.PointCount = n;
    // A charged point adds current times the sample interval, a timed point adds nothing, and the
    // rest add a trapezoid with the point before. For stepped points of 2 at 0.5 s and 4 at 1.0 s
    // that is 0.5 * (2 + 4) / 2 = 1.5.
    if (tag == RecordTag::ChargedPoint) {
        summary.Charge += wide(added.I) * s.SampleInterval;
    } else if (tag != RecordTag::TimedPoint && n > 1) {
        DcPoint before = *step->dcPoint(n - 1);
        summary.Charge += (wide(added.t) - wide(before.t)) * (wide(before.I) + wide(added.I)) / 2.0;
    }
    summary.LastTime = wide(added.t);

    if (potentialOnly) {
        m_lastTime = wide(added.t);
        // Allows the PointCurrent record that completes this point. The point joins the ring
        // there, since its current is not known yet.
        s.PotentialPointOpened = true;
    } else if (tag != RecordTag::ChargedPoint) {
        m_lastTime = wide(added.t);
        m_data->PointRing.append(wide(added.E), wide(added.I));
    }
    // A step of exactly MaxStepPoints is still within the limit; the next point asks for the stop.
    if (n > MaxStepPoints)
        reachLimit(Limit::Points);
    if (tag == RecordTag::Point || potentialOnly)
        checkMains(*step, tag, added.t);
}

void RecordDecoder::Pass::checkMains(StepData &step, std::uint8_t tag, float time)
{
    const std::int32_t count = step.DcPointCount;
    // Mains pickup is looked for from half a second on and while sampling is faster than one 50 Hz
    // period, 0.02 s. Both count conditions together make the first check fall on point 200, then
    // 300 and so on, each over the last 101 points.
    if (!(time > 0.5F && state().SampleInterval < 0.02 && count > MainsWindow
                && count % MainsWindow == 0))
        return;
    SharedState &shared = m_d.m_shared;
    // For potential-only points the current of the newest point has not come yet, so no pickup is
    // worked out: the value is zeroed and the channel signal cleared.
    if (tag != RecordTag::Point) {
        shared.MainsPickup[m_ch] = 0.0;
        shared.Signals.MainsPickupChannel = 0;
        return;
    }
    auto parts = SineComponents(
            step.Series.t, step.Series.I, count - MainsWindow, count, MainsFrequency);
    double fullScale = m_d.m_config.currentRange(state().CurrentRangeIndex).FullScale;
    // Without a fit, or without a full scale to divide by, the previous value stays.
    if (!parts || fullScale <= 0.0)
        return;
    // The amplitude as a fraction of the current range: components of 3 and 4 on a full scale of
    // 100 give 0.05.
    shared.MainsPickup[m_ch] = std::hypot(parts->SineInPhase, parts->SineQuadrature) / fullScale;
    shared.Signals.MainsPickupChannel = static_cast<std::uint8_t>(m_ch);
}

void RecordDecoder::Pass::pointCurrent(const DataRecord &r)
{
    StepData *step = stepFor(r);
    if (!step)
        return;
    const DecodeState &s = state();
    // A current needs a potential point filed in this step. stepStart clears the flag, so a
    // current that arrives right after a step change cannot alter an older point.
    if (!s.PotentialPointOpened || !step->dcPoint(s.PointIndex)) {
        refuse(r, Refusal::Predecessor);
        return;
    }
    if (!rangesUsable(r))
        return;
    step->setDcCurrent(s.PointIndex, static_cast<float>(current(r.signed32())));
    // Read back after the current is set, so the ring gets the pair as stored.
    DcPoint completed = *step->dcPoint(s.PointIndex);
    m_data->PointRing.append(wide(completed.E), wide(completed.I));
}

void RecordDecoder::Pass::stepStart(const DataRecord &r)
{
    DecodeState &s = state();
    // Comes first, because the cached step belongs to the step that has just ended.
    forgetStep();
    s.PointIndex = 0;
    s.PointTime = s.SampleInterval;
    s.PotentialPointOpened = false;
    if (!isStep(r.B1)) {
        // Held out of the store, and so is every data record until the next valid step.
        m_data->CurrentStep = 0;
        refuse(r, Refusal::Position);
        return;
    }
    m_data->CurrentStep = r.B1;
    // CurrentStep is already the new one, so this looks up the new step. The cycle is marked used
    // after that succeeds, which leaves a refused record without a trace in the store.
    StepData *step = stepFor(r);
    if (!step)
        return;
    m_data->setCycleUsed(s.RecordCycle);
    auto physical = static_cast<std::int32_t>(r.low24());
    step->PhysicalCycleNumber = physical;
    step->Summary.PhysicalCycle = physical;
    // The number is filed before the limit is tested, so the step that passes it still shows its
    // physical cycle.
    if (physical > MaxPhysicalCycle)
        reachLimit(Limit::PhysicalCycles);
}

void RecordDecoder::Pass::recordedCycle(const DataRecord &r)
{
    DecodeState &s = state();
    forgetStep();
    auto cycle = static_cast<std::int32_t>(r.low24());
    if (!isRecordedCycle(cycle)) {
        // Records of this cycle are held out of the store until a valid cycle comes.
        s.RecordCycle = 0;
        // A cycle beyond the store means the run has outgrown it, so the download is stopped. Any
        // other invalid number, such as 0, is refused and the stream goes on.
        if (cycle > MaxRecordedCycles)
            reachLimit(Limit::Cycles);
        else
            refuse(r, Refusal::Position);
        return;
    }
    s.RecordCycle = cycle;
    m_data->setCycleUsed(cycle);
    // CurrentCycle does not go back: after cycle 5, a record for cycle 3 files its data under 3
    // while CurrentCycle stays 5.
    m_data->CurrentCycle = std::max(m_data->CurrentCycle, cycle);
}

void RecordDecoder::Pass::stepMode(const DataRecord &r)
{
    DecodeState &s = state();
    s.StepTechnique = r.B1;
    s.StepControlKind = r.B2;
    // Kind 2 sets the flag, 0, 1 and 3 clear it, and a kind above 3 leaves it as it was.
    // scanRateLow picks its units by this flag, so the mode has to arrive before the scan rate.
    if (r.B2 == 2)
        s.GalvanostaticStep = 1;
    else if (r.B2 <= 3)
        s.GalvanostaticStep = 0;
    // The decode state above is updated even when the step is outside the store, because later
    // records are read by it.
    if (StepData *step = stepFor(r)) {
        step->ControlKindGrid = r.B2;
        step->Summary.ControlKind = r.B2;
        step->Summary.Technique = r.B1;
    }
}

void RecordDecoder::Pass::ranges(const DataRecord &r)
{
    // Both indexes are checked before either is stored. After a refusal the previous pair stays in
    // force, and points go on being converted with it.
    if (!potentialRangeKnown(m_d.m_config, r.B1) || !currentRangeKnown(m_d.m_config, r.B2)) {
        refuse(r, Refusal::Range);
        return;
    }
    DecodeState &s = state();
    s.PotentialRangeIndex = r.B1;
    s.CurrentRangeIndex = r.B2;
    // The pause counts once two points of the step have been filed; a range set before that does
    // not shift the time.
    if (s.PointIndex > 1)
        s.PointTime += RangeChangePause;
}

void RecordDecoder::Pass::openCircuitPotential(const DataRecord &r)
{
    StepData *step = stepFor(r);
    if (!step || !rangesUsable(r))
        return;
    // 0 means "not measured", so a measured 0 is stored as half a resolution step.
    double v = potential(r.highWord());
    if (v == 0.0)
        v = m_d.m_config.potentialRange(state().PotentialRangeIndex).Resolution / 2.0;
    if (r.Tag == RecordTag::OcpBefore)
        step->OcpBefore = step->Summary.OcpBefore = v;
    else
        step->OcpAfter = step->Summary.OcpAfter = v;
}

void RecordDecoder::Pass::settling(const DataRecord &r)
{
    StepData *step = stepFor(r);
    if (!step || !rangesUsable(r))
        return;
    const DecodeState &s = state();
    double e = potential(r.highWord());
    // A zero is replaced here too, but by other amounts than in openCircuitPotential: a full
    // resolution step for the potential and a tenth of one for the current.
    if (e == 0.0)
        e = m_d.m_config.potentialRange(s.PotentialRangeIndex).Resolution;
    double i = current(r.lowWord());
    if (i == 0.0)
        i = m_d.m_config.currentRange(s.CurrentRangeIndex).Resolution / 10.0;
    step->SettlingPotential = step->Summary.SettlingPotential = e;
    step->SettlingCurrent = step->Summary.SettlingCurrent = i;
}

// Shared by the tags that carry the rate in one record and by scanRateLow, which joins it from
// two.
void RecordDecoder::Pass::scanRate(const DataRecord &r, double rate)
{
    if (StepData *step = stepFor(r))
        step->ScanRate = step->Summary.ScanRate = rate;
}

void RecordDecoder::Pass::scanRateLow(const DataRecord &r)
{
    DecodeState &s = state();
    if (!s.ScanRateHighPending) {
        refuse(r, Refusal::Predecessor);
        return;
    }
    // Used up even if the step turns out to be outside the store, so a stray second low part is
    // refused.
    s.ScanRateHighPending = false;
    // The field now holds the joined value, not the high part alone.
    s.ScanRateHigh = SignedPairValue(highWordOf(s.ScanRateHigh), r.word32());
    scanRate(r,
            s.GalvanostaticStep == 0 ? MicroUnitsToFloat(s.ScanRateHigh)
                                     : FineUnitsToFloat(s.ScanRateHigh, m_d.m_config.NoiseMeter));
}

void RecordDecoder::Pass::workTime(const DataRecord &r)
{
    StepData *step = stepFor(r);
    if (!step)
        return;
    // Milliseconds to seconds: 90500 gives 90.5.
    double seconds = r.word32() / 1000.0;
    step->WorkTime = step->Summary.WorkTime = seconds;
    m_lastWorkTime = seconds;
}

void RecordDecoder::Pass::chargeLow(const DataRecord &r)
{
    DecodeState &s = state();
    if (!s.ChargeHighPending) {
        refuse(r, Refusal::Predecessor);
        return;
    }
    s.ChargeHighPending = false;
    // Joined as in scanRateLow: the high word is recovered from the stored value and combined with
    // this record's low word. Dividing by 1e12 turns a count of 2500000000000 into 2.5.
    s.ChargeHigh = SignedPairValue(highWordOf(s.ChargeHigh), r.word32());
    if (StepData *step = stepFor(r))
        step->InstrumentCharge = static_cast<double>(s.ChargeHigh) / 1e12;
}

void RecordDecoder::Pass::pulseSetup(const DataRecord &r)
{
    StepData *step = stepFor(r);
    if (!step)
        return;
    DecodeState &s = state();
    // The first averaged series is filed as the next step, which takes the physical cycle.
    if (StepData *next = m_data->step(s.RecordCycle, m_data->CurrentStep + 1)) {
        next->PhysicalCycleNumber = step->PhysicalCycleNumber;
        next->Summary.PhysicalCycle = step->Summary.PhysicalCycle;
    }
    // The averaged series start again from point 1.
    s.PulsePointCount.fill(0);
    s.PulseSkip = r.B2;
    // Kept within 1..MaxPulseWindow: 0 becomes 1 and 250 becomes 100. A window below 1 therefore
    // tells pulseAverage that no setup has come.
    s.PulseWindow = std::clamp<std::int32_t>(r.B3, 1, MaxPulseWindow);
}

// Averages the newest points of the current step into one point of series k, which is filed as
// step CurrentStep + k of the same cycle.
void RecordDecoder::Pass::pulseAverage(const DataRecord &r)
{
    StepData *step = stepFor(r);
    if (!step)
        return;
    DecodeState &s = state();
    const int k = r.B1;
    StepData *series = k >= 1 && k <= MaxPulseSeries
            ? m_data->step(s.RecordCycle, m_data->CurrentStep + k)
            : nullptr;
    if (s.PulseWindow < 1) {
        refuse(r, Refusal::Predecessor);
        return;
    }
    const std::int32_t count = step->DcPointCount;
    const std::int32_t window = std::min(s.PulseWindow, count);
    // The newest PulseSkip points are left out. With 50 points, a skip of 5 and a window of 10,
    // points 36 to 45 are averaged.
    const std::int32_t last = count - s.PulseSkip;
    const std::int32_t first = last - window + 1;
    // Covers a step without points, where the window shrinks to 0, and a skip that pushes the
    // window before point 1: 50 points, skip 45 and window 10 would start at -4.
    if (!series || window < 1 || first < 1) {
        refuse(r, Refusal::PulseSeries);
        return;
    }
    s.PulseWindow = window;

    double sumE = 0.0;
    double sumI = 0.0;
    double sumT = 0.0;
    for (std::int32_t i = first; i <= last; ++i) {
        DcPoint p = *step->dcPoint(i);
        sumE += wide(p.E);
        sumI += wide(p.I);
        sumT += wide(p.t);
    }
    // Each series counts its own points; pulseDifference compares these counts.
    const std::int32_t m = ++s.PulsePointCount[static_cast<std::size_t>(k - 1)];
    series->setDcPointCount(m);
    series->setDcPoint(m,
            {static_cast<float>(sumE / window), static_cast<float>(sumI / window),
                    static_cast<float>(sumT / window)});
    series->Summary.PointCount = m;
    pulseDifference(r);
}

// Runs after each average but acts when series 1 and 2 have equally many points, which is when a
// pair is complete. With 3 points against 2 it returns; the third point of series 2 then yields
// difference point 3. The result is filed as step CurrentStep + 3, with the mean potential and
// time and the first current less the second: 5 and 3 give 2.
void RecordDecoder::Pass::pulseDifference(const DataRecord &r)
{
    DecodeState &s = state();
    const std::int32_t q = s.PulsePointCount[0];
    if (q < 1 || s.PulsePointCount[1] != q)
        return;
    const int step = m_data->CurrentStep;
    const StepData *first = m_data->findStep(s.RecordCycle, step + 1);
    const StepData *second = m_data->findStep(s.RecordCycle, step + 2);
    StepData *difference = m_data->step(s.RecordCycle, step + 3);
    std::optional<DcPoint> a = first ? first->dcPoint(q) : std::nullopt;
    std::optional<DcPoint> b = second ? second->dcPoint(q) : std::nullopt;
    if (!difference || !a || !b) {
        refuse(r, Refusal::PulseSeries);
        return;
    }
    s.PulsePointCount[2] = q;
    difference->setDcPointCount(q);
    difference->setDcPoint(q,
            {static_cast<float>((wide(a->E) + wide(b->E)) / 2.0),
                    static_cast<float>(wide(a->I) - wide(b->I)),
                    static_cast<float>((wide(a->t) + wide(b->t)) / 2.0)});
}

// Both callers check rangesUsable first, because the two range indexes select the calibration and
// the scale. The correction works in the decoder's own area: the inputs are put there, and the
// result is read from it after the call.
std::pair<double, double> RecordDecoder::Pass::correct(double f)
{
    const DecodeState &s = state();
    const int p = s.PotentialRangeIndex;
    const int c = s.CurrentRangeIndex;
    // Variant 1 applies when the analyser's value is below the current range index, variant 2
    // otherwise.
    const int variant = m_d.m_analyser.AnalyserVariant.load() < c ? 1 : 2;
    ImpedanceCorrection &area = m_d.m_correction;
    area.VoltageInPhase = s.AcVoltageRe;
    area.VoltageQuadrature = s.AcVoltageIm;
    area.CurrentInPhase = s.AcCurrentRe;
    area.CurrentQuadrature = s.AcCurrentIm;
    // A range pair without calibration falls back to a default-constructed pair instead of
    // refusing the point.
    AnalyserCalibrationPair pair =
            CalibrationPair(m_d.m_constants, p, c).value_or(AnalyserCalibrationPair{});
    CorrectImpedance(variant, pair.A, pair.B, ImpedanceScale(m_d.m_constants, m_d.m_config, p, c),
            f, m_d.m_config.ChassisTypeCode, area);
    return {area.CorrectedRe, area.CorrectedIm};
}

void RecordDecoder::Pass::frequencyLow(const DataRecord &r)
{
    StepData *step = stepFor(r);
    if (!step)
        return;
    DecodeState &s = state();
    if (!s.FrequencyHighReceived) {
        refuse(r, Refusal::Predecessor);
        return;
    }
    if (!rangesUsable(r))
        return;
    // The low half of the stored high part is zero, so the addition joins the two words without a
    // carry.
    const double f = FrequencyFromPair(s.FrequencyHigh + r.word32());
    auto [re, im] = correct(f);
    const std::int32_t n = step->AcPointCount + 1;
    step->setAcPointCount(n);
    step->setAcPoint(n, {static_cast<float>(re), static_cast<float>(im), static_cast<float>(f)});
    m_lastImpedance = {re, im, f};
    // Starts the averaging: this reading is the first, and each RepeatReading adds to these sums.
    s.AcReSum = re;
    s.AcImSum = im;
    s.AcRepeatCount = 1;
}

void RecordDecoder::Pass::repeatReading(const DataRecord &r)
{
    StepData *step = stepFor(r);
    if (!step)
        return;
    DecodeState &s = state();
    const std::int32_t n = step->AcPointCount;
    std::optional<AcPoint> point = step->acPoint(n);
    // Needs a point that frequencyLow has filed since the last FrequencyHigh; without it there is
    // nothing to average with.
    if (!point || s.AcRepeatCount < 1) {
        refuse(r, Refusal::Predecessor);
        return;
    }
    if (!rangesUsable(r))
        return;
    // The frequency is taken from the stored point, as the repeat belongs to the same one.
    auto [re, im] = correct(wide(point->F));
    s.AcReSum += re;
    s.AcImSum += im;
    s.AcRepeatCount += 1;
    // The mean of all readings so far, formed from sums kept in double rather than from the
    // rounded point. Readings of 10, 14 and 18 store 10, then 12, then 14.
    point->Re = static_cast<float>(s.AcReSum / s.AcRepeatCount);
    point->Im = static_cast<float>(s.AcImSum / s.AcRepeatCount);
    step->setAcPoint(n, *point);
    m_lastImpedance = {wide(point->Re), wide(point->Im), wide(point->F)};
}

// Files the long text with the step and the short one in its summary, then signals the text for
// this channel. A refused step signals nothing.
void RecordDecoder::Pass::stepEnd(const DataRecord &r, const StepEndReason &reason)
{
    StepData *step = stepFor(r);
    if (!step)
        return;
    step->StepEndText = reason.LongText;
    step->Summary.EndReason = reason.ShortText;
    m_d.m_shared.Signals.setLastStepEndText(m_ch, LastStepEndText(reason));
}

void RecordDecoder::Pass::blockStart(const DataRecord &r)
{
    SharedState &shared = m_d.m_shared;
    const std::uint8_t row = r.B1;
    post("Начинаю новый блок данных планировщика N " + std::to_string(row), 1);
    shared.Signals.PlanRowSelect = row;
    state().BlockRow = row;
    m_d.m_blocks.PlanRowRunning[m_ch] = row;
    // Written while the old lock is still held; it has to come before the reset below, after which
    // m_data is not valid.
    m_data->CurrentCycle = 0;
    m_d.m_analyser.clearResultFrequency();
    shared.AutosaveDone[m_ch] = 0;

    // The store empties the block's data under its own lock.
    m_channel.reset();
    m_d.m_store.clearRunData(m_ch);
    // The channel is locked again, and m_data and the cached step are renewed, since both were
    // obtained before the data was cleared.
    m_channel.emplace(m_d.m_store.channel(m_ch));
    m_data = &**m_channel;
    forgetStep();

    m_d.m_analyser.resetStatus();
    m_d.m_store.FraMessages.clear();
}

void RecordDecoder::Pass::blockEnd()
{
    const DecodeState &s = state();
    post("Закончен блок данных планировщика", 0);
    FinishedSchedulerBlock block;
    block.Channel = m_ch;
    block.BlockRow = s.BlockRow;
    // Set for the block of row 1 and for no other.
    block.SchedulerBlockSaving = s.BlockRow == 1 ? 1 : 0;
    // Row 3 with the characters "AB C" gives "_N3_ABC".
    block.SchedulerBlockName =
            "_N" + std::to_string(s.BlockRow) + "_" + blockName(s.BlockNameChars);
    post("F name of pl:" + block.SchedulerBlockName, 0);
    // A block without points has nothing to save; any other is handed over as its own copy,
    // so the next block can clear the store at once.
    if (!holdsPoints(*m_data))
        return;
    block.Data = std::make_shared<const ChannelData>(CopyChannelData(*m_data));
    m_d.m_blocks.post(std::move(block));
    m_d.m_shared.Signals.SummaryChannel = static_cast<std::uint8_t>(m_ch);
}

} // namespace ovalis::device
