#pragma once
// Pie charts: one pie, or one pie a series in a grid, each named by its series. Internal to the renderer.
#include <QRectF>

#include "analysis/ChartBasics.h"

class QPainter;

namespace vantrel::charting {

void drawPies(QPainter &p, const ChartSpec &chart, const Prepared &data, const Metrics &m, const QRectF &area);

} // namespace vantrel::charting
