#include "core/processing/numerics/RealTransform.h"

#include <algorithm>
#include <cstring>
#include <fftw3.h>
#include <map>
#include <mutex>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

namespace ovalis::processing::tools {

struct RealTransform::Plan
{
    fftw_plan plan = nullptr;
    ~Plan();
};

namespace {

    /// Plans of the lengths in use, dropped all at once when too many lengths have been seen;
    /// a transform still holding one keeps it alive.
    struct Planner
    {
        static constexpr std::size_t MaxPlans = 32;
        std::mutex lock;
        std::map<std::tuple<int, int, bool>, std::shared_ptr<const RealTransform::Plan>> plans;
    };

    Planner &planner()
    {
        // Never destroyed, so a plan released at exit still finds its lock.
        static Planner *const p = new Planner;
        return *p;
    }

    std::size_t at(int i)
    {
        return static_cast<std::size_t>(i);
    }

    /// Buffers of this thread's finished transforms, kept for its next ones: fresh megabytes
    /// cost a page fault every 4 KiB on first touch, more than the transform itself. The
    /// thread's end frees them.
    class BufferCache
    {
    public:
        BufferCache() = default;
        BufferCache(const BufferCache &) = delete;
        BufferCache &operator=(const BufferCache &) = delete;

        ~BufferCache()
        {
            for (const Kept &k : m_kept)
                fftw_free(k.memory);
        }

        /// A buffer of at least `bytes`; `bytes` becomes its size.
        void *take(std::size_t &bytes)
        {
            auto best = m_kept.end();
            for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
                if (it->bytes >= bytes && (best == m_kept.end() || it->bytes < best->bytes))
                    best = it;
            if (best != m_kept.end()) {
                void *memory = best->memory;
                bytes = best->bytes;
                m_kept.erase(best);
                return memory;
            }
            void *memory = fftw_malloc(bytes);
            if (memory == nullptr)
                throw std::bad_alloc();
            return memory;
        }

        void give(void *memory, std::size_t bytes)
        {
            m_kept.push_back({memory, bytes});
            // The smallest go first when too many or too much would be kept.
            std::sort(m_kept.begin(), m_kept.end(),
                    [](const Kept &a, const Kept &b) { return a.bytes > b.bytes; });
            std::size_t total = 0;
            std::size_t keep = 0;
            while (keep < m_kept.size() && keep < MaxKept
                    && total + m_kept[keep].bytes <= MaxKeptBytes)
                total += m_kept[keep++].bytes;
            for (std::size_t k = keep; k < m_kept.size(); ++k)
                fftw_free(m_kept[k].memory);
            m_kept.resize(keep);
        }

    private:
        static constexpr std::size_t MaxKept = 4;
        static constexpr std::size_t MaxKeptBytes = std::size_t{128} << 20;

        struct Kept
        {
            void *memory;
            std::size_t bytes;
        };

        std::vector<Kept> m_kept;
    };

    BufferCache &buffers()
    {
        thread_local BufferCache cache;
        return cache;
    }

    fftw_complex *asFftw(std::complex<double> *v)
    {
        // std::complex<double> is laid out as double[2], as FFTW's own complex type.
        return reinterpret_cast<fftw_complex *>(v);
    }

    /// The shared plan of one length and direction, made from these buffers (FFTW's estimate
    /// reads neither, and the alignment of fftw_malloc is that of every later buffer).
    std::shared_ptr<const RealTransform::Plan> planFor(
            int length, int count, bool inverse, double *signal, std::complex<double> *spectrum)
    {
        Planner &p = planner();
        // Released after the lock, since a plan's destructor takes it.
        std::vector<std::shared_ptr<const RealTransform::Plan>> dropped;
        const std::lock_guard<std::mutex> guard(p.lock);
        const auto key = std::make_tuple(length, count, inverse);
        if (const auto found = p.plans.find(key); found != p.plans.end())
            return found->second;
        if (p.plans.size() >= Planner::MaxPlans) {
            for (auto &entry : p.plans)
                dropped.push_back(std::move(entry.second));
            p.plans.clear();
        }
        auto plan = std::make_shared<RealTransform::Plan>();
        const int bins = length / 2 + 1;
        plan->plan = inverse
                ? fftw_plan_dft_c2r_1d(length, asFftw(spectrum), signal, FFTW_ESTIMATE)
                : fftw_plan_many_dft_r2c(1, &length, count, signal, nullptr, count, 1,
                        asFftw(spectrum), nullptr, 1, bins, FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
        if (plan->plan == nullptr)
            throw std::bad_alloc();
        p.plans.emplace(key, plan);
        return plan;
    }

} // namespace

RealTransform::Plan::~Plan()
{
    if (plan == nullptr)
        return;
    const std::lock_guard<std::mutex> guard(planner().lock);
    fftw_destroy_plan(plan);
}

RealTransform::RealTransform(int length, int count)
    : m_length(length),
      m_count(count),
      m_signalBytes(at(length) * at(count) * sizeof(double)),
      m_spectrumBytes(at(length / 2 + 1) * at(count) * sizeof(std::complex<double>))
{
    const std::size_t used = m_signalBytes;
    m_signal = static_cast<double *>(buffers().take(m_signalBytes));
    std::memset(m_signal, 0, used);
    try {
        m_spectrum = static_cast<std::complex<double> *>(buffers().take(m_spectrumBytes));
    } catch (...) {
        buffers().give(m_signal, m_signalBytes);
        throw;
    }
}

RealTransform::~RealTransform()
{
    buffers().give(m_signal, m_signalBytes);
    buffers().give(m_spectrum, m_spectrumBytes);
}

void RealTransform::forward()
{
    if (!m_forward)
        m_forward = planFor(m_length, m_count, false, m_signal, m_spectrum);
    fftw_execute_dft_r2c(m_forward->plan, m_signal, asFftw(m_spectrum));
}

void RealTransform::inverse()
{
    if (!m_inverse)
        m_inverse = planFor(m_length, 1, true, m_signal, m_spectrum);
    fftw_execute_dft_c2r(m_inverse->plan, asFftw(m_spectrum), m_signal);
}

int RealTransform::fastLength(int n)
{
    long long best = 1;
    while (best < n)
        best *= 2;
    for (long long p7 = 1; p7 < best; p7 *= 7)
        for (long long p5 = p7; p5 < best; p5 *= 5)
            for (long long p3 = p5; p3 < best; p3 *= 3) {
                long long m = p3;
                while (m < n)
                    m *= 2;
                if (m < best)
                    best = m;
            }
    return static_cast<int>(best);
}

} // namespace ovalis::processing::tools
