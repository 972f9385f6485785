/*
 * Converts ModeParameters to and from a text file in which a value is known only by its line
 * number. One set of visit templates fixes the line order, and LineWriter or LineReader plugs into
 * it, so a layout change is made once for both directions. Reading takes kind and control first,
 * because the kind selects the block to visit, then the header, the block and, for a whole file,
 * the tail. The first error stays in the LineReader and turns the later reads into no-ops. A
 * separate function fits range numbers to the connected instrument.
 */
#include "core/techniques/ModeParameterFile.h"

#include "core/common/PositionalFile.h"
#include "core/instrument/DeviceConfig.h"

#include <limits>
#include <optional>

namespace ovalis::techniques {

using common::EndOfFile;
using common::PositionalReader;
using common::PositionalWriter;

namespace {

    constexpr int LastAnalyticalWorkProgramLine = 70;

    std::filesystem::path cfgPath(const std::filesystem::path &programFolder, std::string_view name)
    {
        return programFolder / "CfgFiles" / name;
    }

    // The layout of lines 3-30 and of each block, listed once for the writer and the reader:
    // `P` is ModeParameters (reading) or const ModeParameters (writing), and `Io` stores or
    // fetches each value in line order.

    template <typename P, typename Io> void visitOcp(P &ocp, Io &io)
    {
        io.integer(ocp.enabled);
        io.real(ocp.holdTime);
        io.real(ocp.measuringTime);
    }

    template <typename P, typename Io> void visitStop(P &stop, Io &io)
    {
        io.real(stop.value);
        io.integer(stop.comparison);
        io.integer(stop.enabled);
    }

    template <typename P, typename Io> void visitHeader(P &p, Io &io)
    {
        io.integer(p.potentialRange);
        io.integer(p.registrationRateChoice);
        io.integer(p.currentRange);
        io.integer(p.currentRangeChoice);
        io.real(p.registrationRate);
        io.integer(p.analogSpeed);
        io.integer(p.irCompensation);
        io.real(p.irResistance);
        visitOcp(p.ocpBefore, io);
        visitOcp(p.ocpAfter, io);
        visitStop(p.stopPotential, io);
        visitStop(p.stopCurrent, io);
        visitStop(p.stopCharge, io);
        io.real(p.settlingTime);
        io.integer(p.finestAutoCurrentRange);
        for (int line = 28; line <= 30; ++line)
            io.unusedReal(0.0);
    }

    // Each row takes two lines, filled or not, so that the values after the table keep their line
    // numbers.
    template <typename Rows, typename Io> void visitTable(Rows &rows, Io &io)
    {
        for (auto &row : rows)
            io.row(row);
    }

    template <typename P, typename Io> void visitBlock(P &p, Io &io)
    {
        switch (p.kind) {
        case ModeKind::None:
            break;
        case ModeKind::Stationary: {
            auto &b = p.stationary;
            io.real(b.setValue);
            io.real(b.workTime);
            io.reference(b.reference);
            break;
        }
        case ModeKind::Steps: {
            auto &b = p.steps;
            io.real(b.startValue);
            io.real(b.endValue);
            io.real(b.stepCount);
            io.real(b.stepDuration);
            io.reference(b.startReference);
            io.reference(b.endReference);
            break;
        }
        case ModeKind::LinearSweep: {
            auto &b = p.linearSweep;
            io.real(b.startValue);
            io.real(b.endValue);
            io.real(b.upperLimit);
            io.real(b.lowerLimit);
            io.real(b.sweepRate);
            io.real(b.endPasses);
            io.reference(b.startReference);
            io.reference(b.endReference);
            io.reference(b.upperReference);
            io.reference(b.lowerReference);
            break;
        }
        case ModeKind::CyclicSweep:
        case ModeKind::MulticycleSweep: {
            auto &b = p.cyclicSweep;
            io.real(b.startValue);
            io.real(b.upperLimit);
            io.real(b.lowerLimit);
            io.real(b.sweepRate);
            io.integer(b.cycles);
            io.integer(b.idleOrSkippedCycles);
            io.reference(b.startReference);
            io.reference(b.upperReference);
            io.reference(b.lowerReference);
            break;
        }
        case ModeKind::ArbitraryChrono: {
            auto &b = p.chrono;
            io.integer(b.timeUnit);
            visitTable(b.rows, io);
            io.reference(b.reference);
            break;
        }
        case ModeKind::PulseSweep: {
            auto &b = p.pulseSweep;
            io.real(b.startValue);
            io.real(b.upperLimit);
            io.real(b.lowerLimit);
            io.real(b.sweepRate);
            io.integer(b.cycles);
            io.integer(b.idleCycles);
            io.integer(b.pulseCount);
            io.integer(b.keepEvery);
            io.reference(b.startReference);
            io.reference(b.upperReference);
            io.reference(b.lowerReference);
            break;
        }
        case ModeKind::ArbitraryPulse: {
            auto &b = p.arbitraryPulse;
            io.integer(b.timeUnit);
            visitTable(b.rows, io);
            io.integer(b.pulseCount);
            io.integer(b.keepEvery);
            io.reference(b.reference);
            break;
        }
        case ModeKind::Impedance: {
            auto &b = p.impedance;
            io.real(b.dcValue);
            io.real(b.startFrequency);
            io.real(b.endFrequency);
            io.real(b.frequencyCount);
            io.real(b.amplitude);
            io.reference(b.dcReference);
            io.integerAsReal(b.startFrequencyUnit);
            io.integerAsReal(b.endFrequencyUnit);
            io.copyAsReal(b.currentRangeChoice, p.currentRangeChoice);
            io.integer(b.switchCellOff);
            io.integer(b.accuracy);
            io.integer(b.reversePass);
            break;
        }
        case ModeKind::AnalyticalPulse: {
            auto &b = p.analyticalPulse;
            io.real(b.startValue);
            io.real(b.endValue);
            io.real(b.sweepRate);
            io.real(b.pulseCount);
            io.reference(b.startReference);
            io.reference(b.endReference);
            for (auto &row : b.rows) {
                io.real(row.height);
                io.real(row.duration);
                io.real(row.growth);
            }
            io.integer(b.technique);
            io.real(b.skipPoints);
            io.real(b.averagePoints);
            io.integer(b.firstPulse);
            io.integer(b.operation);
            io.integer(b.secondPulse);
            break;
        }
        }
    }

    // Takes its arguments by value or const reference, which lets the visitors run over const
    // parameters. Each call adds one line, a table row two.
    class LineWriter
    {
    public:
        explicit LineWriter(PositionalWriter &writer) : m_writer(writer) { }

        void integer(std::int32_t value) { m_writer.addInteger(value); }

        void real(double value) { m_writer.addReal(value); }

        void integerAsReal(std::int32_t value) { m_writer.addReal(value); }

        void unusedReal(double value) { m_writer.addReal(value); }

        /// A line that repeats `source`, whatever the parameters hold for it.
        void copyAsReal(std::int32_t, std::int32_t source) { m_writer.addReal(source); }

        void reference(ReferenceChoice value) { integer(static_cast<std::int32_t>(value)); }

        void row(const TableRow &row)
        {
            // An empty row still takes two lines, or every later value would move up. Whatever
            // duration and value it holds is not stored.
            if (row.empty) {
                integer(0);
                integer(0);
            } else {
                real(row.duration);
                real(row.value);
            }
        }

    private:
        PositionalWriter &m_writer;
    };

    /// Fetches values in line order; after the first refusal it reads nothing more.
    class LineReader
    {
    public:
        explicit LineReader(PositionalReader &reader) : m_reader(reader) { }

        void integer(std::int32_t &value)
        {
            if (reading())
                take(m_reader.readInteger(), value);
        }

        void real(double &value)
        {
            if (reading())
                take(m_reader.readReal(), value);
        }

        void integerAsReal(std::int32_t &value) { integer(value); }

        // The header's choice is ignored here: the block keeps the value from its own line, even
        // where the two differ.
        void copyAsReal(std::int32_t &value, std::int32_t) { integer(value); }

        // The line is still parsed, so filler that is not a number refuses the file, and the
        // position moves on by one.
        void unusedReal(double)
        {
            double ignored = 0.0;
            real(ignored);
        }

        void reference(ReferenceChoice &value)
        {
            // Without this return a line past the limit would leave n at 0 and overwrite the value
            // with Absolute.
            if (!reading())
                return;
            std::int32_t n = 0;
            integer(n);
            if (m_error)
                return;
            if (n < 0 || n > static_cast<std::int32_t>(ReferenceChoice::RelativeToLast))
                fail("неизвестная привязка значения " + std::to_string(n));
            else
                value = static_cast<ReferenceChoice>(n);
        }

        void row(TableRow &row)
        {
            real(row.duration);
            real(row.value);
            // The file cannot tell an empty row from a typed pair of zeros, so both come back as a
            // filled row.
            row.empty = false;
        }

        void fail(const std::string &what)
        {
            if (!m_error)
                m_error = m_reader.errorAtLastLine(what);
        }

        const std::optional<Error> &error() const { return m_error; }

        /// Lines after `line` are left unread and their values as they are.
        void stopAfter(int line) { m_lastLineToRead = line; }

    private:
        bool reading() const { return !m_error && m_reader.lastLine() < m_lastLineToRead; }

        // Assigns only on success, so a refused line leaves the target at its earlier value.
        template <typename T, typename R> void take(R result, T &value)
        {
            if (m_error)
                return;
            if (result)
                value = *result;
            else
                m_error = Error{result.message()};
        }

        PositionalReader &m_reader;
        std::optional<Error> m_error;
        int m_lastLineToRead = std::numeric_limits<int>::max();
    };

    // The kind is checked before anything further is read, because a wrong one would lay the wrong
    // block over the lines from 31 on.
    void readKinds(LineReader &io, ModeParameters &p)
    {
        std::int32_t kind = 0;
        io.integer(kind);
        if (io.error())
            return;
        if (kind < 0 || kind > ModeKindCount)
            return io.fail("неизвестный вид режима " + std::to_string(kind));
        p.kind = static_cast<ModeKind>(kind);

        std::int32_t control = 0;
        io.integer(control);
        if (io.error())
            return;
        if (control > static_cast<std::int32_t>(ControlKind::VoltageSource))
            return io.fail("неизвестный способ управления " + std::to_string(control));
        // A negative control is taken as 0, Voltmeter, whereas a negative kind is refused above.
        p.control = static_cast<ControlKind>(control < 0 ? 0 : control);
    }

} // namespace

std::filesystem::path ModeParameterFile::modePath(
        const std::filesystem::path &programFolder, ModeKind kind)
{
    return cfgPath(programFolder, modeFileName(kind));
}

std::filesystem::path ModeParameterFile::stepPath(
        const std::filesystem::path &programFolder, int step)
{
    return cfgPath(programFolder, "step" + std::to_string(step) + ".txt");
}

std::filesystem::path ModeParameterFile::schedulerStepPath(
        const std::filesystem::path &programFolder, int step)
{
    return cfgPath(programFolder, "steppl" + std::to_string(step) + ".txt");
}

std::filesystem::path ModeParameterFile::emptyJobPath(const std::filesystem::path &programFolder)
{
    return cfgPath(programFolder, EmptyJobFileName);
}

Result<ModeParameters> ModeParameterFile::read(
        const std::filesystem::path &path, ModeFileExtent extent)
{
    Result<PositionalReader> opened = PositionalReader::open(path, EndOfFile::IsError);
    if (!opened)
        return Error{opened.message()};
    PositionalReader &reader = opened.value();
    LineReader io(reader);
    ModeParameters p;
    readKinds(io, p);
    // Has to come after readKinds(), which supplies the kind, and before the block is visited. The
    // operation and second pulse then keep their defaults of 0.
    if (extent == ModeFileExtent::WorkProgram && p.kind == ModeKind::AnalyticalPulse)
        io.stopAfter(LastAnalyticalWorkProgramLine);
    if (!io.error()) {
        visitHeader(p, io);
        visitBlock(p, io);
    }
    if (!io.error() && extent == ModeFileExtent::Whole) {
        for (int line = blockEndLine(p.kind) + 1; line <= LastFillerLine; ++line)
            io.unusedReal(0.0);
        io.real(p.ForecastDuration);
        io.real(p.ForecastMemoryPercent);
        io.integer(p.ModelCode);
    }
    if (io.error())
        return *io.error();
    return p;
}

Status ModeParameterFile::write(const std::filesystem::path &path, const ModeParameters &parameters)
{
    // Reports success without touching the disk, so a file already at the path stays as it was.
    if (parameters.kind == ModeKind::None)
        return Status::success();
    PositionalWriter writer;
    LineWriter io(writer);
    io.integer(static_cast<std::int32_t>(parameters.kind));
    io.integer(static_cast<std::int32_t>(parameters.control));
    visitHeader(parameters, io);
    visitBlock(parameters, io);
    // Goes by the lines really written, so the forecast lands on 111 after a block of any kind:
    // impedance ends at 42 and gets 68 zeros.
    while (writer.lineCount() < LastFillerLine)
        io.integer(0);
    io.real(parameters.ForecastDuration);
    io.real(parameters.ForecastMemoryPercent);
    io.integer(parameters.ModelCode);
    return writer.writeTo(path);
}

// Changes the parameters in place. The three calls share one warning, so when a potential and a
// current range are both lowered, the current text remains while both flags stay set.
RangeFit fitRangesToInstrument(ModeParameters &parameters, const instrument::DeviceConfig &config)
{
    RangeFit fit;
    auto fitOne = [&fit](std::int32_t &range, std::int32_t count, bool &lowered,
                          std::string warning) {
        // With four ranges, 0 becomes 1 without a flag, 4 stays, and 6 becomes 4 with its flag and
        // a warning.
        if (range < 1)
            range = 1;
        if (range > count) {
            range = count;
            lowered = true;
            fit.warning = std::move(warning);
        }
    };
    fitOne(parameters.potentialRange, config.PotentialRangeCount, fit.potentialRange,
            std::string(PotentialRangeWarning));
    fitOne(parameters.currentRange, config.CurrentRangeCount, fit.currentRange,
            std::string(CurrentRangeWarning));
    // Limited by the same count as currentRange. Its text differs only by the closing full stop
    // and replaces a warning left by the calls above.
    fitOne(parameters.finestAutoCurrentRange, config.CurrentRangeCount, fit.finestCurrentRange,
            std::string(CurrentRangeWarning) + ".");
    return fit;
}

} // namespace ovalis::techniques
