#pragma once

#include "core/common/Result.h"
#include "core/device/SharedState.h"
#include "core/service/CalibrationSession.h"

#include <functional>
#include <string>

namespace ovalis::service {

/// What a calibration procedure needs of the window that runs it.
struct ProcedureHooks
{
    /// Shows the values as they now stand (after every change of a cell).
    std::function<void(const CalibrationValues &)> showValues;
    /// Shows the prompt and waits for the operator's reference value in volts or amperes; an
    /// error (cancelled, or a value that does not convert) stops the procedure.
    std::function<Result<double>(const std::string &prompt)> askReference;
    /// Adds a line to the main window's message memo.
    std::function<void(const std::string &)> memoLine;
    /// Waits `ms` milliseconds, keeping the windows alive.
    std::function<void(int ms)> wait;
};

/// The calibration procedures: each sets the channel into fixed configurations, reads the raw
/// converter counts, computes offsets or gains into the window's values and writes the block
/// to the instrument, reading it back. Any command that fails, a zero divisor or a refused
/// prompt stops the procedure with a message, and nothing further is written.
class CalibrationProcedures
{
public:
    CalibrationProcedures(
            CalibrationSession &session, device::SharedState &state, ProcedureHooks hooks)
        : m_session(session),
          m_state(state),
          m_hooks(std::move(hooks))
    { }

    /// Offsets of the ADC and DAC of every potential range and of the current converters.
    Status zeroCalibration(int ch, CalibrationValues &values);
    /// Gains of potential ranges 1..P against the voltages the operator reads outside.
    Status potentialCalibration(int ch, CalibrationValues &values);
    /// Gains of current ranges first..last against the currents the operator reads outside.
    Status currentCalibration(int ch, int first, int last, CalibrationValues &values);

private:
    Status configure(int currentRange, int potentialRange, int controlKind, std::int64_t value,
            int externalCell, int cellOn, int equivalent);
    /// The readings command twice; the second reply counts.
    Result<device::LiveReadings> readTwice();
    Result<device::LiveReadings> readOnce(bool raw32);
    Status writeAndReadBack(int ch, CalibrationValues &values);
    Status begin(int ch);
    void show(const CalibrationValues &values);
    Status zeroNoiseMeter(int ch, CalibrationValues &values);

    /// One range of a gain calibration: the configuration, the grid rows of its offset and
    /// gains; control kind 1 calibrates a current range.
    struct GainRange
    {
        int currentRange = 1;
        int potentialRange = 1;
        int controlKind = 0;
        int offsetRow = 1;
        int gainRow = 1;
    };

    Status calibrateGain(const GainRange &range, CalibrationValues &values);

    CalibrationSession &m_session;
    device::SharedState &m_state;
    ProcedureHooks m_hooks;
};

} // namespace ovalis::service
