#include "core/processing/tools/UndoStore.h"

#include "core/data/StepWalk.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <tuple>
#include <utility>

namespace ovalis::processing::tools {

namespace {

    using data::DataBlock;
    using data::OpenDataStore;
    using data::StepRecord;

    std::size_t at(std::int32_t i)
    {
        return static_cast<std::size_t>(i);
    }

    /// The points copyOut takes of a series.
    std::size_t pointsOf(const std::vector<double> &from, std::int32_t count)
    {
        const std::size_t available = from.size() > 1 ? from.size() - 1 : 0;
        return std::min(at(std::max(count, 0)), available);
    }

    /// Points 1..count of a series into `to` (stored from 0). A count beyond the series, which
    /// a consistent store never has, takes only what the series holds.
    template <typename Series>
    void copyOut(const std::vector<double> &from, std::int32_t count, Series &to)
    {
        const std::size_t n = pointsOf(from, count);
        to.assign(from.begin() + (n > 0 ? 1 : 0),
                from.begin() + (n > 0 ? 1 + static_cast<std::ptrdiff_t>(n) : 0));
    }

    /// Threads besides the copying one that make a snapshot's new memory ready.
    constexpr unsigned PopulatingThreads = 3;

    /// Gives `to` room for what copyOut copies into it; memory newly taken goes to `populator`.
    template <typename Series>
    void makeRoom(const std::vector<double> &from, std::int32_t count, Series &to,
            common::PagePopulator &populator)
    {
        const std::size_t n = pointsOf(from, count);
        to.clear();
        if (to.capacity() >= n)
            return;
        to = Series();
        to.reserve(n);
        populator.add(to.data(), n * sizeof(double));
    }

    /// The series `to` with points 1..count from the snapshot and `length` long; element 0 keeps
    /// what the series held there. Within its capacity the series keeps its memory, so a
    /// restore moves none of the points the run left alone.
    template <typename Series>
    void copyBack(const Series &from, std::vector<double> &to, std::size_t length)
    {
        to.resize(std::max(length, from.size() + 1));
        std::copy(from.begin(), from.end(), to.begin() + 1);
    }

    /// The length of a step's series of `count` points, as the data file reader makes it.
    std::size_t stepLength(std::size_t count)
    {
        return count + 1;
    }

    /// The length of an X(F) series of `count` points, as the tools that compute it make it.
    std::size_t spectrumLength(std::size_t count)
    {
        return count + 2;
    }

    void emptySeries(std::vector<double> &series)
    {
        series.resize(2);
    }

    auto key(int b, int c, int s)
    {
        return std::make_tuple(b, c, s);
    }

    using StepKey = std::tuple<int, int, int>;

    /// The steps that hold points, in walk order: DC or AC points from the blocks, X(F) points
    /// from the spectra. Both lists are sorted, so one merge gives them.
    std::vector<StepKey> stepsWithPoints(const OpenDataStore &store)
    {
        std::vector<StepKey> steps;
        data::forEachStep(
                store,
                [&steps](int b, int c, int s, const StepRecord &st) {
                    if (st.DcCount > 0 || st.AcCount > 0)
                        steps.emplace_back(b, c, s);
                },
                data::BlockSlots::All);
        std::vector<StepKey> spectra;
        store.Spectra.forEachEntry([&](int b, int c, int s, const data::SpectrumEntry &e) {
            if (e.PointCount > 0 && b >= 1 && b <= OpenDataStore::MaxBlocks && data::isCycle(c)
                    && data::isStep(s))
                spectra.emplace_back(b, c, s);
        });
        std::vector<StepKey> all;
        all.reserve(steps.size() + spectra.size());
        std::set_union(steps.begin(), steps.end(), spectra.begin(), spectra.end(),
                std::back_inserter(all));
        return all;
    }

    /// Whether `kept` holds, bit for bit, what copyOut would copy out of the series now.
    template <typename Series>
    bool sameSeries(const std::vector<double> &series, std::int32_t count, const Series &kept)
    {
        const std::size_t available = series.size() > 1 ? series.size() - 1 : 0;
        const std::size_t n = std::min(at(std::max(count, 0)), available);
        return kept.size() == n
                && (n == 0 || std::memcmp(kept.data(), series.data() + 1, n * sizeof(double)) == 0);
    }

    /// Whether the first, middle and last of the points `kept` holds are those of the series, bit
    /// for bit; both hold as many points as copyOut copies.
    template <typename Series>
    bool samePoints(const std::vector<double> &series, const Series &kept)
    {
        const std::size_t n = kept.size();
        if (n == 0 || series.size() < n + 1)
            return true;
        for (std::size_t k : {std::size_t{0}, n / 2, n - 1})
            if (std::memcmp(&kept[k], &series[k + 1], sizeof(double)) != 0)
                return false;
        return true;
    }

} // namespace

bool UndoStore::sameStep(const OpenDataStore &store, const Entry &e)
{
    const StepRecord &st = store.block(e.Block).step(e.Cycle, e.Step);
    const data::SpectrumEntry &xf = store.Spectra.at(e.Block, e.Cycle, e.Step);
    return e.DcCount == st.DcCount && e.AcCount == st.AcCount && e.XfCount == xf.PointCount
            && sameSeries(st.T, st.DcCount, e.T) && sameSeries(st.E, st.DcCount, e.E)
            && sameSeries(st.I, st.DcCount, e.I) && sameSeries(st.F, st.AcCount, e.F)
            && sameSeries(st.Re, st.AcCount, e.Re) && sameSeries(st.Im, st.AcCount, e.Im)
            && sameSeries(xf.X, xf.PointCount, e.X) && sameSeries(xf.F, xf.PointCount, e.XF);
}

void UndoStore::keepSpare(std::vector<std::shared_ptr<Entry>> &entries)
{
    for (std::shared_ptr<Entry> &e : entries)
        if (e && e.use_count() == 1)
            m_spare.push_back(std::move(e));
    const auto keyOf = [](const std::shared_ptr<Entry> &e) {
        return key(e->Block, e->Cycle, e->Step);
    };
    std::stable_sort(m_spare.begin(), m_spare.end(),
            [&](const auto &x, const auto &y) { return keyOf(x) < keyOf(y); });
    // One spare a step: a second would only hold memory.
    m_spare.erase(std::unique(m_spare.begin(), m_spare.end(),
                          [&](const auto &x, const auto &y) { return keyOf(x) == keyOf(y); }),
            m_spare.end());
}

void UndoStore::TakeUndoSnapshot(const OpenDataStore &store)
{
    const std::vector<StepKey> all = stepsWithPoints(store);
    std::vector<std::shared_ptr<Entry>> previous = std::move(m_entries);
    std::vector<std::shared_ptr<Entry>> spare = std::move(m_spare);
    m_entries.clear();
    m_entries.reserve(all.size());
    m_spare.clear();
    const auto keyOf = [](const std::shared_ptr<Entry> &e) {
        return key(e->Block, e->Cycle, e->Step);
    };
    // The entry of `list` at the step, or null; `at` walks the list once over all steps.
    const auto find = [&](std::vector<std::shared_ptr<Entry>> &list, std::size_t &at,
                              const StepKey &step) -> std::shared_ptr<Entry> * {
        while (at < list.size() && (!list[at] || keyOf(list[at]) < step))
            ++at;
        return at < list.size() && keyOf(list[at]) == step ? &list[at] : nullptr;
    };
    std::size_t old = 0;
    std::size_t kept = 0;
    std::vector<std::size_t> filled; ///< the entries to copy the step into
    for (const StepKey &step : all) {
        std::shared_ptr<Entry> *before = find(previous, old, step);
        // Comparing reads what a copy would read, and writes and faults in nothing.
        if (before && sameStep(store, **before)) {
            m_entries.push_back(*before);
            continue;
        }
        std::shared_ptr<Entry> *reuse = find(spare, kept, step);
        std::shared_ptr<Entry> e;
        if (reuse && reuse->use_count() == 1)
            e = std::move(*reuse);
        else if (before && before->use_count() == 1)
            e = std::move(*before);
        else
            e = std::make_shared<Entry>();
        const auto [b, c, s] = step;
        e->Block = b;
        e->Cycle = c;
        e->Step = s;
        const StepRecord &st = store.block(b).step(c, s);
        const data::SpectrumEntry &xf = store.Spectra.at(b, c, s);
        e->DcCount = st.DcCount;
        e->AcCount = st.AcCount;
        e->XfCount = xf.PointCount;
        filled.push_back(m_entries.size());
        m_entries.push_back(std::move(e));
    }
    // Memory first, made ready on threads of their own ahead of the copy that fills it.
    common::PagePopulator populator;
    for (std::size_t k : filled) {
        Entry &e = *m_entries[k];
        const StepRecord &st = store.block(e.Block).step(e.Cycle, e.Step);
        const data::SpectrumEntry &xf = store.Spectra.at(e.Block, e.Cycle, e.Step);
        for (auto [from, count, to] :
                {std::tuple{&st.T, st.DcCount, &e.T}, {&st.E, st.DcCount, &e.E},
                        {&st.I, st.DcCount, &e.I}, {&st.F, st.AcCount, &e.F},
                        {&st.Re, st.AcCount, &e.Re}, {&st.Im, st.AcCount, &e.Im},
                        {&xf.X, xf.PointCount, &e.X}, {&xf.F, xf.PointCount, &e.XF}})
            makeRoom(*from, count, *to, populator);
    }
    populator.start(PopulatingThreads);
    for (std::size_t k : filled) {
        Entry &e = *m_entries[k];
        const StepRecord &st = store.block(e.Block).step(e.Cycle, e.Step);
        const data::SpectrumEntry &xf = store.Spectra.at(e.Block, e.Cycle, e.Step);
        copyOut(st.T, st.DcCount, e.T);
        copyOut(st.E, st.DcCount, e.E);
        copyOut(st.I, st.DcCount, e.I);
        copyOut(st.F, st.AcCount, e.F);
        copyOut(st.Re, st.AcCount, e.Re);
        copyOut(st.Im, st.AcCount, e.Im);
        copyOut(xf.X, xf.PointCount, e.X);
        copyOut(xf.F, xf.PointCount, e.XF);
    }
    keepSpare(spare);
    keepSpare(previous);
    m_chain.reset();
    m_taken = true;
    m_generation = store.LoadGeneration();
}

bool UndoStore::RestoreUndoSnapshot(OpenDataStore &store)
{
    if (!isValid(store))
        return false;
    m_enabled.fill(false);
    m_chain.reset();

    // Every other step with points is emptied; the snapshot's steps get their points back,
    // a step whose cycle has gone out of use since included.
    std::size_t k = 0;
    data::forEachStep(
            store,
            [&](int b, int c, int s, StepRecord &st) {
                while (k < m_entries.size()
                        && key(m_entries[k]->Block, m_entries[k]->Cycle, m_entries[k]->Step)
                                < key(b, c, s))
                    ++k;
                const bool inSnapshot = k < m_entries.size()
                        && key(m_entries[k]->Block, m_entries[k]->Cycle, m_entries[k]->Step)
                                == key(b, c, s);
                if (inSnapshot || (st.DcCount == 0 && st.AcCount == 0))
                    return;
                for (auto *series : {&st.T, &st.E, &st.I, &st.F, &st.Re, &st.Im})
                    emptySeries(*series);
                st.DcCount = 0;
                st.AcCount = 0;
            },
            data::BlockSlots::All);
    for (const auto &entry : m_entries) {
        const Entry &e = *entry;
        StepRecord &st = store.block(e.Block).step(e.Cycle, e.Step);
        for (auto [from, to] : {std::pair{&e.T, &st.T}, {&e.E, &st.E}, {&e.I, &st.I}})
            copyBack(*from, *to, stepLength(e.T.size()));
        for (auto [from, to] : {std::pair{&e.F, &st.F}, {&e.Re, &st.Re}, {&e.Im, &st.Im}})
            copyBack(*from, *to, stepLength(e.F.size()));
        st.DcCount = static_cast<std::int32_t>(e.T.size());
        st.AcCount = static_cast<std::int32_t>(e.F.size());
    }

    // X(F): the snapshot's steps get their points back, every other step with points is emptied.
    std::vector<std::tuple<int, int, int>> stale;
    store.Spectra.forEachEntry([&](int b, int c, int s, const data::SpectrumEntry &e) {
        if (e.PointCount != 0)
            stale.emplace_back(b, c, s);
    });
    for (const auto &[b, c, s] : stale) {
        data::SpectrumEntry &e = store.Spectra.entry(b, c, s);
        emptySeries(e.X);
        emptySeries(e.F);
        e.PointCount = 0;
    }
    for (const auto &entry : m_entries) {
        const Entry &e = *entry;
        if (e.XfCount == 0)
            continue;
        data::SpectrumEntry &xf = store.Spectra.entry(e.Block, e.Cycle, e.Step);
        copyBack(e.X, xf.X, spectrumLength(e.X.size()));
        copyBack(e.XF, xf.F, spectrumLength(e.X.size()));
        xf.PointCount = static_cast<std::int32_t>(e.X.size());
    }
    return true;
}

UndoStore UndoStore::BeginRun(const OpenDataStore &store, UndoTab tab)
{
    UndoStore before;
    // The snapshot a run may bring back shares with the new one what the run's start still
    // holds, so a run after "Отменить" copies nothing it has copied before.
    before.m_entries = m_entries;
    before.m_enabled = m_enabled;
    before.m_chain = m_chain;
    before.m_taken = m_taken;
    before.m_generation = m_generation;
    TakeUndoSnapshot(store);
    enable(tab);
    return before;
}

std::optional<UndoStore> UndoStore::BeginRun(const OpenDataStore &store, const UndoChain &chain)
{
    if (m_chain == chain && isValid(store))
        return std::nullopt;
    UndoStore before = BeginRun(store, chain.Tab);
    m_chain = chain;
    return before;
}

void UndoStore::EndRun(const OpenDataStore &store, UndoStore &&before)
{
    if (holds(store))
        std::swap(*this, before);
    keepSpare(before.m_entries);
}

bool UndoStore::holds(const OpenDataStore &store) const
{
    if (!isValid(store))
        return false;
    const std::vector<StepKey> all = stepsWithPoints(store);
    if (all.size() != m_entries.size())
        return false;
    // Counts first: a run that added or took points anywhere is told without reading any.
    for (std::size_t k = 0; k < all.size(); ++k) {
        const Entry &e = *m_entries[k];
        if (key(e.Block, e.Cycle, e.Step) != all[k])
            return false;
        const StepRecord &st = store.block(e.Block).step(e.Cycle, e.Step);
        const data::SpectrumEntry &xf = store.Spectra.at(e.Block, e.Cycle, e.Step);
        if (e.DcCount != st.DcCount || e.AcCount != st.AcCount || e.XfCount != xf.PointCount)
            return false;
    }
    // A few points of each series next: a run that changed a series has almost always changed
    // one of them, and is told without reading megabytes of steps it left alone.
    for (const auto &entry : m_entries) {
        const Entry &e = *entry;
        const StepRecord &st = store.block(e.Block).step(e.Cycle, e.Step);
        const data::SpectrumEntry &xf = store.Spectra.at(e.Block, e.Cycle, e.Step);
        if (!samePoints(st.T, e.T) || !samePoints(st.E, e.E) || !samePoints(st.I, e.I)
                || !samePoints(st.F, e.F) || !samePoints(st.Re, e.Re) || !samePoints(st.Im, e.Im)
                || !samePoints(xf.X, e.X) || !samePoints(xf.F, e.XF))
            return false;
    }
    return std::all_of(
            m_entries.begin(), m_entries.end(), [&](const auto &e) { return sameStep(store, *e); });
}

bool UndoStore::operator==(const UndoStore &other) const
{
    return std::equal(m_entries.begin(), m_entries.end(), other.m_entries.begin(),
                   other.m_entries.end(), [](const auto &x, const auto &y) { return *x == *y; })
            && m_enabled == other.m_enabled && m_chain == other.m_chain && m_taken == other.m_taken
            && m_generation == other.m_generation;
}

UndoStore::MemoryPlan UndoStore::planMemory(const OpenDataStore &store)
{
    MemoryPlan plan;
    for (const auto &[b, c, s] : stepsWithPoints(store)) {
        const StepRecord &st = store.block(b).step(c, s);
        const data::SpectrumEntry &xf = store.Spectra.at(b, c, s);
        plan.Steps.push_back({b, c, s,
                {pointsOf(st.T, st.DcCount), pointsOf(st.E, st.DcCount), pointsOf(st.I, st.DcCount),
                        pointsOf(st.F, st.AcCount), pointsOf(st.Re, st.AcCount),
                        pointsOf(st.Im, st.AcCount), pointsOf(xf.X, xf.PointCount),
                        pointsOf(xf.F, xf.PointCount)}});
    }
    return plan;
}

UndoStore::SpareMemory UndoStore::makeMemory(
        const MemoryPlan &plan, const std::function<bool(std::size_t)> &proceed)
{
    SpareMemory memory;
    memory.Entries.reserve(plan.Steps.size());
    bool going = true;
    const auto touched = [&](std::size_t bytes) { return going = proceed(bytes); };
    for (const MemoryPlan::Step &step : plan.Steps) {
        auto e = std::make_shared<Entry>();
        e->Block = step.Block;
        e->Cycle = step.Cycle;
        e->Step = step.Step;
        std::size_t k = 0;
        for (auto *series : {&e->T, &e->E, &e->I, &e->F, &e->Re, &e->Im, &e->X, &e->XF}) {
            // The first touch of every page, which the copy then skips.
            common::touchInStretches(*series, step.Points[k++], touched);
            if (!going)
                break;
        }
        // An entry stopped part way still holds memory the snapshot's copy takes.
        memory.Entries.push_back(std::move(e));
        if (!going)
            break;
    }
    return memory;
}

void UndoStore::keepMemory(SpareMemory &&memory)
{
    keepSpare(memory.Entries);
    memory.Entries.clear();
}

std::size_t UndoStore::heldBytes() const
{
    std::size_t bytes = 0;
    for (const auto *list : {&m_entries, &m_spare})
        for (const auto &e : *list)
            for (const auto *series : {&e->T, &e->E, &e->I, &e->F, &e->Re, &e->Im, &e->X, &e->XF})
                bytes += series->capacity() * sizeof(double);
    return bytes;
}

void UndoStore::drop()
{
    m_entries = {};
    m_spare = {};
    m_enabled.fill(false);
    m_chain.reset();
    m_taken = false;
}

} // namespace ovalis::processing::tools
