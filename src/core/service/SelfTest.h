#pragma once

#include "core/device/DeviceCommands.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"

#include <string>
#include <vector>

namespace ovalis::service {

/// The potential a self-test sets on potential range of full scale `fullScale` (V): a third of
/// the full scale rounded to whole volts, at least 1 V; on a range narrower than that 1 V (below
/// 1 V full scale) a third of the full scale itself, so the range is not driven beyond its scale.
double selfTestPotential(double fullScale);

/// A range's tolerance: 4 x its accuracy in percent x its full scale / 100, in V or A.
double rangeTolerance(double errorPercent, double fullScale);

/// The four series of the self-test, in the order they run.
enum class SelfTestSeries { Zero, Positive, Negative, Current };

/// One check: the configuration sent, and what it sets (V or A).
struct SelfTestCheck
{
    SelfTestSeries Series = SelfTestSeries::Zero;
    int Range = 1; ///< the potential range, or the current range of the current series
    double SetValue = 0.0; ///< V, or A in the current series
    device::ChannelConfigFrame Frame;
};

/// Every check of the self-test of `config`'s instrument: the zero of each potential range, +v(r)
/// and then -v(r) on each with the first equivalent, and the test current of each current range.
std::vector<SelfTestCheck> planSelfTest(const instrument::DeviceConfig &config);

/// Builds the self-test's report from the readings of each check: the lines, the error total,
/// the estimates and the verdict. Numbers are written in the general notation with `separator`.
class SelfTestReport
{
public:
    static constexpr const char *LostLinkLine = "Потеря USB соединения, проверка не удалась. "
                                                "Переподключите прибор и запустите проверку "
                                                "заново.";
    static constexpr const char *SoundVerdict = "Ваш прибор исправен!";

    SelfTestReport(const instrument::DeviceConfig &config, char separator);

    /// The lines of one check from the potential `e` (V) and current `i` (A) read after it.
    std::vector<std::string> addCheck(const SelfTestCheck &check, double e, double i);

    int errorCount() const { return m_errors; }

    /// The closing lines: the total and the verdict (`serviceContact` is where a faulty
    /// instrument goes), then with the access code the estimates and the resolution of each
    /// potential range from the channel's constants.
    std::vector<std::string> closingLines(bool accessCode,
            const instrument::ChannelConstants &constants, const std::string &serviceContact) const;

private:
    std::string number(double x) const;
    std::string readingsLine(
            double e, double i, double currentFactor, const std::string &currentUnit) const;
    void addPotentialCheck(
            const SelfTestCheck &check, double e, double i, std::vector<std::string> &lines);
    void addCurrentCheck(
            const SelfTestCheck &check, double e, double i, std::vector<std::string> &lines);
    void fail(std::vector<std::string> &lines, const char *line);

    /// A reading against its set value on one range.
    struct Measured
    {
        double Value;
        double Set;
        double FullScale;
        double AccuracyPercent;
    };

    /// The range's line within the set value's tolerance, or the failure, and its estimate.
    void checkSetValue(std::vector<std::string> &lines, const Measured &m, const std::string &label,
            const char *failure);

    const instrument::DeviceConfig *m_config;
    char m_separator;
    int m_errors = 0;
    double m_lastResistance = 0.0;
    std::vector<std::string> m_estimates;
};

} // namespace ovalis::service
