#include "core/data/DataFilePieces.h"

#include "core/data/ExperimentDataFile.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace ovalis::data {

namespace {

    /// About four thousand point lines: enough to make handing a piece over cheap beside
    /// reading it, few enough that the pieces in flight stay a small part of the points.
    constexpr std::size_t PieceSize = std::size_t{1} << 18;
    /// Files shorter than this are read on the calling thread alone.
    constexpr std::uint64_t ParallelSize = 8 * PieceSize;
    /// Beyond this many helpers the calling thread, which reads the file and takes every piece,
    /// cannot keep them busy; and every helper keeps two pieces in flight beside the series, so
    /// more would take memory a read must not.
    constexpr unsigned MaxHelpers = 5;

    unsigned usableCores()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (::sched_getaffinity(0, sizeof set, &set) == 0)
            return static_cast<unsigned>(CPU_COUNT(&set));
        return std::thread::hardware_concurrency();
    }

    unsigned helpersFor(std::uint64_t size)
    {
        if (size < ParallelSize)
            return 0;
        const unsigned cores = usableCores();
        return cores > 1 ? std::min(MaxHelpers, cores - 1) : 0;
    }

    /// Fills `piece` with the bytes carried over from the last piece and what follows them in
    /// the file, up to the last whole line; what follows that line is carried over to the next
    /// piece. At the end of the file the piece takes the rest, a last line without a line end
    /// included. False when the file could not be read.
    bool fill(int descriptor, DataFilePiece &piece, std::vector<char> &carried, bool &ended)
    {
        piece.Text.resize(std::max(PieceSize, 2 * carried.size()));
        std::copy(carried.begin(), carried.end(), piece.Text.begin());
        std::size_t held = carried.size();
        carried.clear();
        for (;;) {
            while (held < piece.Text.size()) {
                const ssize_t n =
                        ::read(descriptor, piece.Text.data() + held, piece.Text.size() - held);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return false;
                if (n == 0) {
                    ended = true;
                    piece.Size = held;
                    return true;
                }
                held += static_cast<std::size_t>(n);
            }
            const void *last = ::memrchr(piece.Text.data(), '\n', held);
            if (last) {
                piece.Size = static_cast<std::size_t>(
                                     static_cast<const char *>(last) - piece.Text.data())
                        + 1;
                carried.assign(piece.Text.begin() + static_cast<std::ptrdiff_t>(piece.Size),
                        piece.Text.begin() + static_cast<std::ptrdiff_t>(held));
                return true;
            }
            // A line longer than the piece: the piece grows until the line fits.
            piece.Text.resize(2 * piece.Text.size());
        }
    }

    /// Splits the piece into lines and reads its point lines; never throws.
    void readAhead(DataFilePiece &piece) noexcept
    {
        piece.T.clear();
        piece.E.clear();
        piece.I.clear();
        piece.Others.clear();
        piece.LineCount = 0;
        piece.Failure = nullptr;
        try {
            const char *const data = piece.Text.data();
            const char *const end = data + piece.Size;
            const char *start = data;
            while (start < end) {
                const auto *feed = static_cast<const char *>(
                        std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
                const char *stop = feed ? feed : end;
                if (stop > start && stop[-1] == '\r')
                    --stop;
                const std::string_view text(start, static_cast<std::size_t>(stop - start));
                bool point = false;
                if (text.size() >= 2 && text[0] == 'd' && text[1] == 'p') {
                    if (const auto values = ParseDataLine(lineValue(text))) {
                        piece.T.push_back((*values)[0]);
                        piece.E.push_back((*values)[1]);
                        piece.I.push_back((*values)[2]);
                        point = true;
                    }
                }
                if (!point)
                    piece.Others.push_back({static_cast<std::size_t>(start - data),
                            static_cast<std::size_t>(stop - data), piece.LineCount,
                            piece.pointCount()});
                ++piece.LineCount;
                start = feed ? feed + 1 : end;
            }
        } catch (...) {
            piece.Failure = std::current_exception();
        }
    }

} // namespace

std::string_view lineValue(std::string_view line)
{
    std::string_view value = line.substr(std::min<std::size_t>(2, line.size()));
    if (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    return value;
}

bool readsInParallel(std::uint64_t size)
{
    return helpersFor(size) > 0;
}

unsigned readingThreads(std::uint64_t size)
{
    return helpersFor(size) + 1;
}

bool readDataFilePieces(
        int descriptor, std::uint64_t size, const std::function<void(const DataFilePiece &)> &take)
{
    const unsigned helpers = helpersFor(size);
    // Pieces are numbered in file order and use the slots in turn; a slot is filled again only
    // once its last piece was taken and no helper reads it any more. Two pieces a helper, the one
    // being taken and the one being filled are in flight.
    const std::size_t slots = helpers == 0 ? 1 : 2 * std::size_t{helpers} + 2;
    std::vector<DataFilePiece> pieces(slots);
    std::vector<char> ready(slots, 0);
    std::vector<char> busy(slots, 0); // a helper reads the slot's piece
    // The piece this thread reads itself when the helper that has it is slow to finish.
    DataFilePiece spare;
    std::mutex mutex;
    std::condition_variable filledOne; // the helpers wait for a piece to read ahead
    std::condition_variable readOne; // this thread waits for a helper to finish a piece
    std::size_t filled = 0;
    std::size_t claimed = 0;
    bool stopping = false;

    auto help = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            filledOne.wait(lock, [&] { return stopping || claimed < filled; });
            if (stopping)
                return;
            const std::size_t slot = claimed++ % slots;
            busy[slot] = 1;
            lock.unlock();
            readAhead(pieces[slot]);
            lock.lock();
            busy[slot] = 0;
            ready[slot] = 1;
            readOne.notify_one();
        }
    };

    std::vector<std::jthread> workers;

    // However the reading ends, the helpers stop before they are joined.
    struct Stop
    {
        std::mutex &Mutex;
        std::condition_variable &Changed;
        bool &Stopping;

        ~Stop()
        {
            {
                const std::lock_guard lock(Mutex);
                Stopping = true;
            }
            Changed.notify_all();
        }
    } stop{mutex, filledOne, stopping};

    for (unsigned h = 0; h < helpers; ++h) {
        try {
            workers.emplace_back(help);
        } catch (const std::system_error &) {
            break; // fewer helpers, or none: this thread reads ahead what they leave
        }
    }

    std::vector<char> carried;
    bool ended = false;
    // The pieces read before a failed read are still taken, so that a bad line in them is what
    // the reading stops at, as when the lines are read one after another.
    bool unreadable = false;
    for (std::size_t next = 0;; ++next) {
        for (;;) {
            while (!ended && filled - next < slots) {
                const std::size_t slot = filled % slots;
                {
                    const std::lock_guard lock(mutex);
                    if (busy[slot])
                        break;
                    ready[slot] = 0;
                }
                if (!fill(descriptor, pieces[slot], carried, ended)) {
                    unreadable = ended = true;
                    break;
                }
                {
                    const std::lock_guard lock(mutex);
                    ++filled;
                }
                filledOne.notify_one();
            }
            if (next < filled || ended)
                break;
            // Every piece filled was taken and the slot to fill next is still read by a helper
            // (its piece was read here meanwhile): it is filled once the helper lets it go.
            std::unique_lock lock(mutex);
            readOne.wait(lock, [&] { return !busy[filled % slots]; });
        }
        if (next == filled)
            return !unreadable;
        const std::size_t slot = next % slots;
        const DataFilePiece *piece = &pieces[slot];
        {
            // While its next piece is read ahead elsewhere, this thread reads ahead the first
            // piece nobody has claimed; with none left, it reads its next piece itself rather
            // than wait for a helper that may not be running (on a loaded machine a helper can
            // lie idle for many pieces' time).
            std::unique_lock lock(mutex);
            while (!ready[slot]) {
                if (claimed < filled) {
                    const std::size_t k = claimed++ % slots;
                    lock.unlock();
                    readAhead(pieces[k]);
                    lock.lock();
                    ready[k] = 1;
                } else {
                    // The helper only reads the text, so it can be copied beside it.
                    spare.Text.assign(pieces[slot].Text.begin(),
                            pieces[slot].Text.begin()
                                    + static_cast<std::ptrdiff_t>(pieces[slot].Size));
                    spare.Size = pieces[slot].Size;
                    lock.unlock();
                    readAhead(spare);
                    piece = &spare;
                    lock.lock();
                    break;
                }
            }
            ready[slot] = 0;
        }
        if (piece->Failure)
            std::rethrow_exception(piece->Failure);
        take(*piece);
    }
}

} // namespace ovalis::data
