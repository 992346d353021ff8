#pragma once
// The series of a line or bar chart, clipped to the plot, with their value marks. Internal to the
// renderer.
#include "analysis/ChartLayout.h"

class QPainter;

namespace vantrel::charting {

void drawSeries(QPainter &p, const ChartSpec &chart, const Prepared &data, const Metrics &m, const CartesianLayout &c);

} // namespace vantrel::charting
