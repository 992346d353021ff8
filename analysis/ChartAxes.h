#pragma once
// The frame of a line or bar chart: walls, floor, grid and the pen around the plot, then the axis lines,
// tick numbers, category labels and axis titles. Internal to the renderer.
#include "analysis/ChartLayout.h"

class QPainter;

namespace vantrel::charting {

// Walls, floor and grid lines behind the series, and the frame around the plot.
void drawPlotWalls(QPainter &p, const ChartSpec &chart, const CartesianLayout &c);

// Axis lines, tick numbers, category labels and axis titles, over the series.
void drawAxes(QPainter &p, const ChartSpec &chart, const Prepared &data, const Metrics &m, const CartesianLayout &c);

} // namespace vantrel::charting
