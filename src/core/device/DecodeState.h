#pragma once

#include <array>
#include <bitset>
#include <cstdint>

namespace ovalis::device {

/// What the record decoder carries from one block of a channel's records to the next. It lives
/// in the channel's part of the live store, under the same lock as the data it files.
struct DecodeState
{
    std::int32_t RecordCycle = 0; ///< recorded cycle of the last record 32
    std::int32_t PointIndex = 0; ///< DC points of the current step so far
    std::int32_t PotentialRangeIndex = 1; ///< 1-based, from record 4
    std::int32_t CurrentRangeIndex = 1; ///< 1-based, from record 4
    std::int32_t StepTechnique = 0; ///< ModeKind of the step
    std::int32_t StepControlKind = 0; ///< ControlKind of the step
    std::uint8_t GalvanostaticStep = 0;
    double SampleInterval = 0.0; ///< s
    double PointTime = 0.0; ///< s, time the next point of the step gets
    double ExplicitTime = 0.0; ///< s, value of the last record 65 or 89
    std::int32_t DownloadStop = 0; ///< 1: the download of the channel must end
    double AcVoltageRe = 0.0;
    double AcVoltageIm = 0.0;
    double AcCurrentRe = 0.0;
    double AcCurrentIm = 0.0;
    std::uint64_t FrequencyHigh = 0; ///< upper part of the impedance frequency, 1e-12 Hz
    std::int32_t AcRepeatCount = 0;
    double AcReSum = 0.0;
    double AcImSum = 0.0;
    std::int64_t ChargeHigh = 0; ///< upper part of the instrument charge, then the whole value
    std::array<char, 24> BlockNameChars{};
    std::int32_t BlockRow = 0; ///< scheduler row of the last record 100
    std::int32_t PulseSkip = 0;
    std::int32_t PulseWindow = 0; ///< 1..100
    std::array<std::int32_t, 10> PulsePointCount{}; ///< derived series k at element k-1
    std::int64_t ScanRateHigh = 0; ///< upper part of the sweep rate, kept apart per channel

    // What keeps a broken or cut record stream from being filed in the wrong place.
    std::array<std::uint8_t, 4> PartialRecord{}; ///< bytes of a record the last block cut off
    std::int32_t PartialRecordSize = 0;
    bool ScanRateHighPending = false; ///< a high part waits for its low part
    bool ChargeHighPending = false;
    bool FrequencyHighReceived = false; ///< a frequency's high part arrived since the clear
    bool PotentialPointOpened = false; ///< the step has a point that waits for its current
    std::bitset<256> ReportedTags; ///< tags already reported as not applied
    std::uint8_t ReportedLimits = 0; ///< store limits already reported, one bit each

    /// The reset of a fresh run or download: position, ranges, time base, download stop, charge,
    /// a cut record and what was reported; the analyser, pulse and block fields keep their values.
    void clearForNewData()
    {
        RecordCycle = 0;
        PointIndex = 0;
        DownloadStop = 0;
        PointTime = 0.0;
        SampleInterval = 0.0;
        PotentialRangeIndex = 1;
        CurrentRangeIndex = 1;
        GalvanostaticStep = 0;
        ChargeHigh = 0;
        PartialRecordSize = 0;
        ScanRateHighPending = false;
        ChargeHighPending = false;
        FrequencyHighReceived = false;
        PotentialPointOpened = false;
        ReportedTags.reset();
        ReportedLimits = 0;
    }
};

} // namespace ovalis::device
