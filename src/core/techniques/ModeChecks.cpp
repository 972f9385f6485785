#include "techniques/ModeChecks.h"

namespace ovalis::techniques {

// The checks of each technique come with their own rules; until then nothing is reported and
// the fields are written as typed.
CheckReport Validate(EditorFields &, const CheckContext &)
{
    return {};
}

ForecastReport Forecast(EditorFields &, const CheckContext &)
{
    return {};
}

} // namespace ovalis::techniques
