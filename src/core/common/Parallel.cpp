#include "core/common/Parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace ovalis::common {

int ResolveThreadCount(int requested)
{
    if (requested > 0)
        return requested;
    // Asked many times a redraw; the library reads it from the system each time.
    static const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    return cores;
}

namespace {

    /// One ParallelFor call: its items are taken one by one by whoever works on it.
    struct Job
    {
        const std::function<void(int)> *Body = nullptr;
        int Count = 0;
        std::atomic<int> Next{0}; ///< the next item not yet taken
        int HelpersWanted = 0; ///< helpers that may still join
        int Helping = 0; ///< helpers working on it now
        bool OthersWoken = false; ///< a helper woke the sleeping ones for it
        std::exception_ptr Failure; ///< the first error of an item, for the caller
    };

    /// Threads kept for the life of the program: a redraw asks for helpers many times a second,
    /// and starting threads each time costs more than the work they share (their stacks are
    /// mapped and unmapped, which stops every core to flush its address cache). The calling
    /// thread always works on its own job, so a job whose helpers are all busy, even one asked
    /// for from inside another job, still ends.
    class WorkerPool
    {
    public:
        static WorkerPool &instance()
        {
            static WorkerPool pool;
            return pool;
        }

        WorkerPool(const WorkerPool &) = delete;
        WorkerPool &operator=(const WorkerPool &) = delete;

        ~WorkerPool()
        {
            {
                std::lock_guard lock(m_mutex);
                m_stopping = true;
            }
            m_wake.notify_all();
            m_threads.clear(); // joins
        }

        void run(Job &job)
        {
            {
                std::lock_guard lock(m_mutex);
                job.HelpersWanted = std::min(job.HelpersWanted, static_cast<int>(m_threads.size()));
                m_jobs.push_back(&job);
            }
            // Waking the helpers costs the waker a system call per helper, which on a virtual
            // machine adds up to a share of a redraw: the caller wakes one and gets to work, and
            // that one wakes the others.
            m_wake.notify_one();
            work(job);
            // Every item is taken: no helper joins any more, and those working end theirs
            // before the job, which they share, is gone.
            std::unique_lock lock(m_mutex);
            std::erase(m_jobs, &job);
            m_done.wait(lock, [&] { return job.Helping == 0; });
            if (job.Failure)
                std::rethrow_exception(job.Failure);
        }

    private:
        WorkerPool()
        {
            const int helpers = ResolveThreadCount(0) - 1;
            for (int t = 0; t < helpers; ++t)
                m_threads.emplace_back([this] { serve(); });
        }

        /// Takes and does the job's items until none is left; an item that fails takes the rest
        /// from the others too.
        void work(Job &job)
        {
            try {
                for (int item = job.Next++; item < job.Count; item = job.Next++)
                    (*job.Body)(item);
            } catch (...) {
                job.Next = job.Count;
                std::lock_guard lock(m_mutex);
                if (!job.Failure)
                    job.Failure = std::current_exception();
            }
        }

        void serve()
        {
            std::unique_lock lock(m_mutex);
            for (;;) {
                const auto wanting = [this] {
                    return std::find_if(m_jobs.begin(), m_jobs.end(),
                            [](const Job *wanted) { return wanted->HelpersWanted > 0; });
                };
                m_wake.wait(lock, [&] { return m_stopping || wanting() != m_jobs.end(); });
                if (m_stopping)
                    return;
                Job &job = **wanting();
                // The others are woken before this one joins: a helper that joined keeps the
                // caller waiting until it ends, and must not spend that on waking.
                if (!job.OthersWoken && job.HelpersWanted > 1) {
                    job.OthersWoken = true;
                    lock.unlock();
                    m_wake.notify_all();
                    lock.lock();
                    continue; // the job may have ended meanwhile
                }
                --job.HelpersWanted;
                ++job.Helping;
                lock.unlock();
                work(job);
                lock.lock();
                if (--job.Helping == 0)
                    m_done.notify_all();
            }
        }

        std::mutex m_mutex;
        std::condition_variable m_wake;
        std::condition_variable m_done;
        std::deque<Job *> m_jobs;
        bool m_stopping = false;
        std::vector<std::jthread> m_threads;
    };

} // namespace

void ParallelFor(int count, int threads, const std::function<void(int)> &body)
{
    const int workers = std::min(ResolveThreadCount(threads), count);
    if (workers <= 1) {
        for (int i = 0; i < count; ++i)
            body(i);
        return;
    }
    Job job;
    job.Body = &body;
    job.Count = count;
    job.HelpersWanted = workers - 1;
    WorkerPool::instance().run(job);
}

} // namespace ovalis::common
