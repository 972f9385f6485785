/*
 * Checks how impedance points become plotted series, axis titles and a whole plan for the live
 * view. The first tests pass small arrays straight to the mapping and scaling functions, so the
 * expected numbers can be worked out by hand. The last one fills a store and lets planImpedance
 * divide its points between the selected step and the others. The tests share no data.
 */
#include "core/live/ImpedancePlanner.h"

#include "core/device/LiveDataStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace ovalis::live {
namespace {

    TEST(ImpedancePlanner, ViewsOfAParallelRc)
    {
        // R = 100 Ω parallel C = 1 µF at 10 Hz .. 100 kHz, Im as the analyser stores it.
        std::vector<float> re;
        std::vector<float> im;
        std::vector<float> f;
        for (double hz : {10.0, 1e3, 1e5}) {
            // At 1 kHz the product 2πf * RC is 2π * 0.1 = 0.628, which makes |Z| about 84.67 Ω and
            // the phase about -32.14 degrees; this is the point read at index 1 below.
            const std::complex<double> z =
                    100.0 / (1.0 + std::complex<double>(0, 1) * 2.0 * M_PI * hz * 100.0 * 1e-6);
            re.push_back(static_cast<float>(z.real()));
            im.push_back(static_cast<float>(z.imag()));
            f.push_back(static_cast<float>(hz));
        }
        SeriesPoints modulus;
        // The factor 1e-3 scales the ordinate alone: 84.67 Ω is drawn at 0.08467, while the
        // abscissa is log10(1000) = 3.
        addImpedancePoints(modulus, ImpedanceView::Modulus, re, im, f, 3, 1e-3);
        ASSERT_EQ(modulus.size(), 3U);
        EXPECT_NEAR(modulus.X[1], 3.0, 1e-6);
        EXPECT_NEAR(
                modulus.Y[1], 100.0 / std::sqrt(1.0 + std::pow(2 * M_PI * 0.1, 2)) * 1e-3, 1e-7);
        SeriesPoints phase;
        addImpedancePoints(phase, ImpedanceView::Phase, re, im, f, 3, 1.0);
        // Using π in place of 3.1415 would move this angle by about 0.00095 degrees, more than the
        // tolerance of 1e-4.
        EXPECT_NEAR(phase.Y[1], std::atan(-2 * M_PI * 0.1) * 180.0 / 3.1415, 1e-4);
        SeriesPoints plane;
        addImpedancePoints(plane, ImpedanceView::ComplexPlane, re, im, f, 3, 1.0);
        EXPECT_NEAR(plane.X[0], re[0], 1e-4);
        EXPECT_NEAR(plane.Y[0], im[0], 1e-4);

        // 45 degrees draws at 45.0013.., Re = 0 at 0, a frequency of 0 not on a log axis, a
        // single point not at all.
        SeriesPoints special;
        addImpedancePoints(special, ImpedanceView::Phase, {1.F, 0.F, 1.F}, {1.F, 5.F, 1.F},
                {1.F, 10.F, 0.F}, 3, 1.0);
        ASSERT_EQ(special.size(), 2U);
        EXPECT_NEAR(special.Y[0], 45.0 * M_PI / 3.1415, 1e-9);
        EXPECT_EQ(special.Y[1], 0.0);
        SeriesPoints single;
        addImpedancePoints(single, ImpedanceView::RealPart, {1.F}, {1.F}, {1.F}, 1, 1.0);
        EXPECT_EQ(single.size(), 0U);
        EXPECT_EQ(impedanceTitles(ImpedanceView::Phase, liveUnits({0, 0, 2, 2, 0, 3})).second,
                "Сдвиг фазы, грд.");
        EXPECT_EQ(impedanceTitles(ImpedanceView::ComplexPlane, liveUnits({0, 0, 2, 2, 0, 3})).first,
                "Re, KОм");
    }

    TEST(ImpedancePlanner, EqualScalePoint)
    {
        // X needs 100 / 400 = 0.25 units per pixel and Y only 10 / 200 = 0.05. The larger scale
        // serves both axes, so Y has to reach 0.25 * 200 = 50.
        SeriesPoints wide;
        wide.add(0.0, 0.0);
        wide.add(100.0, 10.0);
        const auto a = equalScalePoint(wide, {}, 400, 200, 0, 0);
        ASSERT_TRUE(a.has_value());
        EXPECT_DOUBLE_EQ(a->first, 100.0);
        EXPECT_DOUBLE_EQ(a->second, 50.0);
        SeriesPoints tall;
        tall.add(0.0, 0.0);
        tall.add(10.0, 100.0);
        // Now Y sets the scale with 100 / 200 = 0.5 per pixel, and X has to reach 0.5 * 400 = 200.
        // The empty first series does not disturb the result.
        const auto b = equalScalePoint({}, tall, 400, 200, 0, 0);
        ASSERT_TRUE(b.has_value());
        EXPECT_DOUBLE_EQ(b->first, 200.0);
        EXPECT_DOUBLE_EQ(b->second, 100.0);
        SeriesPoints flat;
        flat.add(0.0, 1.0);
        flat.add(5.0, 1.0);
        // No extent in Y means no scale to equalise, although X spans 5.
        EXPECT_FALSE(equalScalePoint(flat, {}, 400, 200, 0, 0).has_value());
        EXPECT_FALSE(equalScalePoint(wide, {}, 400, 0, 0, 0).has_value());
        EXPECT_FALSE(equalScalePoint(wide, {}, 400, 200, 200, 0).has_value());
    }

    TEST(ImpedancePlanner, SelectedStepAndTheRestOfTheView)
    {
        device::LiveDataStore store;
        for (int step = 1; step <= 2; ++step) {
            auto channel = store.channel(2);
            device::StepData *data = channel->step(1, step);
            data->setAcPointCount(3);
            for (int k = 1; k <= 3; ++k)
                data->setAcPoint(k,
                        {static_cast<float>(k), static_cast<float>(-k),
                                static_cast<float>(100 * k)});
            channel->setCycleUsed(1);
            channel->CurrentCycle = 1;
        }
        instrument::PerChannel<bool> ticked{};
        ticked[2] = true;
        DiagramView view{"1", "2", true, false, DiagramType::PotentialTime};
        // Step 2 of cycle 1 goes to Selected and step 1 to Others. SelectedChannels runs parallel
        // to the selected points, with one channel number for each.
        const ImpedancePlan plan = planImpedance(
                store, view, ticked, ImpedanceView::ComplexPlane, liveUnits({0, 0, 2, 2, 0, 4}));
        EXPECT_EQ(plan.Selected.size(), 3U);
        EXPECT_EQ(plan.Others.size(), 3U);
        EXPECT_EQ(plan.SelectedChannels, (std::vector<int>{2, 2, 2}));
        EXPECT_EQ(plan.LeftTitle, "Im, Ом");
    }

} // namespace
} // namespace ovalis::live
