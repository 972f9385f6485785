#include "live/Tdiagramform.h"

namespace ovalis::ui {

void Tdiagramform::SetReportColumnWidths() { }

void Tdiagramform::BuildReportTable() { }

void Tdiagramform::FillReportHistogram() { }

void Tdiagramform::DrawReportHistogram() { }

void Tdiagramform::PlotImpedanceView() { }

} // namespace ovalis::ui
