/*
 * Clicks on two charts are checked against the exact Russian text that lands in the panels. Chart
 * 1 is handed its step directly. Chart 3 is handed the whole store and a predicate, and has to
 * find the step itself before it can name the point. In both, the clicked coordinates fill the
 * axis panels while the point index picks the stored values.
 */
#include "core/processing/views/ChartReadout.h"

#include "support/StepFixtures.h"

#include <gtest/gtest.h>

namespace ovalis::processing {

TEST(ChartReadout, Chart1ReadsThePointOfTheStepItWasFilledFrom)
{
    EXPECT_EQ(chart1PressPanels(false).Panel1, "Включите выделение активного шага");
    EXPECT_EQ(chart1PressPanels(true).Panel1, "Нет данных");
    const data::StepRecord step = test::dcStep(
            {0.1, 0.2, 0.3, 0.4, 0.123456789}, {0, 0, 0, 0, 1.5e-7}, {1, 2, 3, 4, 300.5});
    UnitChoice units;
    units.ComboBox18 = 2; // minutes
    units.ComboBox16 = 1; // millivolts
    // The index counts from 0, so 4 reads the fifth value of each list and prints as "N 5".
    // Numbers keep six significant digits: 123.4567 becomes 123,457. The chosen units label the
    // axis panels only, and the point line stays in volts and amperes.
    const auto out =
            Chart1ClickSeries(step, 4, 5.0084, 123.4567, processing::DcDiagramType::Et, units, ',');
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Panel0, "По горизонтали: 5,0084 мин");
    EXPECT_EQ(out->Panel1, "По вертикали: 123,457 мВ");
    EXPECT_EQ(out->Panel2, "Точка N 5,   T=300,5 c,   E=0,123457 В,   I=1,5E-7 А");
    // Minutes are still selected here, yet this view's horizontal axis gets no unit, and the space
    // after the number remains.
    const auto log = Chart1ClickSeries(step, 0, 1, 1, processing::DcDiagramType::ELogI, units, ',');
    ASSERT_TRUE(log);
    EXPECT_EQ(log->Panel0, "По горизонтали: 1 ");
    // A point the step does not hold (the selection changed without a redraw): no read-out.
    EXPECT_FALSE(Chart1ClickSeries(step, 5, 0, 0, processing::DcDiagramType::Et, units, ','));
}

TEST(ChartReadout, Chart3TakesTheLastMatchingStepAndChecksItsPoints)
{
    data::OpenDataStore store;
    data::DataBlock block;
    block.step(1, 1) = test::acStep({1000, 100}, {10, 20}, {-1, -2});
    block.step(2, 1) = test::acStep({5000}, {30}, {-3});
    block.step(3, 1) = test::acStep({7, 8}, {1, 2}, {3, 4});
    ASSERT_TRUE(store.appendBlock(std::move(block)));
    // Element 0 is filler in both lists, so point index 1 reads element 2: amplitude 0.25 at
    // frequency 8.
    store.Spectra.entry(1, 3, 1) = {{0, 0.5, 0.25}, {0, 9, 8}, 2};
    const SeriesOfStep firstTwo = [](int, int c, int) { return c <= 2; };
    ReadoutPanels p = Chart3ClickSeries(store, firstTwo, 1, 2.0, 15.0, AcDiagramType::ReF, {}, ',');
    EXPECT_EQ(p.Panel0, "По горизонтали: 2 Гц");
    EXPECT_EQ(p.Panel1, "По вертикали: 15 Ом");
    // Cycle 2 has one point only, so cycle 1 answers for point 2.
    EXPECT_EQ(p.Panel2, "Точка N 2,   F=100 Гц,   Re=20 Ом,   Im=-2 Ом");
    // Index 0 exists in cycles 1 and 2, and the later one wins: 5000 Hz, not 1000.
    p = Chart3ClickSeries(store, firstTwo, 0, 0, 0, AcDiagramType::PhaseF, {}, ',');
    EXPECT_EQ(p.Panel1, "По вертикали: 0 грд.");
    EXPECT_EQ(p.Panel2, "Точка N 1,   F=5000 Гц,   Re=30 Ом,   Im=-3 Ом");
    const SeriesOfStep third = [](int, int c, int) { return c == 3; };
    p = Chart3ClickSeries(store, third, 1, 0, 0, AcDiagramType::XF, {}, ',');
    EXPECT_EQ(p.Panel2, "Точка N 2,   F=8 Гц,   X=0,25");
    // The spectrum holds two points, so index 2 is one past the end and the point line stays
    // empty.
    EXPECT_TRUE(
            Chart3ClickSeries(store, third, 2, 0, 0, AcDiagramType::XF, {}, ',').Panel2.empty());
}

TEST(ChartReadout, Chart3ReadsTheSpectrumOfAStepWithoutImpedancePoints)
{
    data::OpenDataStore store;
    data::DataBlock block;
    block.step(1, 1) = test::dcStep({0.1, 0.2, 0.3});
    ASSERT_TRUE(store.appendBlock(std::move(block)));
    store.Spectra.entry(1, 1, 1) = {{0, 0.75, 0.5}, {0, 10, 20}, 2};
    const SeriesOfStep first = [](int b, int c, int s) { return b == 1 && c == 1 && s == 1; };
    const ReadoutPanels xf =
            Chart3ClickSeries(store, first, 1, 1.5, 0.25, AcDiagramType::XF, {}, ',');
    EXPECT_EQ(xf.Panel2, "Точка N 2,   F=20 Гц,   X=0,5");
    // The view's axes are log F and an amplitude: no impedance unit.
    EXPECT_EQ(xf.Panel0, "По горизонтали: 1,5 ");
    EXPECT_EQ(xf.Panel1, "По вертикали: 0,25 ");
    // The impedance views still read impedance points only.
    EXPECT_TRUE(
            Chart3ClickSeries(store, first, 0, 0, 0, AcDiagramType::ReF, {}, ',').Panel2.empty());
}

} // namespace ovalis::processing
