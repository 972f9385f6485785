#include "core/processing/tools/LoadModel.h"

#include "core/common/NumericHelpers.h"
#include "core/common/PositionalFile.h"
#include "core/processing/tools/EquivalentCircuits.h"
#include "core/processing/tools/StepWalk.h"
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
        int LoadModelControls::*member;
        int items;
    };

    using FileLine = std::variant<ListLine, std::string LoadModelControls::*>;

    using C = LoadModelControls;

    const FileLine Lines[] = {ListLine{&C::ComboBox50, 2}, ListLine{&C::ComboBox51, 1},
            ListLine{&C::ComboBox52, 1}, &C::Edit69, &C::Edit71, &C::Edit72, &C::Edit76, &C::Edit70,
            &C::Edit73, &C::Edit74, &C::Edit77, &C::Edit78, &C::Edit79, &C::Edit80, &C::Edit84,
            &C::Edit75, &C::Edit81, &C::Edit82, &C::Edit85, &C::Edit86, ListLine{&C::ComboBox54, 5},
            ListLine{&C::ComboBox56, 5}, ListLine{&C::ComboBox53, 5}, ListLine{&C::ComboBox55, 5},
            ListLine{&C::ComboBox57, 5}, ListLine{&C::ComboBox58, 5}, ListLine{&C::ComboBox59, 5},
            ListLine{&C::ComboBox61, 5}, ListLine{&C::ComboBox64, 5}, ListLine{&C::ComboBox60, 5},
            ListLine{&C::ComboBox62, 5}, ListLine{&C::ComboBox63, 5}};

    static_assert(std::size(Lines) == 32);

    enum class Unit { None, Resistance, Divided };

    struct Typed
    {
        const char *name;
        std::string LoadModelControls::*text;
        int LoadModelControls::*unit; // null: no unit list
        Unit kind;
    };

    // The typed values in the order of the edits in the file.
    const Typed TypedValues[] = {{"Load", &C::Edit69, nullptr, Unit::None},
            {"R1", &C::Edit71, &C::ComboBox54, Unit::Resistance},
            {"C1", &C::Edit72, &C::ComboBox56, Unit::Divided},
            {"P1", &C::Edit76, nullptr, Unit::None},
            {"I noise 1", &C::Edit70, &C::ComboBox53, Unit::Divided},
            {"R2", &C::Edit73, &C::ComboBox55, Unit::Resistance},
            {"C2", &C::Edit74, &C::ComboBox57, Unit::Divided},
            {"P2", &C::Edit77, nullptr, Unit::None},
            {"R5", &C::Edit78, &C::ComboBox58, Unit::Resistance},
            {"R3", &C::Edit79, &C::ComboBox59, Unit::Resistance},
            {"C3", &C::Edit80, &C::ComboBox61, Unit::Divided},
            {"P3", &C::Edit84, nullptr, Unit::None},
            {"I noise 2", &C::Edit75, &C::ComboBox64, Unit::Divided},
            {"R4", &C::Edit81, &C::ComboBox60, Unit::Resistance},
            {"C4", &C::Edit82, &C::ComboBox62, Unit::Divided},
            {"P4", &C::Edit85, nullptr, Unit::None},
            {"R6", &C::Edit86, &C::ComboBox63, Unit::Resistance}};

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
    double v[std::size(TypedValues)] = {};
    for (std::size_t k = 0; k < std::size(TypedValues); ++k) {
        Result<double> value = typedValue(controls, TypedValues[k], separator);
        if (!value)
            return Error{value.message()};
        v[k] = *value;
    }
    LoadModelParameters p;
    p.RL = v[0];
    p.R[0] = v[1];
    p.C[0] = v[2];
    p.P[0] = v[3];
    p.In1 = v[4];
    p.R[1] = v[5];
    p.C[1] = v[6];
    p.P[1] = v[7];
    p.R5 = v[8];
    p.R[2] = v[9];
    p.C[2] = v[10];
    p.P[2] = v[11];
    p.In2 = v[12];
    p.R[3] = v[13];
    p.C[3] = v[14];
    p.P[3] = v[15];
    p.R6 = v[16];
    return p;
}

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
    for (int i = 1; i <= count; ++i) {
        const auto p = static_cast<std::size_t>(i);
        double value = LoadNoisePower(parameters, TwoPi * step.F[p]);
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
    data::StepRecord *s = StepWithPoints(store, block, cycle, step, PointKind::Ac);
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
            return reader.errorAtLastLine(e.what());
        }
        if (index < -1 || index >= list->items)
            return reader.errorAtLastLine("нет элемента списка с номером " + std::to_string(index));
        controls.*(list->member) = index;
    }
    return controls;
}

} // namespace ovalis::processing::tools
