#pragma once

#include "core/common/Result.h"
#include "core/device/Link.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>

namespace ovalis::instrument {
struct DeviceConfig;
struct DeviceConstants;
} // namespace ovalis::instrument

namespace ovalis::device {

/// The analyser's latest measured components (instrument units) and frequencies.
struct AnalyserReadings
{
    double VoltageInPhase = 0.0;
    double VoltageQuadrature = 0.0;
    double CurrentInPhase = 0.0;
    double CurrentQuadrature = 0.0;
    double Frequency = 0.0; ///< Hz, of the result
    double WorkingFrequency = 0.0; ///< Hz, now being worked on (impedance information only)

    friend bool operator==(const AnalyserReadings &, const AnalyserReadings &) = default;
};

/// What the analyser reports about its progress.
struct AnalyserStatus
{
    std::uint8_t Gain = 0; ///< shown as "Диап. усиления " + value + " X"
    std::uint8_t Adc = 0; ///< shown as "АЦП" + value
    /// 1 none, 2 "Идет усиление", 3 "Идет оцифровка", 4 "Идет подготовка", 5 "Измерение Е
    /// Р.Ц.", 6 "Установление"
    std::uint8_t Phase = 1;
    std::int32_t SecondsAtFrequency = 0;
    std::int32_t FrequencyNumber = 0; ///< 0 = none
    std::int32_t FrequencyCount = 0;

    friend bool operator==(const AnalyserStatus &, const AnalyserStatus &) = default;
};

/// The last sampled sine pair as 12-bit codes; sample i (1-based) is element i - 1.
struct SineSamples
{
    static constexpr int Count = 100;
    std::array<double, Count> First{};
    std::array<double, Count> Second{};

    friend bool operator==(const SineSamples &, const SineSamples &) = default;
};

/// The set-up of the analyser's sine generator.
struct AnalyserSetup
{
    std::uint8_t Amplitude = 0; ///< amplitude code
    std::uint8_t SineOn = 0; ///< 1 on, 0 off
    std::uint8_t LowAmplitudeRange = 0; ///< 1 yes, 0 no
    double Frequency = 0.0; ///< Hz
    std::int32_t PotentialShift = 0; ///< -5000..60535
    std::int32_t CurrentShift = 0; ///< -5000..60535
    std::uint8_t ShiftMode = 1; ///< 2 applies the shifts in the real part with the calibration

    static constexpr int FrameSize = 20;
    /// The 20 bytes of the set-up frame; a frequency or shift that has no code is refused.
    Result<std::array<std::uint8_t, FrameSize>> encode() const;
};

/// Inputs and results of CorrectImpedance, in this order. Each user of the correction owns
/// its own area, so the device thread and the calibration window never share one.
struct ImpedanceCorrection
{
    double VoltageInPhase = 0.0;
    double CurrentInPhase = 0.0; ///< replaced by the current after the reference division
    double VoltageQuadrature = 0.0;
    double CurrentQuadrature = 0.0; ///< replaced by the current after the reference division
    double CorrectedRe = 0.0;
    double CorrectedIm = 0.0;
};

/// In-phase and quadrature amplitudes of a sampled signal at one frequency.
struct SineComponentsResult
{
    double SineInPhase = 0.0;
    double SineQuadrature = 0.0;
};

/// The components of x at frequency f (Hz) over points first..last (1-based) of the series t
/// (s) and x, with the window's mean time as the phase origin and the window's mean removed.
/// Nothing for a window of fewer than two points or one that does not lie inside both series:
/// the caller's last results then stand.
std::optional<SineComponentsResult> SineComponents(std::span<const float> t,
        std::span<const float> x, std::int32_t first, std::int32_t last, double f);

/// The factor that turns the analyser's voltage/current ratio into ohms for potential range p
/// and current range c, from the converter gains of channel 1. A gain outside the constants'
/// tables counts as 0, and a current gain of 0 leaves the gain ratio at 1.
double ImpedanceScale(const instrument::DeviceConstants &constants,
        const instrument::DeviceConfig &config, int p, int c);

/// The analyser's reference value A and parasitic value B of potential range p (1..4) and
/// current range c (1..9); nothing outside those ranges.
struct AnalyserCalibrationPair
{
    double A = 0.0;
    double B = 0.0;
};

std::optional<AnalyserCalibrationPair> CalibrationPair(
        const instrument::DeviceConstants &constants, int p, int c);

/// Corrects the measured voltage and current in `area` into an impedance: the current is
/// divided by the reference of its measuring branch (k with A/100 pF in parallel on chassis
/// 25 and 26; otherwise variant 1: k with A/100 pF in parallel, variant 2: k with A/100 nH in
/// series), then the parasitic B/100 is removed from V/I (variant 1: a capacitance of pF in
/// parallel, variant 2: an inductance of nH in series). A zero denominator yields 1e7 + j1e7
/// (a reactance 1e6) instead of a division. f in Hz; any variant but 1 is variant 2.
void CorrectImpedance(int variant, double A, double B, double k, double f,
        std::int32_t chassisTypeCode, ImpedanceCorrection &area);

/// The frequency-response analyser's commands. Each holds Link::CommandMutex for its whole
/// exchange, returns its error count (0 = success) and does nothing, returning 0, while LinkUp
/// is 0. The device thread uses them during runs and the calibration window while the thread
/// leaves the port alone; the latest readings, status and samples are kept under a lock for
/// the windows that show them.
class Analyser
{
public:
    static constexpr int SampleReplySize = 402;
    static constexpr int ResultReplySize = 42;
    static constexpr int ValueFrameSize = 10;

    explicit Analyser(Link &link) : m_link(link) { }

    Analyser(const Analyser &) = delete;
    Analyser &operator=(const Analyser &) = delete;

    /// Command 45.
    [[nodiscard]] std::int32_t SendAnalyserSetup(const AnalyserSetup &setup);
    /// Command 46: two values, each sent with 1 000 000 000 added.
    [[nodiscard]] std::int32_t SendValuePair(double first, double second);
    /// Command 47: samples the sine pair into SineSamples and the gain and ADC bytes.
    [[nodiscard]] std::int32_t ReadSineSamples();
    /// Command 48.
    [[nodiscard]] std::int32_t TriggerAnalyser();
    /// Command 49: the result into AnalyserReadings.
    [[nodiscard]] std::int32_t ReadImpedanceResult();
    /// Command 50: as command 47, asked with the key.
    [[nodiscard]] std::int32_t FetchSineSamples();
    /// Command 51: the result and the progress into AnalyserReadings and AnalyserStatus.
    [[nodiscard]] std::int32_t ReadImpedanceInfo();

    AnalyserReadings readings() const;
    AnalyserStatus status() const;
    SineSamples sineSamples() const;
    /// The result frequency := 0, as at the start of work or of a scheduler block.
    void clearResultFrequency();
    /// Phase 1 with every counter, the gain and the ADC 0, as at the start of work or of a
    /// scheduler block.
    void resetStatus();

    /// 1 or 2, set per model: current ranges above it are corrected with variant 1.
    std::atomic<std::int32_t> AnalyserVariant{0};

    static std::array<std::uint8_t, ValueFrameSize> valuePairFrame(
            std::uint32_t firstCode, std::uint32_t secondCode);

private:
    bool linkUp() { return m_link.state().LinkUp.load() == 1; }

    /// The command byte and the confirmation sequence, or the key.
    void open(std::uint8_t command, bool confirm);
    [[nodiscard]] std::int32_t sendWithFrame(
            std::uint8_t command, int pauseMs, std::span<const std::uint8_t> frame);
    /// Sends the command and reads its reply of `replySize` bytes; `decode` gets the read's
    /// result and the reply under the readings' lock.
    [[nodiscard]] std::int32_t ask(std::uint8_t command, bool confirm, int replySize,
            int endPauseMs,
            const std::function<void(std::int32_t, std::span<const std::uint8_t>)> &decode);
    [[nodiscard]] std::int32_t readSamples(std::uint8_t command, bool confirm, int endPauseMs);
    [[nodiscard]] std::int32_t readResult(
            std::uint8_t command, bool confirm, bool withProgress, int endPauseMs);
    void logError(const std::string &message);

    Link &m_link;
    mutable std::mutex m_mutex;
    AnalyserReadings m_readings;
    AnalyserStatus m_status;
    SineSamples m_samples;
};

} // namespace ovalis::device
