#pragma once

#include "core/device/LiveDataStore.h"

#include <functional>

namespace ovalis::live::test {

/// Fills one step of a channel with n points: point k (1-based) at t = k * dt s,
/// E = potential(k) V, I = current(k) A; marks the cycle used and raises CurrentCycle.
inline void fillStep(
        device::LiveDataStore &store, int ch, int cycle, int step, int n, double dt = 1.0,
        std::function<double(int)> potential = [](int k) { return 0.001 * k; },
        std::function<double(int)> current = [](int k) { return 1e-6 * k; })
{
    auto channel = store.channel(ch);
    device::StepData *data = channel->step(cycle, step);
    data->setDcPointCount(n);
    for (int k = 1; k <= n; ++k)
        data->setDcPoint(k,
                {static_cast<float>(potential(k)), static_cast<float>(current(k)),
                        static_cast<float>(k * dt)});
    channel->setCycleUsed(cycle);
    if (channel->CurrentCycle < cycle)
        channel->CurrentCycle = cycle;
}

} // namespace ovalis::live::test
