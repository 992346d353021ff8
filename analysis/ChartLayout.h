#pragma once
// Where the parts of a line or bar chart go: the bands of the axes, the plot's front face, its 3-D depth,
// the value scale and how the category labels are drawn. Internal to the renderer.
#include <vector>

#include <QFontMetricsF>
#include <QRectF>

#include "analysis/ChartBasics.h"

namespace vantrel::charting {

// Which category labels to draw and how.
struct CategoryLabels {
    bool rotated = false;  // drawn at 45 degrees
    int step = 1;          // every step-th label
    double elideWidth = 0;
    double band = 0;       // room they take beside the axis
};

struct CartesianLayout {
    bool horizontal = false;  // categories down the left, values along the bottom
    bool bars = false;
    MultiBar multi = MultiBar::SideBySide;
    bool valueAxisShown = false;
    bool categoryAxisShown = false;
    bool leftTitle = false;
    bool bottomTitle = false;
    QRectF area;              // the room of the plot with its axes and titles
    QRectF front;             // the plot at depth 0
    double depth = 0;         // 3-D depth in pixels (0 when flat)
    ValueScale scale;
    bool integral = true;
    int slotCount = 1;            // category slotCount along the category axis
    CategoryLabels categories;

    double valuePos(double v) const
    {
        const double f = scale.fraction(v);
        return horizontal ? front.left() + f * front.width() : front.bottom() - f * front.height();
    }
    QRectF back() const { return front.translated(depthOffset(depth)); }
    double slot() const { return (horizontal ? front.height() : front.width()) / slotCount; }
    double slotStart(int i) const { return (horizontal ? front.top() : front.left()) + i * slot(); }
};

double widestLabel(const Prepared &data, const QFontMetricsF &fm);

// The colour of the points that a legend gathers in its last row ("+N more").
inline const QColor kOthersColor(176, 178, 186);

// One row of the legend: a swatch, a name and, for a single pie, the slice's value and share.
struct LegendRow {
    QColor color;
    QString text;
    QString figures;
};

// The legend at the right of the room: one row for each series, or for each point when the colours
// tell points apart. A line or bar chart with one series has none: its category axis names the points.
// Rows that do not fit are gathered in a last row, whose points a pie draws in that row's colour.
struct LegendLayout {
    QRectF box;                  // empty when there is no legend
    std::vector<LegendRow> rows;
    int listed = 0;              // points or series named one row each; the rest are in the last row
    bool gathered = false;       // the last row stands for the rest
    double rowHeight = 0, swatch = 0, pad = 0, textWidth = 0, figuresWidth = 0;
    QRectF room;                 // what is left for the chart

    bool shown() const { return !box.isEmpty(); }
};

LegendLayout layoutLegend(const ChartSpec &chart, const Prepared &data, const Metrics &m, const QRectF &area);

// The layout of a line or bar chart in area; false when the room is too small for a plot.
bool layoutCartesian(const ChartSpec &chart, const Prepared &data, const Metrics &m, const QRectF &area,
                     CartesianLayout &layout);

} // namespace vantrel::charting
