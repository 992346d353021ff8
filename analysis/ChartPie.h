#pragma once
// Pie charts: one pie, or one pie a series in a grid, each named by its series. Internal to the renderer.
#include <QRectF>

#include "analysis/ChartBasics.h"

class QPainter;

namespace vantrel::charting {

// Points from othersFrom on are drawn as one slice in the colour of the legend's gathered row.
void drawPies(QPainter &p, const ChartSpec &chart, const Prepared &data, const Metrics &m, const QRectF &area,
              int othersFrom);

} // namespace vantrel::charting
