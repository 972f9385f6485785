#pragma once

#include "core/data/DataBlock.h"
#include "core/data/ToolStores.h"
#include "core/processing/numerics/FitResults.h"
#include "core/processing/tools/ToolControl.h"

#include <string>
#include <vector>

namespace ovalis::processing::tools {

/// The analysis tab's options that shape a spectrum.
struct SpectralSettings
{
    bool Hann = false; ///< "О.Хан": Hann window of gain 0.8165 on each segment
    bool Detrend = true; ///< "Наклонный ноль": least-squares line removed from PSD segments
    int Threads = 1; ///< threads across frequencies; 0 = every core
};

/// What one spectral call did, for the analysis log.
struct SpectralOutcome
{
    bool Written = false; ///< the step's X(F) entry, or its AC arrays, hold a new result
    bool Stopped = false; ///< the user stopped the run; nothing was written
    std::vector<std::string> Notes; ///< lines for the analysis log
};

/// Values and abscissas of a spectrum, both 0-based.
struct Spectrum
{
    std::vector<double> X;
    std::vector<double> F;
};

/// Harmonics i / D of the segment a..b (1-based, D its duration) for i = 1 .. q div 2 whose
/// period spans at least two sample steps, kept when each lies above the last kept one by more
/// than a factor 1 / ratio. Empty when the segment has no duration.
std::vector<double> HarmonicGrid(const std::vector<double> &t, int a, int b, double ratio);

/// The same grid at ten times the resolution, periods shorter than the segment only, ratio 0.97.
std::vector<double> FineHarmonicGrid(const std::vector<double> &t, int a, int b);

/// The segment a..b of x as the Fourier sums see it: mean removed, then the Hann window.
std::vector<double> PrepareSegment(const std::vector<double> &x, int a, int b, bool hann);

/// The grid of the segment a..b with its power (C^2 + S^2) / q at each frequency.
Spectrum DftSpectrum(const std::vector<double> &x, const std::vector<double> &t, int a, int b,
        const SpectralSettings &settings, const ToolControl &control = {});

/// The fine grid of the segment a..b with its power.
Spectrum FineDftGrid(const std::vector<double> &x, const std::vector<double> &t, int a, int b,
        const SpectralSettings &settings, const ToolControl &control = {});

/// 2 sqrt(C^2 + S^2) / q of the prepared segment a..b at each frequency.
std::vector<double> SegmentAmplitude(const std::vector<double> &x, const std::vector<double> &t,
        int a, int b, const std::vector<double> &frequencies, const SpectralSettings &settings);

/// (C^2 + S^2) / q of the prepared segment a..b at each frequency.
std::vector<double> SegmentPeriodogram(const std::vector<double> &x, const std::vector<double> &t,
        int a, int b, const std::vector<double> &frequencies, const SpectralSettings &settings);

/// The periodogram of a..b at each frequency over its leading whole periods only (mean removed
/// there, no window). A frequency with no whole period in the segment has no value: Valid[i] 0.
struct WholePeriodValues
{
    std::vector<double> X;
    std::vector<char> Valid;
};

WholePeriodValues WholePeriodPeriodogram(const std::vector<double> &x, const std::vector<double> &t,
        int a, int b, const std::vector<double> &frequencies, int threads = 1);

/// Amplitude spectrum averaged over the whole segments of S points of first..last.
SpectralOutcome AmplitudeSpectrum(const std::vector<double> &x, const std::vector<double> &t, int S,
        int first, int last, const SpectralSettings &settings, data::SpectrumEntry &out,
        const ToolControl &control = {});

/// One-sided power spectral density (V^2/Hz or A^2/Hz) averaged over the segments; a detrended
/// segment leaves its line's coefficients in `fit`.
SpectralOutcome PowerSpectralDensity(const std::vector<double> &x, const std::vector<double> &t,
        int S, int first, int last, const SpectralSettings &settings, FitResults &fit,
        data::SpectrumEntry &out, const ToolControl &control = {});

/// PSD from successive windows of S + 1 points on the fine grid, each over whole periods.
SpectralOutcome SlidingPowerSpectralDensity(const std::vector<double> &x,
        const std::vector<double> &t, int S, int first, int last, const SpectralSettings &settings,
        FitResults &fit, data::SpectrumEntry &out, const ToolControl &control = {});

/// The PSD of the hardware cross-correlation channels: (PSD of i - PSD of e) / 4, from the
/// averaged or, when `sliding`, the successive-window PSD.
SpectralOutcome CrossCorrelationPsd(const std::vector<double> &e, const std::vector<double> &i,
        const std::vector<double> &t, int S, int first, int last, bool sliding,
        const SpectralSettings &settings, FitResults &fit, data::SpectrumEntry &out,
        const ToolControl &control = {});

/// Wavelet PSD of the segment a..b (windows of six periods hopped by 100 points).
Spectrum WaveletSpectrum(const std::vector<double> &x, const std::vector<double> &t, int a, int b,
        const SpectralSettings &settings, const ToolControl &control = {});

/// The wavelet PSD averaged over the whole segments of S points of first..last.
SpectralOutcome WaveletSpectrumOverSegments(const std::vector<double> &x,
        const std::vector<double> &t, int S, int first, int last, const SpectralSettings &settings,
        data::SpectrumEntry &out, const ToolControl &control = {});

/// Impedance e / d from the Fourier sums over each segment's whole periods, averaged over the
/// segments before the division; written to the step's AC arrays (F, Re, Im, count), its DC
/// data untouched. e and d are read at the same indices as t.
SpectralOutcome ImpedanceSpectrum(const std::vector<double> &e, const std::vector<double> &d,
        const std::vector<double> &t, int S, int first, int last, const SpectralSettings &settings,
        data::StepRecord &out, const ToolControl &control = {});

/// Variance of the detrended signal against the period length of 3..P points: F = 1 / duration
/// of the period, X = mean variance times that duration.
SpectralOutcome VariancePerPeriod(const std::vector<double> &x, const std::vector<double> &t, int P,
        int first, int last, const SpectralSettings &settings, data::SpectrumEntry &out,
        const ToolControl &control = {});

/// Stores a spectrum in a step's X(F) entry, used from index 1.
void StoreSpectrum(const Spectrum &spectrum, data::SpectrumEntry &out);

} // namespace ovalis::processing::tools
