#pragma once
// What the parts of the chart renderer share: colours, fonts, number formats, the value scale, the
// series a chart draws and the sizes that grow with the picture. Internal to the renderer.
#include <cmath>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSize>
#include <QString>

#include "analysis/Chart.h"

namespace vantrel::charting {

inline const QColor kText(48, 50, 58);
inline const QColor kTitleText(28, 30, 38);
inline const QColor kAxisLine(120, 122, 132);
inline const QColor kGrid(224, 227, 233);
inline const QColor kWall(250, 251, 253);
inline const QColor kLeftWall(238, 240, 245);
inline const QColor kFloor(226, 229, 236);
inline const QColor kLegendBorder(208, 211, 218);

// The palette repeats after this many colours (chartPaletteColor).
inline constexpr int kPaletteSize = 20;

QFont makeFont(double pixelSize, bool bold = false, bool italic = false);

// A number as the chart shows it: grouped thousands, decimals only where asked for.
QString formatNumber(double value, int decimals);

// A share (0..1) as a percentage: one decimal below 10 %, none above.
QString formatShare(double share);

inline double finite(double v) { return std::isfinite(v) ? v : 0.0; }

// A value axis: round steps of 1, 2 or 5 times a power of ten.
struct ValueScale {
    double min = 0;
    double max = 1;
    double step = 1;
    int decimals = 0;

    double fraction(double v) const { return (v - min) / (max - min); }
};

ValueScale niceScale(double lo, double hi, int intervals, bool integral);
std::vector<double> ticksOf(const ValueScale &s);

// The screen offset of depth z in the 3-D projection.
inline QPointF depthOffset(double z) { return QPointF(z, -z); }

// The series the chart draws and their shared categories.
struct Prepared {
    std::vector<const ChartSeries *> series;
    std::vector<QColor> colors;
    int categories = 0;
    std::vector<const QString *> labels;
    bool eachPoint = false;  // one series coloured point by point
    bool hasData = false;

    double value(int k, int i) const
    {
        const auto &points = series[static_cast<size_t>(k)]->points;
        return i < static_cast<int>(points.size()) ? finite(points[static_cast<size_t>(i)].value) : 0.0;
    }
    QColor barColor(int k, int i) const { return eachPoint ? chartPaletteColor(i) : colors[static_cast<size_t>(k)]; }
    int count() const { return static_cast<int>(series.size()); }
};

Prepared prepare(const ChartSpec &chart);

bool marksShown(const ChartSeries &s, ChartKind kind);

// Sizes that grow gently with the picture, so that a 1500-pixel linked graph is not all small print.
struct Metrics {
    double scale = 1;
    QFont label, title, axisTitle, legend, small;
    double margin = 8, gap = 6, tick = 4;
};

Metrics metricsFor(const QSize &size);

} // namespace vantrel::charting
