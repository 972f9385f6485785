#pragma once

// The chart library's header spells Qt's keywords out ("signals", "foreach"), which the
// program's build switches off; every file that needs a chart includes it through here.
#define signals Q_SIGNALS
#define slots Q_SLOTS
#define foreach Q_FOREACH
#include <qcustomplot.h>
#undef foreach
#undef slots
#undef signals
