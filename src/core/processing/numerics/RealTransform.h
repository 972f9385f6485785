#pragma once

#include <complex>
#include <cstddef>
#include <memory>

namespace ovalis::processing::tools {

/// The discrete Fourier transform of a real array of one length through FFTW, on buffers of its
/// own, or of `count` such arrays interleaved (value a of array b at signal()[a count + b], its
/// transform at spectrum()[b bins() + k]). The plans are made once per shape and shared by every
/// thread: FFTW's planner is not thread-safe, so plans are only made under one lock, while
/// running a plan is.
class RealTransform
{
public:
    /// `count` transforms (>= 1) of `length` points (>= 1); the signal starts zeroed. Only a
    /// single transform has the inverse.
    explicit RealTransform(int length, int count = 1);
    ~RealTransform();
    RealTransform(const RealTransform &) = delete;
    RealTransform &operator=(const RealTransform &) = delete;

    int length() const { return m_length; }

    /// The values k = 0 .. length / 2 of the transform; the rest follow by conjugate symmetry.
    int bins() const { return m_length / 2 + 1; }

    double *signal() { return m_signal; }

    std::complex<double> *spectrum() { return m_spectrum; }

    /// spectrum[k] = sum over j of signal[j] e^(-2 pi i j k / length); the signal is kept.
    void forward();

    /// signal[j] = sum over every k of spectrum[k] e^(+2 pi i j k / length), the Hermitian
    /// spectrum given by its bins, not divided by the length; the spectrum is overwritten.
    void inverse();

    /// The least length >= n (n >= 1) whose prime factors are 2, 3, 5 and 7 only, where FFTW
    /// runs fastest.
    static int fastLength(int n);

    struct Plan;

private:
    int m_length;
    int m_count;
    std::size_t m_signalBytes; ///< of the buffer, which may be larger than the signal
    std::size_t m_spectrumBytes;
    double *m_signal = nullptr;
    std::complex<double> *m_spectrum = nullptr;
    std::shared_ptr<const Plan> m_forward;
    std::shared_ptr<const Plan> m_inverse;
};

} // namespace ovalis::processing::tools
