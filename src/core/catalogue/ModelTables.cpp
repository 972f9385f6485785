/*
 * Supplies the fixed data of the instrument models as compile-time tables and gives read access to
 * them by EntryId. Small arrays describe current ranges, their impedance columns, potential ranges
 * and reference resistors; each entry combines some of them with scalar settings and texts.
 * Entries refer to the arrays through spans and string views, so several models can share one
 * array, and a change to a shared array reaches each of them. ModelCatalogue reads an entry,
 * derives the values that the rows leave out and copies the result into the capability record. Row
 * order matters, because the loader numbers ranges and resistors from 1 in the order listed.
 */
#include "core/catalogue/CatalogueEntry.h"

#include <array>

namespace ovalis::catalogue {

namespace {

    // Resolution = FullScale / divisor, rounded to five significant digits; the slowest sweep is
    // the fastest divided by the last figure.
    constexpr DerivedRangeRule MapleLarchRowanSumacDerived{10000, 20000, 1000000};
    // Both resolution divisors are equal, so range 1 is treated like the others: 0.2 A / 30000
    // rounds to 6.6667e-6 A. The slowest sweep of that range is 5 / 1000000 = 5e-6 A/s.
    constexpr DerivedRangeRule BirchDerived{30000, 30000, 1000000};
    // Differs from BirchDerived in the sweep divisor alone. Hazel's first range gets 1.5 / 30000 =
    // 5e-5 A of resolution and a slowest sweep of 2 / 50000 = 4e-5 A/s. Models that fix a value in
    // the row bypass the matching divisor.
    constexpr DerivedRangeRule OtherModelsDerived{30000, 30000, 50000};

    // Range rows list their values in the field order of CurrentRangeRow, CurrentAcRow and
    // PotentialRangeRow; ranges run from the widest to the finest.

    constexpr CurrentRangeRow Maple4CurrentRanges[] = {
            {3, "3000 мА   ", 50, 10000, 10, 0.5, 1, 1},
            {0.2, "200 мА     ", 5, 1000, 1, 0.1, 1, 0.1},
            {0.02, "20 мА       ", 0.5, 100, 0.1, 0.1, 1, 0.01},
            {0.002, "2000 мкА ", 0.05, 10, 0.01, 0.1, 2, 0.001},
            {0.0002, "200 мкА   ", 0.005, 1, 0.001, 0.1, 2, 0.0001},
            {2e-5, "20 мкА     ", 0.0005, 0.1, 0.0001, 0.1, 2, 1e-5},
            {2e-6, "2000 нА    ", 5e-5, 0.01, 1e-5, 0.3, 3, 1e-6},
            {2e-7, "200 нА      ", 5e-6, 0.001, 1e-6, 0.6, 3, 1e-7},
            {2e-8, "20 нА        ", 5e-7, 0.0001, 1e-7, 0.9, 3, 1e-8},
    };

    // Values are positional, so dropping one from the middle of a row shifts the rest into the
    // wrong fields, often without a compile error. The label is plain text and independent of the
    // full scale: the first range stores 15 V and shows "12 В". The last two Keep values leave the
    // AC amplitude and frequency of the record alone, and with no maximum amplitude the loader
    // does not touch the minimum either.
    constexpr PotentialRangeRow Maple4PotentialRanges[] = {
            {15, "12 В", 0.0005, 50, 0.0001, 10000, 10, 0.1, Keep, Keep},
            {5, "5 В   ", 0.00018, 50, 5e-5, 10000, 10, 0.1, Keep, Keep},
            {2, "2 В", 8e-5, 50, 1e-5, 10000, 10, 0.1, Keep, Keep},
            {1, "1 В", 4e-5, 50, 5e-6, 10000, 10, 0.1, Keep, Keep},
    };

    // Loaded by Maple (4), Larch (9) and Larch (19). The loader numbers these rows 1 to 3, and the
    // TestEquivalent columns of the current ranges in those entries use the numbers 1 to 3 as
    // well, so reorder neither without the other.
    constexpr ResistorRow Equivalents5R5k5M[] = {
            {5, "5 Ом"},
            {5000, "5 КОм"},
            {5000000, "5 МОм"},
    };

    // Shared by the three Maple entries. The loader appends the serial number or the virtual mark,
    // each beginning with a comma, so the text must end without punctuation.
    constexpr std::string_view MapleDescription = "Одноканальный потенциостат-гальваностат Maple";

    // Goes to the caption hint unchanged. The pieces are joined by the compiler with nothing
    // between them, so the space at the end of a piece is needed. The range counts are typed by
    // hand; 9 and 4 equal the rows of the Maple current and potential tables and have to be edited
    // along with them.
    constexpr std::string_view MapleHint =
            "Одноканальный потенциостат-гальваностат. 15В, 3А, потоковая скорость регистрации до "
            "1000 точек в секунду, скорость развертки до 10 (50) вольт в секунду, 9 диапазонов "
            "тока, 4 диапазона потенциала";

    // Used by Maple (18) and Maple (25). Full scales, labels, sweep rates and pulse rates equal
    // those of Maple4CurrentRanges. The last three ranges have looser accuracy, 0.5, 1 and 2
    // percent instead of 0.3, 0.6 and 0.9, and the test columns are set for two reference
    // resistors instead of three.
    constexpr CurrentRangeRow Maple18CurrentRanges[] = {
            {3, "3000 мА   ", 50, 10000, 10, 0.5, 1, 0.05},
            {0.2, "200 мА     ", 5, 1000, 1, 0.1, 1, 0.05},
            {0.02, "20 мА       ", 0.5, 100, 0.1, 0.1, 1, 0.01},
            {0.002, "2000 мкА ", 0.05, 10, 0.01, 0.1, 1, 0.001},
            {0.0002, "200 мкА   ", 0.005, 1, 0.001, 0.1, 2, 1e-6},
            {2e-5, "20 мкА     ", 0.0005, 0.1, 0.0001, 0.1, 2, 1e-6},
            {2e-6, "2000 нА    ", 5e-5, 0.01, 1e-5, 0.5, 2, 1e-6},
            {2e-7, "200 нА      ", 5e-6, 0.001, 1e-6, 1, 2, 1e-7},
            {2e-8, "20 нА        ", 5e-7, 0.0001, 1e-7, 2, 2, 1e-8},
    };

    // Row n belongs to current range n, so these six rows cover 3 A down to 20 µA and match the
    // ImpedanceRangeCount of 6 in the entries. The loader derives the minimum amplitudes: 1.3 A
    // gives 0.0013 A and 6e-6 A gives 6e-9 A. Larch (27) loads this table too.
    constexpr CurrentAcRow Maple18CurrentAc[] = {
            {1.3, 50000, "- 0.2 Ом"},
            {0.06, 500000, "- 5 Ом"},
            {0.006, 500000, "- 50 Ом"},
            {0.0006, 500000, "- 500 Ом"},
            {6e-5, 500000, "- 5 КОм"},
            {6e-6, 500000, "- 50 КОм"},
    };

    // The DC columns repeat Maple4PotentialRanges; the last two columns add the impedance limits.
    // No fixed minimum is given, so 3.5 V yields 0.0035 V and 0.22 V yields 0.00022 V. The widest
    // range stops at 100 kHz, the other three at 500 kHz.
    constexpr PotentialRangeRow Maple18PotentialRanges[] = {
            {15, "12 В", 0.0005, 50, 0.0001, 10000, 10, 0.1, 3.5, 100000},
            {5, "5 В   ", 0.00018, 50, 5e-5, 10000, 10, 0.1, 1, 500000},
            {2, "2 В", 8e-5, 50, 1e-5, 10000, 10, 0.1, 0.45, 500000},
            {1, "1 В", 4e-5, 50, 5e-6, 10000, 10, 0.1, 0.22, 500000},
    };

    // Loaded by Maple (18) and Larch (27), whose current ranges use TestEquivalent 1 and 2.
    // Resistance is the stored number in ohms; the label is separate text and is not built from
    // it.
    constexpr ResistorRow Equivalents200R10M[] = {
            {200, "200 Ом"},
            {10000000, "10 MОм"},
    };

    // Amplitudes are well below those of Maple18CurrentAc, 0.3 A against 1.3 A on range 1, which
    // gives a derived minimum of 0.0003 A. The frequency limit does not fall steadily with the
    // range: it rises to 1 MHz on ranges 3 and 4 and drops to 300 kHz on range 6, so it cannot be
    // computed from the full scale.
    constexpr CurrentAcRow Maple25CurrentAc[] = {
            {0.3, 50000, "- 0.2 Ом"},
            {0.014, 500000, "- 5 Ом"},
            {0.0014, 1000000, "- 50 Ом"},
            {0.00014, 1000000, "- 500 Ом"},
            {1.4e-5, 500000, "- 5 КОм"},
            {1.4e-6, 300000, "- 50 КОм"},
    };

    // The eleventh value fixes the smallest amplitude at 0.0005 V on all four ranges. Without it
    // the loader would divide by 1000 and store 0.0008 V for the first range and 0.00014 V for the
    // last. Full scales are also not the Maple18PotentialRanges ones: 13, 5.5, 2.2 and 1.1 V,
    // under the same labels.
    constexpr PotentialRangeRow Maple25PotentialRanges[] = {
            {13, "12 В", 0.0005, 50, 0.0001, 10000, 10, 0.1, 0.8, 300000, 0.0005},
            {5.5, "5 В   ", 0.00018, 50, 5e-5, 10000, 10, 0.1, 0.4, 1500000, 0.0005},
            {2.2, "2 В", 8e-5, 50, 1e-5, 10000, 10, 0.1, 0.2, 1500000, 0.0005},
            {1.1, "1 В", 4e-5, 50, 5e-6, 10000, 10, 0.1, 0.14, 1500000, 0.0005},
    };

    // Loaded by Maple (25) and Larch (30). It differs from Equivalents200R10M in the first
    // resistor, so the two sets are not interchangeable even though both have two rows.
    constexpr ResistorRow Equivalents100R10M[] = {
            {100, "100 Ом"},
            {10000000, "10 MОм"},
    };

    // Numerically the first eight rows of Maple4CurrentRanges, without the 20 nA range and with
    // less padding in the labels. The finest range therefore gets 2e-7 / 20000 = 1e-11 A of
    // resolution. Larch (9) and Larch (19) share it.
    constexpr CurrentRangeRow Larch9CurrentRanges[] = {
            {3, "3000 мА ", 50, 10000, 10, 0.5, 1, 1},
            {0.2, "200 мА ", 5, 1000, 1, 0.1, 1, 0.1},
            {0.02, "20 мА ", 0.5, 100, 0.1, 0.1, 1, 0.01},
            {0.002, "2000 мкА ", 0.05, 10, 0.01, 0.1, 2, 0.001},
            {0.0002, "200 мкА ", 0.005, 1, 0.001, 0.1, 2, 0.0001},
            {2e-5, "20 мкА ", 0.0005, 0.1, 0.0001, 0.1, 2, 1e-5},
            {2e-6, "2000 нА ", 5e-5, 0.01, 1e-5, 0.3, 3, 1e-6},
            {2e-7, "200 нА ", 5e-6, 0.001, 1e-6, 0.6, 3, 1e-7},
    };

    // Used by Larch (9) alone; Larch (19) has the same DC ranges with its own AC table. The first
    // range derives a minimum of 0.9 / 1000 = 0.0009 A. Ranges 7 and 8 have no row here.
    constexpr CurrentAcRow Larch9CurrentAc[] = {
            {0.9, 50000, "- 0.25 Ом"},
            {0.05, 300000, "- 5 Ом"},
            {0.005, 500000, "- 50 Ом"},
            {0.0005, 500000, "- 500 Ом"},
            {5e-5, 500000, "- 5 КОм"},
            {5e-6, 500000, "- 50 КОм"},
    };

    // Shared by Larch (9) and Larch (19). The slowest sweep of the 5 V range is 1e-5 V/s here,
    // against 5e-5 V/s in Larch27PotentialRanges, so the two tables cannot be merged. Minimum
    // amplitudes are derived as 0.001 V and 0.00045 V.
    constexpr PotentialRangeRow Larch9PotentialRanges[] = {
            {5, "5  В ", 0.00018, 50, 1e-5, 10000, 10, 0.1, 1, 500000},
            {2, "2 В ", 8e-5, 50, 1e-5, 10000, 10, 0.1, 0.45, 500000},
    };

    // Shared by the four Larch entries, so an edit renames them all in the instrument caption
    // text.
    constexpr std::string_view LarchDescription = "Одноканальный потенциостат-гальваностат Larch";

    // Serves all four Larch entries; the counts 8 and 2 hold for both pairs of Larch range tables.
    constexpr std::string_view LarchHint =
            "Одноканальный потенциостат-гальваностат. 15В, 3А, потоковая скорость регистрации до "
            "1000 точек в секунду, скорость развертки до 10 (50) вольт в секунду, 8 диапазонов "
            "тока, 2 диапазона потенциала";

    // Equals Maple18CurrentAc except on range 2, where the limit is 300 kHz instead of 500 kHz.
    // That one value is the reason for a separate table.
    constexpr CurrentAcRow Larch19CurrentAc[] = {
            {1.3, 50000, "- 0.2 Ом"},
            {0.06, 300000, "- 5 Ом"},
            {0.006, 500000, "- 50 Ом"},
            {0.0006, 500000, "- 500 Ом"},
            {6e-5, 500000, "- 5 КОм"},
            {6e-6, 500000, "- 50 КОм"},
    };

    // Repeats the first eight rows of Maple18CurrentRanges, leaving out the 20 nA range. A
    // correction to one of the shared rows usually has to be considered in both tables. Larch (27)
    // and Larch (30) load it and differ in their AC columns and resistors.
    constexpr CurrentRangeRow Larch27CurrentRanges[] = {
            {3, "3000 мА   ", 50, 10000, 10, 0.5, 1, 0.05},
            {0.2, "200 мА     ", 5, 1000, 1, 0.1, 1, 0.05},
            {0.02, "20 мА       ", 0.5, 100, 0.1, 0.1, 1, 0.01},
            {0.002, "2000 мкА ", 0.05, 10, 0.01, 0.1, 1, 0.001},
            {0.0002, "200 мкА   ", 0.005, 1, 0.001, 0.1, 2, 1e-6},
            {2e-5, "20 мкА     ", 0.0005, 0.1, 0.0001, 0.1, 2, 1e-6},
            {2e-6, "2000 нА    ", 5e-5, 0.01, 1e-5, 0.5, 2, 1e-6},
            {2e-7, "200 нА      ", 5e-6, 0.001, 1e-6, 1, 2, 1e-7},
    };

    // The 5 V and 2 V rows of Maple18PotentialRanges. Because numbering starts anew, 5 V is
    // potential range 1 here but range 2 on Maple (18), so a range number has no meaning without
    // the model.
    constexpr PotentialRangeRow Larch27PotentialRanges[] = {
            {5, "5 В   ", 0.00018, 50, 5e-5, 10000, 10, 0.1, 1, 500000},
            {2, "2 В", 8e-5, 50, 1e-5, 10000, 10, 0.1, 0.45, 500000},
    };

    // Has the amplitudes of Maple25CurrentAc, but ranges 2 to 6 all stop at 500 kHz instead of
    // varying between 300 kHz and 1 MHz.
    constexpr CurrentAcRow Larch30CurrentAc[] = {
            {0.3, 50000, "- 0.2 Ом"},
            {0.014, 500000, "- 5 Ом"},
            {0.0014, 500000, "- 50 Ом"},
            {0.00014, 500000, "- 500 Ом"},
            {1.4e-5, 500000, "- 5 КОм"},
            {1.4e-6, 500000, "- 50 КОм"},
    };

    // DC columns match Larch27PotentialRanges, with lower AC amplitudes. The fixed minimum of
    // 0.0005 V replaces the derived values, which would be 0.0004 V for the 5 V range and 0.0002 V
    // for the 2 V range.
    constexpr PotentialRangeRow Larch30PotentialRanges[] = {
            {5, "5 В   ", 0.00018, 50, 5e-5, 10000, 10, 0.1, 0.4, 500000, 0.0005},
            {2, "2 В", 8e-5, 50, 1e-5, 10000, 10, 0.1, 0.2, 500000, 0.0005},
    };

    // Steps run from 1 A down to 100 nA in decades. Range 1 has the coarser divisor, 1 / 10000 =
    // 0.0001 A, while range 2 gets 0.1 / 20000 = 5e-6 A. The slowest sweep on range 1 is 5 /
    // 1000000 = 5e-6 A/s.
    constexpr CurrentRangeRow Rowan12CurrentRanges[] = {
            {1, "1000 мА", 5, 10000, 10, 0.5, 1, 0.04},
            {0.1, "100 мА", 0.5, 1000, 1, 0.1, 1, 0.02},
            {0.01, "10 мА", 0.05, 100, 0.1, 0.1, 1, 0.002},
            {0.001, "1000 мкА", 0.005, 10, 0.01, 0.1, 1, 0.0002},
            {0.0001, "100 мкА", 0.0005, 1, 0.001, 0.1, 2, 4e-6},
            {1e-5, "10 мкА", 5e-5, 0.1, 0.0001, 0.1, 2, 2e-6},
            {1e-6, "1000 нА", 5e-6, 0.01, 1e-5, 0.3, 2, 2e-7},
            {1e-7, "100 нА", 5e-7, 0.001, 1e-6, 0.6, 2, 2e-8},
    };

    // Covers the first six of the eight current ranges, matching ImpedanceRangeCount. The derived
    // minimum of range 1 is 0.7 / 1000 = 0.0007 A; ranges 7 and 8 get no AC values from this
    // entry.
    constexpr CurrentAcRow Rowan12CurrentAc[] = {
            {0.7, 50000, "- 1 Ом"},
            {0.035, 500000, "- 20 Ом"},
            {0.0035, 500000, "- 200 Ом"},
            {0.00035, 500000, "- 2 КОм"},
            {3.5e-5, 500000, "- 20 КОм"},
            {3.5e-6, 500000, "- 200 КОм"},
    };

    // The widest range stands apart: it sweeps up to 100 V/s instead of 50 and has an accuracy of
    // 0.2 percent instead of 0.1. Its 12 V amplitude gives a derived minimum of 0.012 V. The
    // frequency limit peaks at 500 kHz on the 5 V range and is lower on both sides of it.
    constexpr PotentialRangeRow Rowan12PotentialRanges[] = {
            {50, "48  В", 0.0016, 100, 0.0001, 10000, 10, 0.2, 12, 100000},
            {15, "15 В   ", 0.0005, 50, 5e-5, 10000, 10, 0.1, 3.5, 300000},
            {5, "5 В", 0.00017, 50, 1e-5, 10000, 10, 0.1, 1.2, 500000},
            {2, "2 В", 8e-5, 50, 5e-6, 10000, 10, 0.1, 0.6, 300000},
    };

    // Loaded by Rowan (12), whose current ranges 1 to 4 carry TestEquivalent 1 and ranges 5 to 8
    // carry 2.
    constexpr ResistorRow Equivalents1k1M[] = {
            {1000, "1 КОм"},
            {1000000, "1 МОм"},
    };

    // First part of the display name; the loader adds the serial number or the virtual mark after
    // it.
    constexpr std::string_view RowanDescription = "Одноканальный потенциостат-гальваностат Rowan";

    // Caption hint only; the loader takes no limits from this text. The range counts of 8 and 4
    // are those of the Rowan12 tables.
    constexpr std::string_view RowanHint =
            "Одноканальный потенциостат-гальваностат. 50В, 5А, потоковая скорость регистрации до "
            "1000 точек в секунду, скорость развертки до 10 (50) вольт в секунду, 8 диапазонов "
            "тока, 4 диапазона потенциала";

    // Shared by both Birch entries. BirchDerived gives each range the same divisor, so the finest
    // one resolves 2e-6 / 30000 = 6.6667e-11 A after rounding to five digits.
    constexpr CurrentRangeRow Birch10CurrentRanges[] = {
            {0.2, "200 мА ", 5, 1000, 1, 0.1, 1, 0.005},
            {0.02, "20 мА ", 0.5, 100, 0.1, 0.1, 1, 0.005},
            {0.002, "2000 мкА ", 0.05, 10, 0.01, 0.1, 1, 0.001},
            {0.0002, "200 мкА ", 0.005, 1, 0.001, 0.1, 1, 0.0001},
            {2e-5, "20 мкА ", 0.0005, 0.1, 0.0001, 0.1, 1, 1e-5},
            {2e-6, "2000 нА ", 5e-5, 0.01, 1e-5, 0.5, 1, 2e-6},
    };

    // Five rows for six current ranges, in step with the ImpedanceRangeCount of 5 in the Birch
    // entries. For Birch (20) with serial number 20 the frequencies loaded from here are
    // afterwards replaced by 2 MHz in applySerialOverride.
    constexpr CurrentAcRow Birch10CurrentAc[] = {
            {0.05, 500000, "- 5 Ом"},
            {0.005, 500000, "- 50 Ом"},
            {0.0005, 500000, "- 500 Ом"},
            {5e-5, 500000, "- 5 КОм"},
            {5e-6, 500000, "- 50 КОм"},
    };

    // The 1 V amplitude gives a derived minimum of 0.001 V. On Birch (20), applySerialOverride
    // replaces the pair with 0.5 V and 0.0005 V for serial numbers 3, 8, 9 and from 20 upwards;
    // Birch (10) always keeps the table values.
    constexpr PotentialRangeRow Birch10PotentialRanges[] = {
            {5, "5  В ", 0.00018, 50, 1e-5, 10000, 10, 0.1, 1, 500000},
    };

    // Same resistance as Equivalents1kAlder but a separate label string. Compare the labels
    // character by character before merging the two tables.
    constexpr ResistorRow Equivalents1k[] = {
            {1000, "1 KОм"},
    };

    // Shared by Birch (10) and Birch (20), which the user can therefore not tell apart by the
    // display name.
    constexpr std::string_view BirchDescription = "Одноканальный потенциостат-гальваностат Birch";

    // The counts, 6 current ranges and 1 potential range, are those of the Birch10 tables that
    // both entries load.
    constexpr std::string_view BirchHint =
            "Одноканальный потенциостат-гальваностат. 10В, 0.2А, потоковая скорость регистрации до "
            "1000 точек в секунду, скорость развертки до 10 (50) вольт в секунду, 6 диапазонов "
            "тока, 1 диапазон потенциала";

    // The single range derives a resolution of 15 / 30000 = 0.0005 A and a slowest sweep of 20 /
    // 50000 = 0.0004 A/s. Keep in the pulse columns means that the record retains the pulse rates
    // of whichever model was loaded before; the Willow entries do not offer the higher techniques
    // 6 to 8.
    constexpr CurrentRangeRow Willow5CurrentRanges[] = {
            {15, "15 А", 20, Keep, Keep, 0.5, 1, 5},
    };

    // Used by both Willow entries. The first range stores 12 V but is shown as "9 В", so code that
    // needs the limit must read FullScale and not parse the label. Each range has its own fastest
    // sweep, 20 V/s on the wide one and 10 V/s on the other.
    constexpr PotentialRangeRow Willow5PotentialRanges[] = {
            {12, "9 В", 0.0005, 20, 1e-5, Keep, Keep, 0.1, Keep, Keep},
            {2, "2 В", 7e-5, 10, 1e-5, Keep, Keep, 0.1, Keep, Keep},
    };

    // Loaded by both Willow entries; their one current range has TestEquivalent 1, the number this
    // row receives.
    constexpr ResistorRow Equivalents1R[] = {
            {1, "1 Ом"},
    };

    // Common to Willow (5) and Willow (15); the chassis code shows only in the entry's Name, which
    // the loader does not copy into the record.
    constexpr std::string_view WillowDescription = "Одноканальный потенциостат-гальваностат Willow";

    constexpr std::string_view Willow5Hint =
            "Одноканальный потенциостат-гальваностат. 10В, 15А, скорость регистрации до 200 точек "
            "в секунду, скорость развертки до 0.8 (10) вольт в секунду, 1 диапазон тока, 1 "
            "диапазон потенциала";

    // Follows the wording of the hint for Willow (5) up to the last number, so a change of
    // phrasing belongs in both texts.
    constexpr std::string_view Willow15Hint =
            "Одноканальный потенциостат-гальваностат. 10В, 15А, скорость регистрации до 200 точек "
            "в секунду, скорость развертки до 0.8 (10) вольт в секунду, 1 диапазон тока, 2 "
            "диапазона потенциала";

    // Range 1 breaks the decade pattern with a full scale of 1.5 A and a sweep of 2 A/s. From
    // range 2 on, the fastest sweep in A/s has the same number as the full scale. The slowest is
    // derived, for example 0.2 / 50000 = 4e-6 A/s on range 2. Hazel (6) and Hazel (14) share the
    // table.
    constexpr CurrentRangeRow Hazel6CurrentRanges[] = {
            {1.5, "1500 мА   ", 2, Keep, Keep, 0.5, 1, 1},
            {0.2, "200 мА     ", 0.2, Keep, Keep, 0.1, 1, 0.1},
            {0.02, "20 мА       ", 0.02, Keep, Keep, 0.1, 1, 0.01},
            {0.002, "2000 мкА ", 0.002, Keep, Keep, 0.1, 2, 0.001},
            {0.0002, "200 мкА   ", 0.0002, Keep, Keep, 0.1, 2, 0.0001},
            {2e-5, "20 мкА   ", 2e-5, Keep, Keep, 0.1, 2, 1e-5},
            {2e-6, "2000 нА   ", 2e-6, Keep, Keep, 0.5, 3, 1e-6},
            {2e-7, "200 нА   ", 2e-7, Keep, Keep, 0.5, 3, 1e-7},
    };

    // The 2 V row is the same as in Willow5PotentialRanges, while the wide range is a true 15 V
    // that agrees with its label.
    constexpr PotentialRangeRow Hazel6PotentialRanges[] = {
            {15, "15 В", 0.0005, 20, 1e-5, Keep, Keep, 0.1, Keep, Keep},
            {2, "2 В", 7e-5, 10, 1e-5, Keep, Keep, 0.1, Keep, Keep},
    };

    // The middle resistor holds 4990 ohm but is labelled "5 КОм". The table therefore cannot be
    // replaced by Equivalents5R5k5M, which looks the same on screen but stores 5000 ohm.
    constexpr ResistorRow Equivalents5R4990R5M[] = {
            {5, "5 Ом"},
            {4990, "5 КОм"},
            {5000000, "5 МОм"},
    };

    // Shared by Hazel (6) and Hazel (14).
    constexpr std::string_view HazelDescription = "Одноканальный потенциостат-гальваностат Hazel";

    // Decimal commas and points are fixed in the text; the regional separator does not affect it.
    // The counts 8 and 2 equal the rows of the Hazel6 tables.
    constexpr std::string_view HazelHint =
            "Одноканальный потенциостат-гальваностат. 15В, 1,5А, скорость регистрации до 200 точек "
            "в секунду, скорость развертки до 0.8 (10) вольт в секунду, 8 диапазонов тока, 2 "
            "диапазона потенциала";

    // Full scales are those of Birch10CurrentRanges, but sweeps are much slower, 0.2 A/s against 5
    // A/s on range 1. The derived figures of that range are 0.2 / 30000 = 6.6667e-6 A and 0.2 /
    // 50000 = 4e-6 A/s.
    constexpr CurrentRangeRow Alder11CurrentRanges[] = {
            {0.2, "200 мА     ", 0.2, Keep, Keep, 0.5, 1, 0.005},
            {0.02, "20 мА       ", 0.02, Keep, Keep, 0.1, 1, 0.005},
            {0.002, "2000 мкА ", 0.002, Keep, Keep, 0.1, 1, 0.001},
            {0.0002, "200 мкА   ", 0.0002, Keep, Keep, 0.1, 1, 0.0001},
            {2e-5, "20 мкА   ", 2e-5, Keep, Keep, 0.1, 1, 1e-5},
            {2e-6, "2000 нА   ", 2e-6, Keep, Keep, 0.5, 1, 1e-6},
    };

    // Juniper (board 28) loads this table as well, so a change made for Alder also alters the
    // eight-channel Juniper.
    constexpr PotentialRangeRow Alder11PotentialRanges[] = {
            {5, "5 В", 0.00018, 10, 1e-5, Keep, Keep, 0.1, Keep, Keep},
    };

    // Used by Alder (11) alone. It is kept apart from the Birch table of equal resistance because
    // the label belongs to the row.
    constexpr ResistorRow Equivalents1kAlder[] = {
            {1000, "1 КОм"},
    };

    // Like the other descriptions, it is extended by the loader and must not already contain a
    // serial number.
    constexpr std::string_view AlderDescription = "Одноканальный потенциостат-гальваностат Alder";

    // States 6 current ranges and 1 potential range, as in the Alder11 tables; update the text
    // when rows are added or removed.
    constexpr std::string_view AlderHint =
            "Одноканальный потенциостат-гальваностат. 12В, 0,2А, скорость регистрации до 200 точек "
            "в секунду, скорость развертки до 0.8 (10) вольт в секунду, 6 диапазонов тока, 1 "
            "диапазон потенциала";

    // The ninth value fixes the resolution, so the divisor is not used: range 1 stores 0.0018 A
    // instead of 15 / 30000 = 0.0005 A, and range 2 stores 5e-5 A instead of 3.3333e-5 A. The
    // tenth value is left out, so the slowest sweep is still derived: 20 / 50000 = 0.0004 A/s on
    // range 1 and 2 / 50000 = 4e-5 A/s on range 2.
    constexpr CurrentRangeRow Spruce24CurrentRanges[] = {
            {15, "15 А", 20, Keep, Keep, 2, 1, 0.07, 0.0018},
            {1, "1 А", 2, Keep, Keep, 1, 1, 0.07, 5e-5},
            {0.1, "100 мА", 0.2, Keep, Keep, 1, 1, 0.07, 4e-6},
            {0.01, "10 мА", 0.02, Keep, Keep, 2, 1, 0.01, 4e-7},
    };

    // Same as Willow5PotentialRanges except for the accuracy, 0.3 percent instead of 0.1.
    constexpr PotentialRangeRow Spruce24PotentialRanges[] = {
            {12, "9 В", 0.0005, 20, 1e-5, Keep, Keep, 0.3, Keep, Keep},
            {2, "2 В", 7e-5, 10, 1e-5, Keep, Keep, 0.3, Keep, Keep},
    };

    // Shared by Spruce (24), both Poplar boards, Juniper (board 28) and Sumac (26). A resistor
    // value that changes on one of these models needs its own table.
    constexpr ResistorRow Equivalents100R[] = {
            {100, "100 Ом"},
    };

    // Used by Spruce (24) alone, as the beginning of its display name.
    constexpr std::string_view SpruceDescription = "Одноканальный потенциостат-гальваностат Spruce";

    // The counts 4 and 2 equal the rows of the Spruce24 tables. The current in the text is
    // independent of the entry's MaxCurrent, which is the value the record receives.
    constexpr std::string_view SpruceHint =
            "Одноканальный потенциостат-гальваностат. 10В, 14А, скорость регистрации до 200 точек "
            "в секунду, скорость развертки до 0.8 (10) вольт в секунду, 4 диапазона тока, 2 "
            "диапазона потенциала";

    // Full scales run in decades from 0.5 A to 50 nA. Range 1 derives 0.5 / 30000 = 1.6667e-5 A
    // and a slowest sweep of 2 / 50000 = 4e-5 A/s. Accuracy loosens to 0.5 percent on the widest
    // range and on the two finest ones.
    constexpr CurrentRangeRow Cedar32CurrentRanges[] = {
            {0.5, "500 мА   ", 2, Keep, Keep, 0.5, 1, 0.01},
            {0.05, "50 мА     ", 0.2, Keep, Keep, 0.1, 1, 0.01},
            {0.005, "5 мА       ", 0.02, Keep, Keep, 0.1, 1, 0.005},
            {0.0005, "500 мкА ", 0.002, Keep, Keep, 0.1, 1, 0.0005},
            {5e-5, "50 мкА   ", 0.0002, Keep, Keep, 0.1, 1, 5e-5},
            {5e-6, "5 мкА   ", 2e-5, Keep, Keep, 0.1, 1, 5e-6},
            {5e-7, "500 нА   ", 2e-6, Keep, Keep, 0.5, 2, 5e-7},
            {5e-8, "50 нА   ", 2e-7, Keep, Keep, 0.5, 2, 5e-8},
    };

    // The wide range sweeps up to 50 V/s and the 3 V range up to 10 V/s, so the permitted rate
    // depends on the selected range and not just on the model.
    constexpr PotentialRangeRow Cedar32PotentialRanges[] = {
            {24, "24 В", 0.0008, 50, 1e-5, Keep, Keep, 0.1, Keep, Keep},
            {3, "3 В", 0.0001, 10, 1e-5, Keep, Keep, 0.1, Keep, Keep},
    };

    // Loaded by Cedar (32). Ranges 1 to 6 of its current table carry TestEquivalent 1, and the two
    // finest carry 2, the number of the 10 megohm row.
    constexpr ResistorRow Equivalents1k10M[] = {
            {1000, "1 кОм"},
            {10000000, "10 MОм"},
    };

    // Used by Cedar (32) for the display name. The record's ModelName comes from a separate field
    // of the entry and is not cut out of this text.
    constexpr std::string_view CedarDescription = "Одноканальный потенциостат-гальваностат Cedar";

    // Range counts of 8 and 2 correspond to the Cedar32 tables.
    constexpr std::string_view CedarHint =
            "Одноканальный потенциостат-гальваностат. 35В, 0,5А, скорость регистрации до 200 точек "
            "в секунду, скорость развертки до 0.8 (10) вольт в секунду, 8 диапазонов тока, 2 "
            "диапазона потенциала";

    // One set of ranges stands for the whole chassis: the record receives these five rows once,
    // alongside a ChannelCount of 8. Range 1 derives 2 / 30000 = 6.6667e-5 A and 2 / 50000 = 4e-5
    // A/s. Board 16 loads the same table as board 3; the two entries differ in technique 9,
    // OnTheFlyControl and AutoRangeFloorSelectable.
    constexpr CurrentRangeRow PoplarBoard3CurrentRanges[] = {
            {2, "2000 мА   ", 2, Keep, Keep, 0.5, 1, 0.05},
            {0.2, "200 мА     ", 0.2, Keep, Keep, 0.1, 1, 0.05},
            {0.02, "20 мА       ", 0.02, Keep, Keep, 0.1, 1, 0.01},
            {0.002, "2000 мкА ", 0.002, Keep, Keep, 0.1, 1, 0.001},
            {0.0002, "200 мкА   ", 0.0002, Keep, Keep, 0.5, 1, 0.0001},
    };

    // The only potential range of both Poplar boards. Its AC columns are Keep, and the entries
    // mark the impedance module as absent.
    constexpr PotentialRangeRow PoplarBoard3PotentialRanges[] = {
            {6, "6 В", 0.0002, 10, 1e-5, Keep, Keep, 0.1, Keep, Keep},
    };

    // Shared by the two Poplar entries, so the display name does not reveal which board type was
    // found.
    constexpr std::string_view PoplarDescription =
            "Многоканальный потенциостат-гальваностат Poplar";

    // Current and voltage are given per channel. The counts 5 and 1 agree with the PoplarBoard3
    // tables, which both boards load.
    constexpr std::string_view PoplarHint =
            "Восьмиканальный потенциостат-гальваностат. Каждый канал по 10В, 2А, скорость "
            "регистрации до 200 точек в секунду, скорость развертки до 0.8 (10) вольт в секунду, 5 "
            "диапазонов тока, 1 диапазон потенциала";

    // Accuracy falls off steeply at the fine end, from 0.1 percent in the middle ranges to 5
    // percent at 1 µA and 25 percent at 100 nA. The derived resolution takes no account of that:
    // 100 nA still gets 1e-7 / 30000 = 3.3333e-12 A. Range 1 has a slowest sweep of 0.1 / 50000 =
    // 2e-6 A/s.
    constexpr CurrentRangeRow JuniperBoard28CurrentRanges[] = {
            {0.1, "100 мА   ", 0.1, Keep, Keep, 0.5, 1, 0.05},
            {0.01, "10 мА     ", 0.01, Keep, Keep, 0.1, 1, 0.01},
            {0.001, "1 мА       ", 0.001, Keep, Keep, 0.1, 1, 0.001},
            {0.0001, "100 мкА ", 0.0001, Keep, Keep, 0.1, 1, 0.0001},
            {1e-5, "10 мкА   ", 1e-5, Keep, Keep, 0.5, 1, 1e-5},
            {1e-6, "1 мкА   ", 1e-6, Keep, Keep, 5, 1, 1e-6},
            {1e-7, "100 нА   ", 1e-7, Keep, Keep, 25, 1, 1e-7},
    };

    // Display name text for Juniper (board 28). It shares the chassis codes with Poplar, and the
    // board type of channel 1 decides between them.
    constexpr std::string_view JuniperDescription =
            "Многоканальный потенциостат-гальваностат Juniper";

    constexpr std::string_view JuniperHint =
            "Восьмиканальный потенциостат-гальваностат. Каждый канал по 10В, 0.1 А, скорость "
            "регистрации до 200 точек в секунду, скорость развертки до 0.8 (10) вольт в секунду, 5 "
            "диапазонов тока, 1 диапазон потенциала";

    // Catalpa (22) has this one range and no current table. The loader therefore stores a
    // CurrentRangeCount of 0, and code that uses the record must not assume that current range 1
    // describes this model.
    constexpr PotentialRangeRow Catalpa22PotentialRanges[] = {
            {4, "4 В", 0.0005, 20, 1e-5, Keep, Keep, 0.1, Keep, Keep},
    };

    // Loaded by the two single-channel noise meters, Catalpa (22) and Magnolia (23).
    constexpr ResistorRow Equivalents5R[] = {
            {5, "5 Ом"},
    };

    // Names a noise meter, but this text does not drive behaviour; the record learns it from the
    // entry's NoiseMeter value of 1.
    constexpr std::string_view CatalpaDescription = "Одноканальный измеритель ЭХ шумов Catalpa";

    // Mentions no current ranges, in line with the entry, which leaves CurrentRanges empty.
    constexpr std::string_view CatalpaHint =
            "Одноканальный измеритель ЭХ шумов Catalpa. 4В, скорость регистрации до 200 точек в "
            "секунду, 1 диапазон потенциала";

    // Both derived values are fixed. The row stores a resolution of 0.0005 and a slowest sweep of
    // 1e-5, where the divisors would give 2 / 30000 = 6.6667e-5 and 20 / 50000 = 0.0004. The label
    // is in volts and appears as such on the first current-range indicator, because the loader
    // copies labels without checking their unit.
    constexpr CurrentRangeRow Magnolia23CurrentRanges[] = {
            {2, "2 В", 20, Keep, Keep, 0.5, 1, 1, 0.0005, 1e-5},
    };

    // The resolution of 0.0005 and the slowest sweep of 1e-5 equal the fixed values in
    // Magnolia23CurrentRanges, so the two rows should be changed together.
    constexpr PotentialRangeRow Magnolia23PotentialRanges[] = {
            {2, "2 В", 0.0005, 20, 1e-5, Keep, Keep, 0.1, Keep, Keep},
    };

    // Used by Magnolia (23) alone, for the display name.
    constexpr std::string_view MagnoliaDescription = "Одноканальный измеритель ЭХ шумов Magnolia";

    // States 200 points per second as text, while the rate the program stores comes from the
    // entry's MaxRegistrationRate.
    constexpr std::string_view MagnoliaHint =
            "Одноканальный измеритель ЭХ шумов Magnolia, скорость регистрации до 200 точек в "
            "секунду, 2 диапазона потенциала-тока";

    // As range 1 under the Maple rule it derives 1 / 10000 = 0.0001 for the resolution and 50 /
    // 1000000 = 5e-5 for the slowest sweep. The label shows 2.4 while the stored full scale is 1,
    // so the two must not be computed from each other. The Sumac entry gives no RangeIndicators,
    // so loading it leaves the main window's indicators as they are.
    constexpr CurrentRangeRow Sumac26CurrentRanges[] = {
            {1, "2.4 B ", 50, Keep, Keep, 0.5, 1, 0.05},
    };

    // The one potential row whose resolution is Keep: after loading Sumac (26), the resolution of
    // potential range 1 is still that of the model loaded before. The AC and pulse columns are
    // kept in the same way.
    constexpr PotentialRangeRow Sumac26PotentialRanges[] = {
            {1, "2.4 В", Keep, 50, 0.0001, Keep, Keep, 0.1, Keep, Keep},
    };

    // Used for the display name, where the serial number or the virtual mark follows it.
    constexpr std::string_view SumacDescription = "Двухканальный шумомер Sumac";

    // Same words as SumacDescription, but shown as the caption hint without the loader's addition;
    // the two can be changed independently.
    constexpr std::string_view SumacHint = "Двухканальный шумомер Sumac";

    // Position is the key: catalogueEntry indexes with the EntryId value, so the entries must
    // stand in enum order. An entry too many fails to compile, but a missing one leaves a blank
    // entry at the end. Designators must follow the field order of CatalogueEntry, and an omitted
    // optional means that the old value is kept. The Maple, Larch and Rowan entries omit
    // ImpedanceModulePresent and set ImpedanceOnlyWithAnalyser, so their technique 8 depends on
    // the mark already in the record. Technique masks work out as 62 for {1, 2, 3, 4, 5} and 574
    // with 9 added.
    constexpr std::array<CatalogueEntry, EntryCount> Entries{{
            {.Name = "Maple (4)",
                    .MainLayout = Layout::SingleChannel,
                    .Description = MapleDescription,
                    .ModelName = "Maple",
                    .Hint = MapleHint,
                    .ModelCode = 2,
                    .NoiseMeter = 0,
                    .ChannelCount = 1,
                    .MaxCurrent = 3,
                    .MinRegistrationPeriod = 1,
                    .MaxRegistrationRate = 1000,
                    .MinChronoStep = 1,
                    .MinPulseStep = 20,
                    .Techniques = techniques({1, 2, 3, 4, 5, 6, 7, 8}),
                    .ImpedanceOnlyWithAnalyser = true,
                    .TechniqueEntry0 = 4,
                    .AmplifierModeSelectable = 1,
                    .IrCompensationAvailable = 0,
                    .SelfTestCurrentRange = 1,
                    .OnTheFlyControl = 0,
                    .AutoRangeFloorSelectable = 0,
                    .ImpedanceScaleFactor = 1,
                    .ImpedanceRangeCount = 6,
                    .ReferenceResistorCount = 3,
                    .Derived = MapleLarchRowanSumacDerived,
                    .CurrentRanges = Maple4CurrentRanges,
                    .PotentialRanges = Maple4PotentialRanges,
                    .ReferenceResistors = Equivalents5R5k5M,
                    .RangeIndicators = 9},
            {.Name = "Maple (18)",
                    .MainLayout = Layout::SingleChannel,
                    .Description = MapleDescription,
                    .ModelName = "Maple",
                    .Hint = MapleHint,
                    .ModelCode = 2,
                    .NoiseMeter = 0,
                    .ChannelCount = 1,
                    .MaxCurrent = 3,
                    .MinRegistrationPeriod = 1,
                    .MaxRegistrationRate = 1000,
                    .MinChronoStep = 1,
                    .MinPulseStep = 20,
                    .Techniques = techniques({1, 2, 3, 4, 5, 6, 7, 8, 9}),
                    .ImpedanceOnlyWithAnalyser = true,
                    .TechniqueEntry0 = 4,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 1,
                    .SelfTestCurrentRange = 2,
                    .OnTheFlyControl = 1,
                    .AutoRangeFloorSelectable = 1,
                    .MinImpedanceFrequency = 0.001,
                    .MaxFrequencyWithIr = 50000,
                    .ImpedanceScaleFactor = 1,
                    .AnalyserVariant = 2,
                    .ImpedanceRangeCount = 6,
                    .ReferenceResistorCount = 2,
                    .Derived = MapleLarchRowanSumacDerived,
                    .CurrentRanges = Maple18CurrentRanges,
                    .CurrentAc = Maple18CurrentAc,
                    .PotentialRanges = Maple18PotentialRanges,
                    .ReferenceResistors = Equivalents200R10M,
                    .RangeIndicators = 9,
                    .Serial = SerialOverride::ImpedanceScaleOfSerial23},
            {.Name = "Maple (25)",
                    .MainLayout = Layout::SingleChannel,
                    .Description = MapleDescription,
                    .ModelName = "Maple",
                    .Hint = MapleHint,
                    .ModelCode = 2,
                    .NoiseMeter = 0,
                    .ChannelCount = 1,
                    .MaxCurrent = 3,
                    .MinRegistrationPeriod = 1,
                    .MaxRegistrationRate = 1000,
                    .MinChronoStep = 1,
                    .MinPulseStep = 20,
                    .Techniques = techniques({1, 2, 3, 4, 5, 6, 7, 8, 9}),
                    .ImpedanceOnlyWithAnalyser = true,
                    .TechniqueEntry0 = 4,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 1,
                    .SelfTestCurrentRange = 2,
                    .OnTheFlyControl = 1,
                    .AutoRangeFloorSelectable = 1,
                    .FinalMinImpedanceFrequency = 2e-5,
                    .MaxFrequencyWithIr = 50000,
                    .ImpedanceScaleFactor = 1,
                    .AnalyserVariant = 2,
                    .ImpedanceRangeCount = 6,
                    .ReferenceResistorCount = 2,
                    .Derived = MapleLarchRowanSumacDerived,
                    .CurrentRanges = Maple18CurrentRanges,
                    .CurrentAc = Maple25CurrentAc,
                    .PotentialRanges = Maple25PotentialRanges,
                    .ReferenceResistors = Equivalents100R10M,
                    .RangeIndicators = 9},
            {.Name = "Larch (9)",
                    .MainLayout = Layout::SingleChannel,
                    .Description = LarchDescription,
                    .ModelName = "Larch",
                    .Hint = LarchHint,
                    .ModelCode = 5,
                    .NoiseMeter = 0,
                    .ChannelCount = 1,
                    .MaxCurrent = 3,
                    .MinRegistrationPeriod = 1,
                    .MaxRegistrationRate = 1000,
                    .MinChronoStep = 1,
                    .MinPulseStep = 20,
                    .Techniques = techniques({1, 2, 3, 4, 5, 6, 7, 8}),
                    .ImpedanceOnlyWithAnalyser = true,
                    .TechniqueEntry0 = 9,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 0,
                    .SelfTestCurrentRange = 1,
                    .OnTheFlyControl = 0,
                    .AutoRangeFloorSelectable = 0,
                    .MinImpedanceFrequency = 0.001,
                    .ImpedanceScaleFactor = 1,
                    .AnalyserVariant = 2,
                    .ImpedanceRangeCount = 6,
                    .ReferenceResistorCount = 3,
                    .Derived = MapleLarchRowanSumacDerived,
                    .CurrentRanges = Larch9CurrentRanges,
                    .CurrentAc = Larch9CurrentAc,
                    .PotentialRanges = Larch9PotentialRanges,
                    .ReferenceResistors = Equivalents5R5k5M,
                    .RangeIndicators = 8},
            {.Name = "Larch (19)",
                    .MainLayout = Layout::SingleChannel,
                    .Description = LarchDescription,
                    .ModelName = "Larch",
                    .Hint = LarchHint,
                    .ModelCode = 5,
                    .NoiseMeter = 0,
                    .ChannelCount = 1,
                    .MaxCurrent = 3,
                    .MinRegistrationPeriod = 1,
                    .MaxRegistrationRate = 1000,
                    .MinChronoStep = 1,
                    .MinPulseStep = 20,
                    .Techniques = techniques({1, 2, 3, 4, 5, 6, 7, 8, 9}),
                    .ImpedanceOnlyWithAnalyser = true,
                    .TechniqueEntry0 = 9,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 0,
                    .SelfTestCurrentRange = 1,
                    .OnTheFlyControl = 1,
                    .AutoRangeFloorSelectable = 1,
                    .MinImpedanceFrequency = 0.001,
                    .ImpedanceScaleFactor = 1,
                    .AnalyserVariant = 2,
                    .ImpedanceRangeCount = 6,
                    .ReferenceResistorCount = 3,
                    .Derived = MapleLarchRowanSumacDerived,
                    .CurrentRanges = Larch9CurrentRanges,
                    .CurrentAc = Larch19CurrentAc,
                    .PotentialRanges = Larch9PotentialRanges,
                    .ReferenceResistors = Equivalents5R5k5M,
                    .RangeIndicators = 8},
            {.Name = "Larch (27)",
                    .MainLayout = Layout::SingleChannel,
                    .Description = LarchDescription,
                    .ModelName = "Larch",
                    .Hint = LarchHint,
                    .ModelCode = 2,
                    .NoiseMeter = 0,
                    .ChannelCount = 1,
                    .MaxCurrent = 3,
                    .MinRegistrationPeriod = 1,
                    .MaxRegistrationRate = 1000,
                    .MinChronoStep = 1,
                    .MinPulseStep = 20,
                    .Techniques = techniques({1, 2, 3, 4, 5, 6, 7, 8, 9}),
                    .ImpedanceOnlyWithAnalyser = true,
                    .TechniqueEntry0 = 4,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 0,
                    .SelfTestCurrentRange = 2,
                    .OnTheFlyControl = 1,
                    .AutoRangeFloorSelectable = 1,
                    .MinImpedanceFrequency = 0.001,
                    .MaxFrequencyWithIr = 50000,
                    .ImpedanceScaleFactor = 1,
                    .AnalyserVariant = 2,
                    .ImpedanceRangeCount = 6,
                    .ReferenceResistorCount = 2,
                    .Derived = MapleLarchRowanSumacDerived,
                    .CurrentRanges = Larch27CurrentRanges,
                    .CurrentAc = Maple18CurrentAc,
                    .PotentialRanges = Larch27PotentialRanges,
                    .ReferenceResistors = Equivalents200R10M,
                    .RangeIndicators = 8,
                    .Serial = SerialOverride::ImpedanceScaleOfSerial23},
            {.Name = "Larch (30)",
                    .MainLayout = Layout::SingleChannel,
                    .Description = LarchDescription,
                    .ModelName = "Larch",
                    .Hint = LarchHint,
                    .ModelCode = 2,
                    .NoiseMeter = 0,
                    .ChannelCount = 1,
                    .MaxCurrent = 3,
                    .MinRegistrationPeriod = 1,
                    .MaxRegistrationRate = 1000,
                    .MinChronoStep = 1,
                    .MinPulseStep = 20,
                    .Techniques = techniques({1, 2, 3, 4, 5, 6, 7, 8, 9}),
                    .ImpedanceOnlyWithAnalyser = true,
                    .TechniqueEntry0 = 4,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 0,
                    .SelfTestCurrentRange = 2,
                    .OnTheFlyControl = 1,
                    .AutoRangeFloorSelectable = 1,
                    .MinImpedanceFrequency = 0.001,
                    .MaxFrequencyWithIr = 50000,
                    .ImpedanceScaleFactor = 1,
                    .AnalyserVariant = 2,
                    .ImpedanceRangeCount = 6,
                    .ReferenceResistorCount = 2,
                    .Derived = MapleLarchRowanSumacDerived,
                    .CurrentRanges = Larch27CurrentRanges,
                    .CurrentAc = Larch30CurrentAc,
                    .PotentialRanges = Larch30PotentialRanges,
                    .ReferenceResistors = Equivalents100R10M,
                    .RangeIndicators = 8},
            {.Name = "Rowan (12)",
                    .MainLayout = Layout::SingleChannel,
                    .Description = RowanDescription,
                    .ModelName = "Rowan",
                    .Hint = RowanHint,
                    .ModelCode = 8,
                    .NoiseMeter = 0,
                    .ChannelCount = 1,
                    .MaxCurrent = 1,
                    .MinRegistrationPeriod = 1,
                    .MaxRegistrationRate = 1000,
                    .MinChronoStep = 1,
                    .MinPulseStep = 20,
                    .Techniques = techniques({1, 2, 3, 4, 5, 6, 7, 8, 9}),
                    .ImpedanceOnlyWithAnalyser = true,
                    .TechniqueEntry0 = 4,
                    .AmplifierModeSelectable = 0,
                    .SelfTestCurrentRange = 2,
                    .OnTheFlyControl = 1,
                    .AutoRangeFloorSelectable = 1,
                    .MinImpedanceFrequency = 0.001,
                    .MaxFrequencyWithIr = 50000,
                    .ImpedanceScaleFactor = 1,
                    .AnalyserVariant = 2,
                    .ImpedanceRangeCount = 6,
                    .ReferenceResistorCount = 2,
                    .Derived = MapleLarchRowanSumacDerived,
                    .CurrentRanges = Rowan12CurrentRanges,
                    .CurrentAc = Rowan12CurrentAc,
                    .PotentialRanges = Rowan12PotentialRanges,
                    .ReferenceResistors = Equivalents1k1M,
                    .RangeIndicators = 8},
            {.Name = "Birch (10)",
                    .MainLayout = Layout::SingleChannel,
                    .Description = BirchDescription,
                    .ModelName = "Birch",
                    .Hint = BirchHint,
                    .ModelCode = 6,
                    .NoiseMeter = 0,
                    .ChannelCount = 1,
                    .MaxCurrent = 0.2,
                    .MinRegistrationPeriod = 1,
                    .MaxRegistrationRate = 1000,
                    .MinChronoStep = 1,
                    .MinPulseStep = 20,
                    .Techniques = techniques({1, 2, 3, 4, 5, 6, 7, 8}),
                    .TechniqueEntry0 = 10,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 0,
                    .ImpedanceModulePresent = 1,
                    .SelfTestCurrentRange = 1,
                    .OnTheFlyControl = 0,
                    .AutoRangeFloorSelectable = 0,
                    .MinImpedanceFrequency = 0.001,
                    .ImpedanceScaleFactor = 1,
                    .AnalyserVariant = 1,
                    .ImpedanceRangeCount = 5,
                    .ReferenceResistorCount = 1,
                    .Derived = BirchDerived,
                    .CurrentRanges = Birch10CurrentRanges,
                    .CurrentAc = Birch10CurrentAc,
                    .PotentialRanges = Birch10PotentialRanges,
                    .ReferenceResistors = Equivalents1k,
                    .RangeIndicators = 6},
            {.Name = "Birch (20)",
                    .MainLayout = Layout::SingleChannel,
                    .Description = BirchDescription,
                    .ModelName = "Birch",
                    .Hint = BirchHint,
                    .ModelCode = 6,
                    .NoiseMeter = 0,
                    .ChannelCount = 1,
                    .MaxCurrent = 0.2,
                    .MinRegistrationPeriod = 1,
                    .MaxRegistrationRate = 1000,
                    .MinChronoStep = 1,
                    .MinPulseStep = 20,
                    .Techniques = techniques({1, 2, 3, 4, 5, 6, 7, 8, 9}),
                    .TechniqueEntry0 = 10,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 0,
                    .ImpedanceModulePresent = 1,
                    .SelfTestCurrentRange = 1,
                    .OnTheFlyControl = 1,
                    .AutoRangeFloorSelectable = 1,
                    .MinImpedanceFrequency = 0.001,
                    .ImpedanceScaleFactor = 1,
                    .AnalyserVariant = 1,
                    .ImpedanceRangeCount = 5,
                    .ReferenceResistorCount = 1,
                    .Derived = BirchDerived,
                    .CurrentRanges = Birch10CurrentRanges,
                    .CurrentAc = Birch10CurrentAc,
                    .PotentialRanges = Birch10PotentialRanges,
                    .ReferenceResistors = Equivalents1k,
                    .RangeIndicators = 6,
                    .Serial = SerialOverride::BirchAnalyserBoards},
            {.Name = "Willow (5)",
                    .MainLayout = Layout::SingleChannel,
                    .Description = WillowDescription,
                    .ModelName = "Willow",
                    .Hint = Willow5Hint,
                    .ModelCode = 3,
                    .NoiseMeter = 0,
                    .ChannelCount = 1,
                    .MaxCurrent = 15,
                    .MinRegistrationPeriod = 5,
                    .MaxRegistrationRate = 200,
                    .MinChronoStep = 10,
                    .MinPulseStep = 0,
                    .Techniques = techniques({1, 2, 3, 4, 5}),
                    .TechniqueEntry0 = 5,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 0,
                    .ImpedanceModulePresent = 0,
                    .SelfTestCurrentRange = 1,
                    .OnTheFlyControl = 0,
                    .AutoRangeFloorSelectable = 0,
                    .ReferenceResistorCount = 1,
                    .Derived = OtherModelsDerived,
                    .CurrentRanges = Willow5CurrentRanges,
                    .PotentialRanges = Willow5PotentialRanges,
                    .ReferenceResistors = Equivalents1R,
                    .RangeIndicators = 0},
            {.Name = "Willow (15)",
                    .MainLayout = Layout::SingleChannel,
                    .Description = WillowDescription,
                    .ModelName = "Willow",
                    .Hint = Willow15Hint,
                    .ModelCode = 3,
                    .NoiseMeter = 0,
                    .ChannelCount = 1,
                    .MaxCurrent = 15,
                    .MinRegistrationPeriod = 5,
                    .MaxRegistrationRate = 200,
                    .MinChronoStep = 10,
                    .MinPulseStep = 0,
                    .Techniques = techniques({1, 2, 3, 4, 5, 9}),
                    .TechniqueEntry0 = 5,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 0,
                    .ImpedanceModulePresent = 0,
                    .SelfTestCurrentRange = 1,
                    .OnTheFlyControl = 1,
                    .AutoRangeFloorSelectable = 0,
                    .ReferenceResistorCount = 1,
                    .Derived = OtherModelsDerived,
                    .CurrentRanges = Willow5CurrentRanges,
                    .PotentialRanges = Willow5PotentialRanges,
                    .ReferenceResistors = Equivalents1R,
                    .RangeIndicators = 0},
            {.Name = "Hazel (6)",
                    .MainLayout = Layout::SingleChannel,
                    .Description = HazelDescription,
                    .ModelName = "Hazel",
                    .Hint = HazelHint,
                    .ModelCode = 4,
                    .NoiseMeter = 0,
                    .ChannelCount = 1,
                    .MaxCurrent = 1.5,
                    .MinRegistrationPeriod = 5,
                    .MaxRegistrationRate = 200,
                    .MinChronoStep = 10,
                    .MinPulseStep = 0,
                    .Techniques = techniques({1, 2, 3, 4, 5}),
                    .TechniqueEntry0 = 1,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 0,
                    .ImpedanceModulePresent = 0,
                    .SelfTestCurrentRange = 1,
                    .OnTheFlyControl = 0,
                    .AutoRangeFloorSelectable = 0,
                    .ReferenceResistorCount = 3,
                    .Derived = OtherModelsDerived,
                    .CurrentRanges = Hazel6CurrentRanges,
                    .PotentialRanges = Hazel6PotentialRanges,
                    .ReferenceResistors = Equivalents5R4990R5M,
                    .RangeIndicators = 8},
            {.Name = "Hazel (14)",
                    .MainLayout = Layout::SingleChannel,
                    .Description = HazelDescription,
                    .ModelName = "Hazel",
                    .Hint = HazelHint,
                    .ModelCode = 4,
                    .NoiseMeter = 0,
                    .ChannelCount = 1,
                    .MaxCurrent = 1.5,
                    .MinRegistrationPeriod = 5,
                    .MaxRegistrationRate = 200,
                    .MinChronoStep = 10,
                    .MinPulseStep = 0,
                    .Techniques = techniques({1, 2, 3, 4, 5, 9}),
                    .TechniqueEntry0 = 1,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 0,
                    .ImpedanceModulePresent = 0,
                    .SelfTestCurrentRange = 1,
                    .OnTheFlyControl = 1,
                    .AutoRangeFloorSelectable = 1,
                    .ReferenceResistorCount = 3,
                    .Derived = OtherModelsDerived,
                    .CurrentRanges = Hazel6CurrentRanges,
                    .PotentialRanges = Hazel6PotentialRanges,
                    .ReferenceResistors = Equivalents5R4990R5M,
                    .RangeIndicators = 8},
            {.Name = "Alder (11)",
                    .MainLayout = Layout::SingleChannel,
                    .Description = AlderDescription,
                    .ModelName = "Alder",
                    .Hint = AlderHint,
                    .ModelCode = 7,
                    .NoiseMeter = 0,
                    .ChannelCount = 1,
                    .MaxCurrent = 0.2,
                    .MinRegistrationPeriod = 5,
                    .MaxRegistrationRate = 200,
                    .MinChronoStep = 10,
                    .MinPulseStep = 0,
                    .Techniques = techniques({1, 2, 3, 4, 5, 9}),
                    .TechniqueEntry0 = 1,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 0,
                    .ImpedanceModulePresent = 0,
                    .SelfTestCurrentRange = 1,
                    .OnTheFlyControl = 1,
                    .AutoRangeFloorSelectable = 1,
                    .ReferenceResistorCount = 1,
                    .Derived = OtherModelsDerived,
                    .CurrentRanges = Alder11CurrentRanges,
                    .PotentialRanges = Alder11PotentialRanges,
                    .ReferenceResistors = Equivalents1kAlder,
                    .RangeIndicators = 6},
            {.Name = "Spruce (24)",
                    .MainLayout = Layout::SingleChannel,
                    .Description = SpruceDescription,
                    .ModelName = "Spruce",
                    .Hint = SpruceHint,
                    .ModelCode = 9,
                    .NoiseMeter = 0,
                    .ChannelCount = 1,
                    .MaxCurrent = 15,
                    .MinRegistrationPeriod = 5,
                    .MaxRegistrationRate = 200,
                    .MinChronoStep = 10,
                    .MinPulseStep = 0,
                    .Techniques = techniques({1, 2, 3, 4, 5, 9}),
                    .TechniqueEntry0 = 5,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 0,
                    .ImpedanceModulePresent = 0,
                    .SelfTestCurrentRange = 3,
                    .OnTheFlyControl = 1,
                    .AutoRangeFloorSelectable = 1,
                    .ReferenceResistorCount = 1,
                    .Derived = OtherModelsDerived,
                    .CurrentRanges = Spruce24CurrentRanges,
                    .PotentialRanges = Spruce24PotentialRanges,
                    .ReferenceResistors = Equivalents100R,
                    .RangeIndicators = 4},
            {.Name = "Cedar (32)",
                    .MainLayout = Layout::SingleChannel,
                    .Description = CedarDescription,
                    .ModelName = "Hemlock",
                    .Hint = CedarHint,
                    .ModelCode = 4,
                    .NoiseMeter = 0,
                    .ChannelCount = 1,
                    .MaxCurrent = 0.5,
                    .MinRegistrationPeriod = 5,
                    .MaxRegistrationRate = 200,
                    .MinChronoStep = 10,
                    .MinPulseStep = 0,
                    .Techniques = techniques({1, 2, 3, 4, 5, 9}),
                    .TechniqueEntry0 = 1,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 0,
                    .ImpedanceModulePresent = 0,
                    .SelfTestCurrentRange = 2,
                    .OnTheFlyControl = 1,
                    .AutoRangeFloorSelectable = 1,
                    .ReferenceResistorCount = 2,
                    .Derived = OtherModelsDerived,
                    .CurrentRanges = Cedar32CurrentRanges,
                    .PotentialRanges = Cedar32PotentialRanges,
                    .ReferenceResistors = Equivalents1k10M,
                    .RangeIndicators = 8},
            {.Name = "Poplar (board 3)",
                    .MainLayout = Layout::MultiChannel,
                    .Description = PoplarDescription,
                    .ModelName = "Poplar",
                    .Hint = PoplarHint,
                    .ModelCode = 1,
                    .NoiseMeter = 0,
                    .ChannelCount = 8,
                    .MaxCurrent = 2,
                    .MinRegistrationPeriod = 5,
                    .MaxRegistrationRate = 200,
                    .MinChronoStep = 10,
                    .MinPulseStep = 0,
                    .Techniques = techniques({1, 2, 3, 4, 5}),
                    .TechniqueEntry0 = 1,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 0,
                    .ImpedanceModulePresent = 0,
                    .SelfTestCurrentRange = 1,
                    .OnTheFlyControl = 0,
                    .AutoRangeFloorSelectable = 0,
                    .ReferenceResistorCount = 1,
                    .Derived = OtherModelsDerived,
                    .CurrentRanges = PoplarBoard3CurrentRanges,
                    .PotentialRanges = PoplarBoard3PotentialRanges,
                    .ReferenceResistors = Equivalents100R,
                    .RangeIndicators = 5},
            {.Name = "Poplar (board 16)",
                    .MainLayout = Layout::MultiChannel,
                    .Description = PoplarDescription,
                    .ModelName = "Poplar",
                    .Hint = PoplarHint,
                    .ModelCode = 1,
                    .NoiseMeter = 0,
                    .ChannelCount = 8,
                    .MaxCurrent = 2,
                    .MinRegistrationPeriod = 5,
                    .MaxRegistrationRate = 200,
                    .MinChronoStep = 10,
                    .MinPulseStep = 0,
                    .Techniques = techniques({1, 2, 3, 4, 5, 9}),
                    .TechniqueEntry0 = 1,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 0,
                    .ImpedanceModulePresent = 0,
                    .SelfTestCurrentRange = 1,
                    .OnTheFlyControl = 1,
                    .AutoRangeFloorSelectable = 1,
                    .ReferenceResistorCount = 1,
                    .Derived = OtherModelsDerived,
                    .CurrentRanges = PoplarBoard3CurrentRanges,
                    .PotentialRanges = PoplarBoard3PotentialRanges,
                    .ReferenceResistors = Equivalents100R,
                    .RangeIndicators = 5},
            {.Name = "Juniper (board 28)",
                    .MainLayout = Layout::MultiChannel,
                    .Description = JuniperDescription,
                    .ModelName = "Juniper",
                    .Hint = JuniperHint,
                    .ModelCode = 10,
                    .NoiseMeter = 0,
                    .ChannelCount = 8,
                    .MaxCurrent = 0.1,
                    .MinRegistrationPeriod = 5,
                    .MaxRegistrationRate = 200,
                    .MinChronoStep = 10,
                    .MinPulseStep = 0,
                    .Techniques = techniques({1, 2, 3, 4, 5, 9}),
                    .TechniqueEntry0 = 1,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 0,
                    .ImpedanceModulePresent = 0,
                    .SelfTestCurrentRange = 1,
                    .OnTheFlyControl = 1,
                    .AutoRangeFloorSelectable = 1,
                    .ReferenceResistorCount = 1,
                    .Derived = OtherModelsDerived,
                    .CurrentRanges = JuniperBoard28CurrentRanges,
                    .PotentialRanges = Alder11PotentialRanges,
                    .ReferenceResistors = Equivalents100R,
                    .RangeIndicators = 7},
            {.Name = "Catalpa (22)",
                    .MainLayout = Layout::SingleChannel,
                    .Description = CatalpaDescription,
                    .ModelName = "Catalpa",
                    .Hint = CatalpaHint,
                    .ModelCode = 100,
                    .NoiseMeter = 1,
                    .ChannelCount = 1,
                    .MaxCurrent = 1.5,
                    .MinRegistrationPeriod = 5,
                    .MaxRegistrationRate = 200,
                    .MinChronoStep = 10,
                    .MinPulseStep = 0,
                    .Techniques = techniques({1}),
                    .TechniqueEntry0 = 1,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 0,
                    .ImpedanceModulePresent = 0,
                    .SelfTestCurrentRange = 1,
                    .OnTheFlyControl = 0,
                    .AutoRangeFloorSelectable = 0,
                    .ReferenceResistorCount = 1,
                    .Derived = OtherModelsDerived,
                    .PotentialRanges = Catalpa22PotentialRanges,
                    .ReferenceResistors = Equivalents5R,
                    .RangeIndicators = 1},
            {.Name = "Magnolia (23)",
                    .MainLayout = Layout::SingleChannel,
                    .Description = MagnoliaDescription,
                    .ModelName = "Magnolia",
                    .Hint = MagnoliaHint,
                    .ModelCode = 101,
                    .NoiseMeter = 1,
                    .ChannelCount = 1,
                    .MaxCurrent = 1.5,
                    .MinRegistrationPeriod = 2,
                    .MaxRegistrationRate = 500,
                    .MinChronoStep = 10,
                    .MinPulseStep = 0,
                    .Techniques = techniques({1}),
                    .TechniqueEntry0 = 1,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 0,
                    .ImpedanceModulePresent = 0,
                    .SelfTestCurrentRange = 1,
                    .OnTheFlyControl = 0,
                    .AutoRangeFloorSelectable = 0,
                    .ReferenceResistorCount = 1,
                    .Derived = OtherModelsDerived,
                    .CurrentRanges = Magnolia23CurrentRanges,
                    .PotentialRanges = Magnolia23PotentialRanges,
                    .ReferenceResistors = Equivalents5R,
                    .RangeIndicators = 1},
            {.Name = "Sumac (26)",
                    .MainLayout = Layout::SingleChannel,
                    .Description = SumacDescription,
                    .ModelName = "Sumac",
                    .Hint = SumacHint,
                    .ModelCode = 2,
                    .NoiseMeter = 1,
                    .ChannelCount = 1,
                    .MaxCurrent = 3,
                    .MinRegistrationPeriod = 1,
                    .MaxRegistrationRate = 500,
                    .MinChronoStep = 1,
                    .MinPulseStep = 20,
                    .Techniques = techniques({1}),
                    .TechniqueEntry0 = 4,
                    .AmplifierModeSelectable = 0,
                    .IrCompensationAvailable = 0,
                    .SelfTestCurrentRange = 2,
                    .OnTheFlyControl = 1,
                    .AutoRangeFloorSelectable = 1,
                    .ImpedanceScaleFactor = 1,
                    .ImpedanceRangeCount = 1,
                    .ReferenceResistorCount = 2,
                    .Derived = MapleLarchRowanSumacDerived,
                    .CurrentRanges = Sumac26CurrentRanges,
                    .PotentialRanges = Sumac26PotentialRanges,
                    .ReferenceResistors = Equivalents100R},
    }};

} // namespace

// The reference points into static data and stays valid for the whole run, so callers may keep it.
const CatalogueEntry &catalogueEntry(EntryId id)
{
    // The bounds check turns an id forced from a number outside 0 to 22 into a std::out_of_range
    // exception instead of a read past the table.
    return Entries.at(static_cast<std::size_t>(id));
}

// A view of the static table without copying; element k is the entry whose EntryId has the value
// k, starting at 0.
std::span<const CatalogueEntry> catalogueEntries()
{
    return Entries;
}

} // namespace ovalis::catalogue
