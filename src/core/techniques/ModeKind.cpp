/*
 * Looks up a technique's caption, mode file name and last block line in one constant table, so the
 * three public functions share one row per kind.
 */
#include "core/techniques/ModeKind.h"

#include <array>

namespace ovalis::techniques {

namespace {

    struct KindEntry
    {
        std::string_view caption;
        std::string_view fileName;
        int blockEnd;
    };

    // The numeric value of ModeKind is the index, so the rows must stay in enum order: Impedance,
    // 8, picks the ninth row, whose block ends at 42.
    constexpr std::array<KindEntry, ModeKindCount + 1> Kinds{{
            {"", "", 30},
            {"Стационарные", "Stationary.txt", 33},
            {"Ступенчатые", "Step.txt", 36},
            {"Линейная развертка", "Linear.txt", 40},
            {"Циклическая развертка", "CVA.txt", 39},
            {"Произвольный хроно", "Chrono.txt", 92},
            {"Импульсная развертка", "Pulsel.txt", 41},
            {"Импульсный произвольный", "Pulsec.txt", 90},
            {"Импеданс", "Z.txt", 42},
            {"Цикл. развертка многоцикловая", "LCVA.txt", 39},
            {"Аналитические импульсные ВА", "Analytical.txt", 72},
    }};

    // A value past the table gets the None row instead of an out-of-bounds read.
    const KindEntry &entry(ModeKind kind)
    {
        auto index = static_cast<std::size_t>(kind);
        return Kinds[index < Kinds.size() ? index : 0];
    }

} // namespace

std::string_view modeKindCaption(ModeKind kind)
{
    return entry(kind).caption;
}

std::string_view modeFileName(ModeKind kind)
{
    return entry(kind).fileName;
}

int blockEndLine(ModeKind kind)
{
    return entry(kind).blockEnd;
}

} // namespace ovalis::techniques
