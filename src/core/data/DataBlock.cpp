#include "core/data/DataBlock.h"

#include <algorithm>
#include <stdexcept>

namespace ovalis::data {

namespace {

    // Growing by one element at a time would copy a long series once per point: resize keeps
    // the length at count + 1 while the capacity grows geometrically.
    void setPoint(std::vector<double> &series, std::size_t index, double value)
    {
        series.resize(index + 1);
        series[index] = value;
    }

} // namespace

void StepRecord::appendDcPoint(double t, double e, double i)
{
    ++DcCount;
    auto k = static_cast<std::size_t>(DcCount);
    setPoint(T, k, t);
    setPoint(E, k, e);
    setPoint(I, k, i);
}

void StepRecord::appendAcPoint(double f, double re, double im)
{
    ++AcCount;
    auto k = static_cast<std::size_t>(AcCount);
    setPoint(F, k, f);
    setPoint(Re, k, re);
    setPoint(Im, k, im);
}

void StepRecord::clear()
{
    ColourIndex = 0;
    UserComment.clear();
    DeviceComment.clear();
    StepNode = 0;
    DcCount = 0;
    AcCount = 0;
    Shown = 0;
    StepNodeCopy = 0;
    OcpBefore = 0.0;
    OcpAfter = 0.0;
    SettlingPotential = 0.0;
    SettlingCurrent = 0.0;
    SettlingCharge = 0.0;
    ScanRate = 0.0;
    Control = 0;
    TechniqueCode = 0;
    WorkTime = 0.0;
}

std::size_t CycleRecord::stepIndex(int s)
{
    if (!isStep(s))
        throw std::out_of_range("step " + std::to_string(s));
    return static_cast<std::size_t>(s - 1);
}

StepRecord &CycleRecord::step(int s)
{
    return Steps[stepIndex(s)];
}

const StepRecord &CycleRecord::step(int s) const
{
    return Steps[stepIndex(s)];
}

std::size_t DataBlock::cycleIndex(int c)
{
    if (!isCycle(c))
        throw std::out_of_range("cycle " + std::to_string(c));
    return static_cast<std::size_t>(c - 1);
}

CycleRecord &DataBlock::cycle(int c)
{
    auto &slot = m_cycles[cycleIndex(c)];
    if (!slot)
        slot = std::make_unique<CycleRecord>();
    return *slot;
}

const CycleRecord &DataBlock::cycle(int c) const
{
    static const CycleRecord empty;
    const auto &slot = m_cycles[cycleIndex(c)];
    return slot ? *slot : empty;
}

bool DataBlock::hasCycle(int c) const
{
    return m_cycles[cycleIndex(c)] != nullptr;
}

void DataBlock::removeCycleSlot(int c)
{
    auto first = m_cycles.begin() + static_cast<std::ptrdiff_t>(cycleIndex(c));
    std::move(first + 1, m_cycles.end(), first);
    m_cycles.back().reset();
}

void DataBlock::clear()
{
    Header = DataBlockHeader{};
    for (auto &cycle : m_cycles) {
        if (cycle) {
            for (auto &step : cycle->Steps)
                step.clear();
        }
    }
}

} // namespace ovalis::data
