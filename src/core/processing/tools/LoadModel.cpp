/*
 * Computes the noise power that two electrodes put on a load resistor and keeps the typed inputs
 * of that model in a text file. Typed controls become SI parameters, from which one power per
 * impedance frequency is worked out and written over Re of the step. Two constant tables drive
 * this: one fixes the order of the file for both writing and reading, the other ties a typed text
 * to its unit list and its parameter field. A refused input comes back as an error, with no partly
 * filled structure handed out.
 */
#include "core/processing/tools/LoadModel.h"

#include "core/common/NumericHelpers.h"
#include "core/common/PositionalFile.h"
#include "core/data/StepWalk.h"
#include "core/processing/tools/EquivalentCircuits.h"
#include "core/processing/tools/TypedInput.h"

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <variant>

namespace ovalis::processing::tools {

namespace {

    constexpr double TwoPi = 2.0 * std::numbers::pi;

    // One line of the parameter file: a list's item index (with the list's item count) or an
    // edit's text.
    struct ListLine
    {
        // A pointer to member, so one table serves both the writer, which reads the control, and
        // the reader, which sets it.
        int LoadModelControls::*member;
        int items;
    };

    using FileLine = std::variant<ListLine, std::string LoadModelControls::*>;

    using C = LoadModelControls;

    // The order here is the file format, since the lines carry no names: 3 lists, 17 edits, then
    // the 12 unit lists. Swapping two entries would load existing files into the wrong controls.
    const FileLine Lines[] = {ListLine{&C::ComboBox50, 2}, ListLine{&C::ComboBox51, 1},
            ListLine{&C::ComboBox52, 1}, &C::Edit69, &C::Edit71, &C::Edit72, &C::Edit76, &C::Edit70,
            &C::Edit73, &C::Edit74, &C::Edit77, &C::Edit78, &C::Edit79, &C::Edit80, &C::Edit84,
            &C::Edit75, &C::Edit81, &C::Edit82, &C::Edit85, &C::Edit86, ListLine{&C::ComboBox54, 5},
            ListLine{&C::ComboBox56, 5}, ListLine{&C::ComboBox53, 5}, ListLine{&C::ComboBox55, 5},
            ListLine{&C::ComboBox57, 5}, ListLine{&C::ComboBox58, 5}, ListLine{&C::ComboBox59, 5},
            ListLine{&C::ComboBox61, 5}, ListLine{&C::ComboBox64, 5}, ListLine{&C::ComboBox60, 5},
            ListLine{&C::ComboBox62, 5}, ListLine{&C::ComboBox63, 5}};

    static_assert(std::size(Lines) == 32);

    // How the scale of the unit list is applied: Resistance multiplies by it, Divided divides by
    // it, None takes the number as typed.
    enum class Unit { None, Resistance, Divided };

    using P = LoadModelParameters;

    struct Typed
    {
        // Put in front of the error message, so that the user can tell which edit was refused.
        const char *name;
        std::string LoadModelControls::*text;
        int LoadModelControls::*unit; // null: no unit list
        Unit kind;
        // A function rather than a pointer to member, because a pointer to member cannot name one
        // element of R, C or P.
        double &(*into)(P &);
    };

    // The typed values in the order of the edits in the file.
    const Typed TypedValues[] = {
            {"Load", &C::Edit69, nullptr, Unit::None, [](P &p) -> double & { return p.RL; }},
            {"R1", &C::Edit71, &C::ComboBox54, Unit::Resistance,
                    [](P &p) -> double & { return p.R[0]; }},
            {"C1", &C::Edit72, &C::ComboBox56, Unit::Divided,
                    [](P &p) -> double & { return p.C[0]; }},
            {"P1", &C::Edit76, nullptr, Unit::None, [](P &p) -> double & { return p.P[0]; }},
            {"I noise 1", &C::Edit70, &C::ComboBox53, Unit::Divided,
                    [](P &p) -> double & { return p.In1; }},
            {"R2", &C::Edit73, &C::ComboBox55, Unit::Resistance,
                    [](P &p) -> double & { return p.R[1]; }},
            {"C2", &C::Edit74, &C::ComboBox57, Unit::Divided,
                    [](P &p) -> double & { return p.C[1]; }},
            {"P2", &C::Edit77, nullptr, Unit::None, [](P &p) -> double & { return p.P[1]; }},
            {"R5", &C::Edit78, &C::ComboBox58, Unit::Resistance,
                    [](P &p) -> double & { return p.R5; }},
            {"R3", &C::Edit79, &C::ComboBox59, Unit::Resistance,
                    [](P &p) -> double & { return p.R[2]; }},
            {"C3", &C::Edit80, &C::ComboBox61, Unit::Divided,
                    [](P &p) -> double & { return p.C[2]; }},
            {"P3", &C::Edit84, nullptr, Unit::None, [](P &p) -> double & { return p.P[2]; }},
            {"I noise 2", &C::Edit75, &C::ComboBox64, Unit::Divided,
                    [](P &p) -> double & { return p.In2; }},
            {"R4", &C::Edit81, &C::ComboBox60, Unit::Resistance,
                    [](P &p) -> double & { return p.R[3]; }},
            {"C4", &C::Edit82, &C::ComboBox62, Unit::Divided,
                    [](P &p) -> double & { return p.C[3]; }},
            {"P4", &C::Edit85, nullptr, Unit::None, [](P &p) -> double & { return p.P[3]; }},
            {"R6", &C::Edit86, &C::ComboBox63, Unit::Resistance,
                    [](P &p) -> double & { return p.R6; }}};

    // The scale comes from the unit's list index: C1 typed as 5 with ComboBox56 at 2 gives 5 /
    // 1000^2 = 5e-6 F, and R1 typed as 5 with ComboBox54 at 1 gives 5000 ohms.
    Result<double> typedValue(const LoadModelControls &controls, const Typed &t, char separator)
    {
        Result<TypedNumber> value = ReadTypedNumber(controls.*(t.text), separator);
        if (!value)
            return Error{std::string(t.name) + ": " + value.message()};
        const double scale = t.unit == nullptr ? 1.0 : SimulationUnitScale(controls.*(t.unit));
        return t.kind == Unit::Resistance ? value->Value * scale
                : t.kind == Unit::Divided ? value->Value / scale
                                          : value->Value;
    }

} // namespace

Result<LoadModelParameters> ReadLoadModelControls(const LoadModelControls &controls, char separator)
{
    LoadModelParameters p;
    for (const Typed &t : TypedValues) {
        Result<double> value = typedValue(controls, t, separator);
        // The first text that fails ends the read; p is local, so the caller gets no
        // half-converted model.
        if (!value)
            return Error{value.message()};
        t.into(p) = *value;
    }
    return p;
}

// The noise currents become voltages on pairs 1 and 3, and RL takes the share RL / loop of their
// sum, as in a voltage divider. With RL = 1000, z[0] = 1, In1 = 1 and the other impedances 0, the
// loop is 1001 and the result is (1000 / 1001)^2, about 0.998.
double LoadNoisePower(const LoadModelParameters &p, double omega)
{
    std::complex<double> z[4];
    for (int k = 0; k < 4; ++k)
        z[k] = ParallelCpe(p.R[k], p.C[k], p.P[k], omega);
    const std::complex<double> loop = p.RL + z[0] + (z[1] + p.R5) + z[2] + (z[3] + p.R6);
    if (loop == 0.0)
        return 0.0;
    return std::norm(p.RL * (p.In1 * z[0] + p.In2 * z[2]) / loop);
}

int SimulateLoad(data::StepRecord &step, const LoadModelParameters &parameters, bool logarithm)
{
    int skipped = 0;
    const int count = AcPoints(step);
    // Points are counted from 1; element 0 of F and Re is not touched.
    for (int i = 1; i <= count; ++i) {
        const auto p = static_cast<std::size_t>(i);
        double value = LoadNoisePower(parameters, TwoPi * step.F[p]);
        // A power of 0 has no logarithm: it becomes NaN here and is counted as skipped below.
        if (logarithm)
            value = value > 0.0 ? std::log10(value) : std::numeric_limits<double>::quiet_NaN();
        if (!std::isfinite(value)) {
            ++skipped;
            continue;
        }
        step.Re[p] = value;
    }
    return skipped;
}

int SimulateLoad(data::OpenDataStore &store, int block, int cycle, int step,
        const LoadModelParameters &parameters, bool logarithm)
{
    data::StepRecord *s = StepWithPoints(store, block, cycle, step, data::PointKind::Ac);
    return s == nullptr ? 0 : SimulateLoad(*s, parameters, logarithm);
}

Status WriteSimParameterFile(const std::filesystem::path &path, const LoadModelControls &controls)
{
    common::PositionalWriter writer;
    for (const FileLine &line : Lines) {
        if (const auto *list = std::get_if<ListLine>(&line))
            writer.addInteger(controls.*(list->member));
        else
            writer.addText(controls.*(std::get<std::string LoadModelControls::*>(line)));
    }
    return writer.writeTo(path);
}

Result<LoadModelControls> ReadSimParameterFile(const std::filesystem::path &path)
{
    Result<common::PositionalReader> opened =
            common::PositionalReader::open(path, common::EndOfFile::IsError);
    if (!opened)
        return Error{opened.message()};
    common::PositionalReader &reader = opened.value();
    LoadModelControls controls;
    for (const FileLine &line : Lines) {
        Result<std::string> text = reader.readText();
        if (!text)
            return Error{text.message()};
        const auto *list = std::get_if<ListLine>(&line);
        if (list == nullptr) {
            controls.*(std::get<std::string LoadModelControls::*>(line)) = std::move(text).value();
            continue;
        }
        int index = 0;
        try {
            index = common::CleanStrToInt(*text);
        } catch (const common::ConversionError &e) {
            // The conversion exception ends here as an error tied to the line just read, so
            // callers only have to check the result.
            return reader.errorAtLastLine(e.what());
        }
        // -1 is accepted beside the list's own positions; for ComboBox50 with 2 items that leaves
        // -1, 0 and 1.
        if (index < -1 || index >= list->items)
            return reader.errorAtLastLine("нет элемента списка с номером " + std::to_string(index));
        controls.*(list->member) = index;
    }
    return controls;
}

} // namespace ovalis::processing::tools
