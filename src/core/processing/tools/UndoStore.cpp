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

    /// Points 1..count of a series into `to` (stored from 0). A count beyond the series, which
    /// a consistent store never has, takes only what the series holds.
    template <typename Series>
    void copyOut(const std::vector<double> &from, std::int32_t count, Series &to)
    {
        const std::size_t available = from.size() > 1 ? from.size() - 1 : 0;
        const std::size_t n = std::min(at(std::max(count, 0)), available);
        to.assign(from.begin() + (n > 0 ? 1 : 0),
                from.begin() + (n > 0 ? 1 + static_cast<std::ptrdiff_t>(n) : 0));
    }

    /// A series sized count + 2 with points 1..count from the snapshot; elements 0 and
    /// count + 1 keep what the series held there.
    template <typename Series> void copyBack(const Series &from, std::vector<double> &to)
    {
        to.resize(from.size() + 2);
        std::copy(from.begin(), from.end(), to.begin() + 1);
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

} // namespace

void UndoStore::TakeUndoSnapshot(const OpenDataStore &store)
{
    const std::vector<StepKey> all = stepsWithPoints(store);
    std::vector<Entry> previous = std::move(m_entries);
    m_entries.clear();
    m_entries.resize(all.size());
    std::size_t old = 0;
    for (std::size_t k = 0; k < all.size(); ++k) {
        const auto [b, c, s] = all[k];
        Entry &e = m_entries[k];
        // Take over the memory of the same step in the previous snapshot.
        while (old < previous.size()
                && key(previous[old].Block, previous[old].Cycle, previous[old].Step) < all[k])
            ++old;
        if (old < previous.size()
                && key(previous[old].Block, previous[old].Cycle, previous[old].Step) == all[k])
            e = std::move(previous[old++]);
        e.Block = b;
        e.Cycle = c;
        e.Step = s;
        const StepRecord &st = store.block(b).step(c, s);
        e.DcCount = st.DcCount;
        e.AcCount = st.AcCount;
        copyOut(st.T, st.DcCount, e.T);
        copyOut(st.E, st.DcCount, e.E);
        copyOut(st.I, st.DcCount, e.I);
        copyOut(st.F, st.AcCount, e.F);
        copyOut(st.Re, st.AcCount, e.Re);
        copyOut(st.Im, st.AcCount, e.Im);
        const data::SpectrumEntry &xf = store.Spectra.at(b, c, s);
        e.XfCount = xf.PointCount;
        copyOut(xf.X, xf.PointCount, e.X);
        copyOut(xf.F, xf.PointCount, e.XF);
    }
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
                        && key(m_entries[k].Block, m_entries[k].Cycle, m_entries[k].Step)
                                < key(b, c, s))
                    ++k;
                const bool inSnapshot = k < m_entries.size()
                        && key(m_entries[k].Block, m_entries[k].Cycle, m_entries[k].Step)
                                == key(b, c, s);
                if (inSnapshot || (st.DcCount == 0 && st.AcCount == 0))
                    return;
                for (auto *series : {&st.T, &st.E, &st.I, &st.F, &st.Re, &st.Im})
                    emptySeries(*series);
                st.DcCount = 0;
                st.AcCount = 0;
            },
            data::BlockSlots::All);
    for (const Entry &e : m_entries) {
        StepRecord &st = store.block(e.Block).step(e.Cycle, e.Step);
        copyBack(e.T, st.T);
        copyBack(e.E, st.E);
        copyBack(e.I, st.I);
        copyBack(e.F, st.F);
        copyBack(e.Re, st.Re);
        copyBack(e.Im, st.Im);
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
    for (const Entry &e : m_entries) {
        if (e.XfCount == 0)
            continue;
        data::SpectrumEntry &xf = store.Spectra.entry(e.Block, e.Cycle, e.Step);
        copyBack(e.X, xf.X);
        copyBack(e.XF, xf.F);
        xf.PointCount = static_cast<std::int32_t>(e.X.size());
    }
    return true;
}

UndoStore UndoStore::BeginRun(const OpenDataStore &store, UndoTab tab)
{
    UndoStore before;
    before.m_entries = std::exchange(m_entries, std::exchange(m_spare, {}));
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
    m_spare = std::move(before.m_entries);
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
        const Entry &e = m_entries[k];
        if (key(e.Block, e.Cycle, e.Step) != all[k])
            return false;
        const StepRecord &st = store.block(e.Block).step(e.Cycle, e.Step);
        const data::SpectrumEntry &xf = store.Spectra.at(e.Block, e.Cycle, e.Step);
        if (e.DcCount != st.DcCount || e.AcCount != st.AcCount || e.XfCount != xf.PointCount)
            return false;
    }
    for (const Entry &e : m_entries) {
        const StepRecord &st = store.block(e.Block).step(e.Cycle, e.Step);
        const data::SpectrumEntry &xf = store.Spectra.at(e.Block, e.Cycle, e.Step);
        if (!sameSeries(st.T, st.DcCount, e.T) || !sameSeries(st.E, st.DcCount, e.E)
                || !sameSeries(st.I, st.DcCount, e.I) || !sameSeries(st.F, st.AcCount, e.F)
                || !sameSeries(st.Re, st.AcCount, e.Re) || !sameSeries(st.Im, st.AcCount, e.Im)
                || !sameSeries(xf.X, xf.PointCount, e.X) || !sameSeries(xf.F, xf.PointCount, e.XF))
            return false;
    }
    return true;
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
