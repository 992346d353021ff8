#pragma once
// The system's chart renderer: a chart described by a plain ChartSpec is drawn with QPainter into a
// QImage (or any paint device). Line, bar, horizontal bar and pie charts; bars side by side, stacked or
// stacked to 100 %; a 3-D look drawn as depth; title, axis titles, legend and footer.
//
// Drawing needs a QGuiApplication (fonts); it runs on the GUI thread like every other painting.
#include <vector>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;

namespace vantrel {

// Largest side of a chart image in pixels (the Query Editor accepts no more).
inline constexpr int kMaxChartSide = 1500;
// Smallest side: a size of 0 or less (a hand-edited definition) still gives a valid one-pixel image.
inline constexpr int kMinChartSide = 1;
// A side as the renderer uses it: taken into kMinChartSide..kMaxChartSide.
int clampChartSide(int side);

// The kind of every series of a chart.
enum class ChartKind {
    Line,
    Bar,            // vertical bars, categories along the bottom axis
    HorizontalBar,  // values along the bottom axis, categories down the left axis
    Pie,
};

// How the bars of several series share a category (bar kinds only).
enum class MultiBar {
    SideBySide,  // the default: the bars of the series next to each other
    Stacked,     // the series on top of each other
    Stacked100,  // stacked and scaled so that each category fills 100 %
};

// Value marks of a series: the kind's default is shown for bars and pies, hidden for lines.
enum class Marks { Default, Shown, Hidden };

struct ChartPoint {
    QString label;
    double value = 0;  // 64-bit counts are exact up to 2^53
};

struct ChartSeries {
    QString title;
    QColor color;  // invalid: the palette colour of the series' position
    bool active = true;
    Marks marks = Marks::Default;
    // Each point gets its own palette colour. Honoured for pies always, and for a line or bar chart
    // when it draws exactly one series; with several series the series colours keep them apart.
    bool colorEachPoint = false;
    std::vector<ChartPoint> points;

    void addPoint(const QString &label, double value) { points.push_back({label, value}); }
};

struct ChartAxis {
    bool visible = true;
    QString title;
};

enum class Bevel { None, Raised, Lowered };

// The chart's panel: its background and the edge drawn around the whole picture.
struct ChartPanel {
    QColor color = QColor(255, 255, 255);
    Bevel outerBevel = Bevel::Raised;
    Bevel innerBevel = Bevel::None;
    int bevelWidth = 1;
    bool border = false;  // a single black line outside the bevels
    int borderWidth = 1;
};

// The pen around the plot area.
struct ChartFrame {
    bool visible = true;
    int width = 1;
    QColor color = QColor(96, 96, 104);
};

struct ChartFooter {
    QStringList lines;
    QColor color = QColor(255, 0, 0);
    bool italic = true;
    int pixelSize = 12;  // character height
};

struct ChartSpec {
    // The picture's size; sides outside kMinChartSide..kMaxChartSide are clamped (clampChartSide).
    int width = 500;
    int height = 500;

    ChartKind kind = ChartKind::Bar;
    MultiBar multiBar = MultiBar::SideBySide;
    bool threeD = true;
    int depthPercent = 15;  // 3-D depth as a percentage of the plot's smaller side (0..100)

    QStringList title;      // one centred line each; empty lines keep their room
    ChartAxis leftAxis;     // the value axis, or the category axis of horizontal bars
    ChartAxis bottomAxis;   // the category axis, or the value axis of horizontal bars
    bool axesVisible = true;  // all axes at once; a pie has none
    ChartPanel panel;
    ChartFrame frame;
    int bottomWallSize = 1;  // thickness of the floor in 3-D
    // The legend names the series, or a pie's slices with their values and shares; a line or bar
    // chart of one series has none, since its category axis names the points.
    bool legendVisible = true;
    ChartFooter footer;

    // Drawn in order; at most kMaxChartSeries of them (the rest are ignored).
    std::vector<ChartSeries> series;
};

inline constexpr int kMaxChartSeries = 250;

// The footer every report chart carries: "Created by Vantrel" and the product's web address, in red
// italic 12-pixel type.
ChartFooter standardChartFooter(const QString &webAddress);

// The tick values of a value axis that must show lo..hi (and 0) with at most about maxIntervals steps:
// round steps of 1, 2 or 5 times a power of ten, and whole steps only when integral is set.
std::vector<double> chartValueTicks(double lo, double hi, int maxIntervals, bool integral);

// The palette colour of position index (series, or point of a single coloured series).
QColor chartPaletteColor(int index);

// Draws the chart into rect of painter's device.
void drawChart(QPainter &painter, const ChartSpec &chart, const QRect &rect);

// An image of the chart's (clamped) size with the chart drawn over all of it.
QImage renderChart(const ChartSpec &chart);

// The one-pixel black outline of an inline graph image: the rectangle from (2, 2) to
// (width - 2, height - 2), right and bottom edges exclusive, so that its outer edge lies two pixels
// inside the image on every side. Images of fewer than five pixels a side have no room for it.
void drawImageOutline(QImage &image);

} // namespace vantrel
