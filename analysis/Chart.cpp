#include "analysis/Chart.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPolygonF>

#include "base/Errors.h"

namespace vantrel {

int clampChartSide(int side) { return std::clamp(side, kMinChartSide, kMaxChartSide); }

ChartFooter standardChartFooter(const QString &webAddress)
{
    ChartFooter footer;
    footer.lines = QStringList{QStringLiteral("Created by Vantrel"), webAddress};
    return footer;
}

QColor chartPaletteColor(int index)
{
    // Distinct, print-friendly colours; the first ten are the strong ones.
    static const QColor palette[] = {
        QColor(0x4E, 0x79, 0xA7), QColor(0xF2, 0x8E, 0x2B), QColor(0xE1, 0x57, 0x59), QColor(0x76, 0xB7, 0xB2),
        QColor(0x59, 0xA1, 0x4F), QColor(0xED, 0xC9, 0x48), QColor(0xB0, 0x7A, 0xA1), QColor(0xFF, 0x9D, 0xA7),
        QColor(0x9C, 0x75, 0x5F), QColor(0x79, 0x70, 0x6E), QColor(0xA0, 0xCB, 0xE8), QColor(0xFF, 0xBE, 0x7D),
        QColor(0x8C, 0xD1, 0x7D), QColor(0xB6, 0x99, 0x2D), QColor(0x49, 0x98, 0x94), QColor(0xD3, 0x72, 0x95),
        QColor(0x86, 0xBC, 0xB6), QColor(0xD4, 0xA6, 0xC8), QColor(0x6B, 0x5B, 0x95), QColor(0xBA, 0xB0, 0xAC),
    };
    constexpr int n = static_cast<int>(sizeof(palette) / sizeof(palette[0]));
    return palette[((index % n) + n) % n];
}

namespace {

const QString kFontFamily = QStringLiteral("Liberation Sans");
const QColor kText(48, 50, 58);
const QColor kTitleText(28, 30, 38);
const QColor kAxisLine(120, 122, 132);
const QColor kGrid(224, 227, 233);
const QColor kWall(250, 251, 253);
const QColor kLeftWall(238, 240, 245);
const QColor kFloor(226, 229, 236);
const QColor kLegendBorder(208, 211, 218);

QFont makeFont(double pixelSize, bool bold = false, bool italic = false)
{
    QFont font(kFontFamily);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

const QLocale &numberLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString formatNumber(double value, int decimals)
{
    if (value == 0 || !std::isfinite(value))
        value = 0;
    if (decimals <= 0) {
        const double rounded = std::round(value);
        if (std::fabs(rounded) < 9.0e15)
            return numberLocale().toString(static_cast<qlonglong>(rounded));
        return QString::number(value, 'g', 6);
    }
    return numberLocale().toString(value, 'f', decimals);
}

double finite(double v) { return std::isfinite(v) ? v : 0.0; }

// A value axis: round steps of 1, 2 or 5 times a power of ten.
struct ValueScale {
    double min = 0;
    double max = 1;
    double step = 1;
    int decimals = 0;

    double fraction(double v) const { return (v - min) / (max - min); }
};

ValueScale niceScale(double lo, double hi, int intervals, bool integral)
{
    ValueScale s;
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    if (!(hi > lo))
        hi = lo + 1;
    intervals = std::max(1, intervals);
    const double raw = (hi - lo) / intervals;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    double step = (norm <= 1.0 ? 1.0 : norm <= 2.0 ? 2.0 : norm <= 5.0 ? 5.0 : 10.0) * magnitude;
    if (integral)
        step = std::max(step, 1.0);
    s.step = step;
    s.min = std::floor(lo / step + 1e-9) * step;
    s.max = std::ceil(hi / step - 1e-9) * step;
    if (!(s.max > s.min))
        s.max = s.min + step;
    s.decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return s;
}

std::vector<double> ticksOf(const ValueScale &s)
{
    std::vector<double> ticks;
    const int count = static_cast<int>(std::llround((s.max - s.min) / s.step));
    for (int i = 0; i <= count && i <= 1000; ++i)
        ticks.push_back(s.min + i * s.step);
    return ticks;
}

QPointF depthOffset(double z) { return QPointF(z, -z); }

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

Prepared prepare(const ChartSpec &chart)
{
    Prepared p;
    const int limit = std::min<int>(static_cast<int>(chart.series.size()), kMaxChartSeries);
    for (int k = 0; k < limit; ++k) {
        const ChartSeries &s = chart.series[static_cast<size_t>(k)];
        if (!s.active)
            continue;
        p.series.push_back(&s);
        p.colors.push_back(s.color.isValid() ? s.color : chartPaletteColor(k));
        p.categories = std::max(p.categories, static_cast<int>(s.points.size()));
    }
    p.labels.assign(static_cast<size_t>(p.categories), nullptr);
    for (const ChartSeries *s : p.series) {
        for (size_t i = 0; i < s->points.size(); ++i) {
            if (!p.labels[i])
                p.labels[i] = &s->points[i].label;
        }
    }
    static const QString empty;
    for (auto &l : p.labels) {
        if (!l)
            l = &empty;
    }
    p.eachPoint = chart.kind == ChartKind::Pie
                  || (p.series.size() == 1 && p.series.front()->colorEachPoint);
    p.hasData = p.categories > 0;
    return p;
}

bool marksShown(const ChartSeries &s, ChartKind kind)
{
    if (s.marks == Marks::Default)
        return kind != ChartKind::Line;
    return s.marks == Marks::Shown;
}

// Sizes that grow gently with the picture, so that a 1500-pixel linked graph is not all small print.
struct Metrics {
    double scale = 1;
    QFont label, title, axisTitle, legend, small;
    double margin = 8, gap = 6, tick = 4;
};

Metrics metricsFor(const QSize &size)
{
    Metrics m;
    m.scale = std::clamp(std::min(size.width(), size.height()) / 450.0, 0.85, 1.7);
    m.label = makeFont(11 * m.scale);
    m.legend = makeFont(11 * m.scale);
    m.small = makeFont(10 * m.scale, true);
    m.title = makeFont(15 * m.scale, true);
    m.axisTitle = makeFont(12 * m.scale, true);
    m.margin = std::round(8 * m.scale);
    m.gap = std::round(6 * m.scale);
    m.tick = std::round(4 * m.scale);
    return m;
}

// ---------------------------------------------------------------------------------------------------
// Panel, title, footer, legend

QRectF drawPanel(QPainter &p, const ChartSpec &chart, const QRectF &area)
{
    p.fillRect(area, chart.panel.color);
    QRectF r = area;
    if (chart.panel.border && chart.panel.borderWidth > 0) {
        const double w = std::min<double>(chart.panel.borderWidth, std::min(r.width(), r.height()) / 4);
        QPen pen(Qt::black, w);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(w / 2, w / 2, -w / 2, -w / 2));
        r.adjust(w, w, -w, -w);
    }
    auto bevel = [&](Bevel kind) {
        if (kind == Bevel::None || chart.panel.bevelWidth <= 0)
            return;
        const QColor light(255, 255, 255), dark(160, 162, 170);
        const QColor topLeft = kind == Bevel::Raised ? light : dark;
        const QColor bottomRight = kind == Bevel::Raised ? dark : light;
        const int width = std::min(chart.panel.bevelWidth, 20);
        for (int i = 0; i < width && r.width() > 2 && r.height() > 2; ++i) {
            p.setPen(QPen(topLeft, 1));
            p.drawLine(QPointF(r.left() + 0.5, r.bottom() - 0.5), QPointF(r.left() + 0.5, r.top() + 0.5));
            p.drawLine(QPointF(r.left() + 0.5, r.top() + 0.5), QPointF(r.right() - 0.5, r.top() + 0.5));
            p.setPen(QPen(bottomRight, 1));
            p.drawLine(QPointF(r.right() - 0.5, r.top() + 0.5), QPointF(r.right() - 0.5, r.bottom() - 0.5));
            p.drawLine(QPointF(r.right() - 0.5, r.bottom() - 0.5), QPointF(r.left() + 0.5, r.bottom() - 0.5));
            r.adjust(1, 1, -1, -1);
        }
    };
    bevel(chart.panel.outerBevel);
    bevel(chart.panel.innerBevel);
    return r;
}

// Draws the title lines at the top of area and returns the room left below them.
QRectF drawTitle(QPainter &p, const ChartSpec &chart, const Metrics &m, QRectF area)
{
    if (chart.title.isEmpty())
        return area;
    const QFontMetricsF fm(m.title);
    const double lineHeight = fm.height();
    if (area.height() < lineHeight * chart.title.size() + 40)
        return area;
    p.setFont(m.title);
    p.setPen(kTitleText);
    double y = area.top();
    for (const QString &line : chart.title) {
        const QString text = fm.elidedText(line, Qt::ElideRight, area.width());
        p.drawText(QRectF(area.left(), y, area.width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter, text);
        y += lineHeight;
    }
    area.setTop(y + m.gap);
    return area;
}

QRectF drawFooter(QPainter &p, const ChartSpec &chart, const Metrics &m, QRectF area)
{
    if (chart.footer.lines.isEmpty())
        return area;
    const QFont font = makeFont(std::max(1, chart.footer.pixelSize), false, chart.footer.italic);
    const QFontMetricsF fm(font);
    const double lineHeight = fm.height();
    const double total = lineHeight * chart.footer.lines.size();
    if (area.height() < total + 30)
        return area;
    p.setFont(font);
    p.setPen(chart.footer.color);
    double y = area.bottom() - total;
    for (const QString &line : chart.footer.lines) {
        const QString text = fm.elidedText(line, Qt::ElideRight, area.width());
        p.drawText(QRectF(area.left(), y, area.width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter, text);
        y += lineHeight;
    }
    area.setBottom(area.bottom() - total - m.gap);
    return area;
}

struct LegendItem {
    QColor color;
    const QString *text;
};

// Lays out the legend at the right of area, draws it and returns the room left of it. The legend never
// overlaps the plot: it takes its own column, or is left out when the picture is too narrow for one.
QRectF drawLegend(QPainter &p, const ChartSpec &chart, const Prepared &data, const Metrics &m, QRectF area)
{
    if (!chart.legendVisible || data.series.empty())
        return area;
    std::vector<LegendItem> items;
    if (data.eachPoint) {
        for (int i = 0; i < data.categories; ++i)
            items.push_back({chartPaletteColor(i), data.labels[static_cast<size_t>(i)]});
    } else {
        for (int k = 0; k < data.count(); ++k)
            items.push_back({data.colors[static_cast<size_t>(k)], &data.series[static_cast<size_t>(k)]->title});
    }
    if (items.empty() || area.width() < 180 || area.height() < 40)
        return area;

    const QFontMetricsF fm(m.legend);
    const double rowHeight = std::ceil(fm.height() + 3 * m.scale);
    const double swatch = std::round(fm.height() * 0.75);
    const double pad = std::round(6 * m.scale);
    const int fitting = static_cast<int>((area.height() - 2 * pad) / rowHeight);
    if (fitting < 1)
        return area;
    int shown = static_cast<int>(items.size());
    bool more = false;
    if (shown > fitting) {
        shown = std::max(0, fitting - 1);
        more = true;
    }
    const QString moreText = more ? QStringLiteral("+%1 more").arg(items.size() - static_cast<size_t>(shown))
                                  : QString();
    const double maxTextWidth = std::max(40.0, area.width() * 0.30 - swatch - 3 * pad);
    double textWidth = more ? fm.horizontalAdvance(moreText) : 0;
    // Measuring every label of a very long list would cost more than it tells: the shown ones suffice.
    for (int i = 0; i < shown; ++i)
        textWidth = std::max(textWidth, fm.horizontalAdvance(*items[static_cast<size_t>(i)].text));
    textWidth = std::min(std::ceil(textWidth), maxTextWidth);
    const double width = pad + swatch + pad * 0.8 + textWidth + pad;
    const double height = 2 * pad + rowHeight * (shown + (more ? 1 : 0));
    const QRectF box(area.right() - width, area.top() + std::max(0.0, (area.height() - height) / 2), width, height);

    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kLegendBorder, 1));
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setFont(m.legend);
    double y = box.top() + pad;
    for (int i = 0; i < shown; ++i) {
        const LegendItem &item = items[static_cast<size_t>(i)];
        const QRectF sw(box.left() + pad, y + (rowHeight - swatch) / 2, swatch, swatch);
        p.fillRect(sw, item.color);
        p.setPen(QPen(item.color.darker(130), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(sw.adjusted(0.5, 0.5, -0.5, -0.5));
        p.setPen(kText);
        const QRectF tr(sw.right() + pad * 0.8, y, textWidth + 1, rowHeight);
        p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(*item.text, Qt::ElideRight, textWidth));
        y += rowHeight;
    }
    if (more) {
        p.setPen(QColor(110, 112, 120));
        p.drawText(QRectF(box.left() + pad, y, width - 2 * pad, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   moreText);
    }
    area.setRight(box.left() - m.gap * 1.5);
    return area;
}

// ---------------------------------------------------------------------------------------------------
// Line and bar charts

struct Cartesian {
    bool horizontal = false;  // categories down the left, values along the bottom
    QRectF front;             // the plot at depth 0
    double depth = 0;         // 3-D depth in pixels (0 when flat)
    ValueScale scale;
    bool integral = true;

    double valuePos(double v) const
    {
        const double f = scale.fraction(v);
        return horizontal ? front.left() + f * front.width() : front.bottom() - f * front.height();
    }
};

// The range of values the chart must show.
void valueRange(const ChartSpec &chart, const Prepared &data, double &lo, double &hi, bool &integral)
{
    lo = 0;
    hi = 0;
    integral = true;
    const bool bars = chart.kind == ChartKind::Bar || chart.kind == ChartKind::HorizontalBar;
    const MultiBar multi = bars ? chart.multiBar : MultiBar::SideBySide;
    if (multi == MultiBar::Stacked100) {
        bool negative = false;
        for (int k = 0; k < data.count() && !negative; ++k) {
            for (int i = 0; i < data.categories; ++i) {
                if (data.value(k, i) < 0) {
                    negative = true;
                    break;
                }
            }
        }
        lo = negative ? -100 : 0;
        hi = 100;
        return;
    }
    for (int k = 0; k < data.count(); ++k) {
        for (const ChartPoint &pt : data.series[static_cast<size_t>(k)]->points) {
            const double v = finite(pt.value);
            if (integral && v != std::floor(v))
                integral = false;
        }
    }
    if (multi == MultiBar::Stacked) {
        for (int i = 0; i < data.categories; ++i) {
            double pos = 0, neg = 0;
            for (int k = 0; k < data.count(); ++k) {
                const double v = data.value(k, i);
                (v >= 0 ? pos : neg) += v;
            }
            hi = std::max(hi, pos);
            lo = std::min(lo, neg);
        }
    } else {
        for (int k = 0; k < data.count(); ++k) {
            for (int i = 0; i < data.categories; ++i) {
                const double v = data.value(k, i);
                hi = std::max(hi, v);
                lo = std::min(lo, v);
            }
        }
    }
}

double maxTickLabelWidth(const ValueScale &s, const QFontMetricsF &fm)
{
    double w = 0;
    for (double t : ticksOf(s))
        w = std::max(w, fm.horizontalAdvance(formatNumber(t, s.decimals)));
    return w;
}

// Which category labels to draw and how.
struct CategoryLabels {
    bool rotated = false;  // drawn at 45 degrees
    int step = 1;          // every step-th label
    double elideWidth = 0;
    double band = 0;       // room they take beside the axis
};

double widestLabel(const Prepared &data, const QFontMetricsF &fm)
{
    // Every label is measured once; for very long lists a sample of them tells the width well enough.
    double w = 0;
    const int n = data.categories;
    const int stride = n > 4000 ? n / 2000 : 1;
    for (int i = 0; i < n; i += stride)
        w = std::max(w, fm.horizontalAdvance(*data.labels[static_cast<size_t>(i)]));
    return w;
}

CategoryLabels bottomCategoryLabels(const Prepared &data, const QFontMetricsF &fm, double slot, double maxBand,
                                    double tick)
{
    CategoryLabels c;
    if (data.categories == 0)
        return c;
    const double widest = widestLabel(data, fm);
    const double h = fm.height();
    if (widest + 6 <= slot) {
        c.elideWidth = widest + 1;
        c.band = tick + h;
        return c;
    }
    c.rotated = true;
    const double spacing = h * std::sqrt(2.0) * 1.2 + 2;
    c.step = std::max(1, static_cast<int>(std::ceil(spacing / std::max(slot, 1e-6))));
    c.elideWidth = std::max(h, std::min(widest + 1, maxBand / std::sqrt(0.5) - h));
    c.band = tick + (c.elideWidth + h) * std::sqrt(0.5);
    return c;
}

void drawValueMarks(QPainter &p, const Metrics &m, const std::vector<std::pair<QPointF, QString>> &marks,
                    bool horizontal)
{
    if (marks.empty())
        return;
    p.setFont(m.small);
    const QFontMetricsF fm(m.small);
    std::vector<QRectF> placed;
    for (const auto &[anchor, text] : marks) {
        const double w = fm.horizontalAdvance(text) + 4;
        const double h = fm.height();
        const QRectF r = horizontal ? QRectF(anchor.x() + 3, anchor.y() - h / 2, w, h)
                                    : QRectF(anchor.x() - w / 2, anchor.y() - h - 2, w, h);
        bool clash = false;
        const size_t from = placed.size() > 24 ? placed.size() - 24 : 0;
        for (size_t j = from; j < placed.size() && !clash; ++j)
            clash = placed[j].intersects(r);
        if (clash)
            continue;
        placed.push_back(r);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawRoundedRect(r, 2, 2);
        p.setPen(kText);
        p.drawText(r, Qt::AlignCenter, text);
    }
}

// A bar with its 3-D box when depth is non-zero; r is the front face at depth z0, dz the box's depth.
void drawBar(QPainter &p, QRectF r, const QColor &color, double z0, double dz, bool outline)
{
    if (dz > 0.5) {
        const QPointF a = depthOffset(z0), b = depthOffset(z0 + dz);
        r.translate(a);
        const QPolygonF top{r.topLeft(), r.topRight(), r.topRight() + (b - a), r.topLeft() + (b - a)};
        const QPolygonF side{r.topRight(), r.bottomRight(), r.bottomRight() + (b - a), r.topRight() + (b - a)};
        p.setPen(Qt::NoPen);
        p.setBrush(color.lighter(135));
        p.drawPolygon(top);
        p.setBrush(color.darker(135));
        p.drawPolygon(side);
        p.setBrush(color);
        p.drawRect(r);
        if (outline) {
            p.setPen(QPen(color.darker(160), 0.8));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(QPolygonF{r.bottomLeft(), r.topLeft(), r.topLeft() + (b - a), r.topRight() + (b - a),
                                    r.bottomRight() + (b - a), r.bottomRight()});
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topRight(), r.bottomRight());
            p.drawLine(r.topRight(), r.topRight() + (b - a));
            p.drawLine(r.bottomLeft(), r.bottomRight());
        }
        return;
    }
    p.fillRect(r, color);
    if (outline) {
        p.setPen(QPen(color.darker(150), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

// A polyline with more points than pixel columns, reduced to the first, lowest, highest and last point
// of each column: the same picture with at most four points a column.
QPolygonF thinToPixels(const QPolygonF &line)
{
    if (line.size() < 8)
        return line;
    const double span = line.last().x() - line.first().x();
    if (line.size() <= 2 * span)
        return line;
    QPolygonF out;
    out.reserve(static_cast<qsizetype>(span * 4) + 8);
    qsizetype i = 0;
    while (i < line.size()) {
        const double column = std::floor(line[i].x());
        qsizetype j = i, lowest = i, highest = i;
        while (j < line.size() && std::floor(line[j].x()) == column) {
            if (line[j].y() > line[lowest].y())
                lowest = j;
            if (line[j].y() < line[highest].y())
                highest = j;
            ++j;
        }
        const qsizetype last = j - 1;
        qsizetype picks[4] = {i, std::min(lowest, highest), std::max(lowest, highest), last};
        qsizetype previous = -1;
        for (qsizetype pick : picks) {
            if (pick != previous)
                out << line[pick];
            previous = pick;
        }
        i = j;
    }
    return out;
}

QList<QLineF> segmentsOf(const QPolygonF &line)
{
    QList<QLineF> segments;
    segments.reserve(std::max<qsizetype>(0, line.size() - 1));
    for (qsizetype i = 0; i + 1 < line.size(); ++i)
        segments.append(QLineF(line[i], line[i + 1]));
    return segments;
}

void drawCartesian(QPainter &p, const ChartSpec &chart, const Prepared &data, const Metrics &m, QRectF area)
{
    const bool horizontal = chart.kind == ChartKind::HorizontalBar;
    const bool bars = chart.kind != ChartKind::Line;
    const MultiBar multi = bars ? chart.multiBar : MultiBar::SideBySide;
    const bool axesOn = chart.axesVisible;
    const ChartAxis &valueAxis = horizontal ? chart.bottomAxis : chart.leftAxis;
    const ChartAxis &categoryAxis = horizontal ? chart.leftAxis : chart.bottomAxis;
    const bool valueAxisShown = axesOn && valueAxis.visible;
    const bool categoryAxisShown = axesOn && categoryAxis.visible;

    const QFontMetricsF fm(m.label);
    const QFontMetricsF fmTitle(m.axisTitle);
    const double h = fm.height();

    double lo, hi;
    bool integral;
    valueRange(chart, data, lo, hi, integral);

    Cartesian c;
    c.horizontal = horizontal;
    c.integral = integral;
    const int n = std::max(1, data.categories);

    // Room for the axis titles.
    QRectF inner = area;
    const bool leftTitle = axesOn && chart.leftAxis.visible && !chart.leftAxis.title.isEmpty();
    const bool bottomTitle = axesOn && chart.bottomAxis.visible && !chart.bottomAxis.title.isEmpty();
    if (leftTitle)
        inner.setLeft(inner.left() + fmTitle.height() + m.gap);
    if (bottomTitle)
        inner.setBottom(inner.bottom() - fmTitle.height() - m.gap * 0.5);
    if (inner.width() < 30 || inner.height() < 30)
        return;

    // The 3-D depth: a share of the plot, and for bars no more than about their own width, so that
    // boxes stay boxes when there are many of them.
    auto depthFor = [&](const QRectF &r) {
        if (!chart.threeD)
            return 0.0;
        const double side = std::min(r.width(), r.height());
        double d = side * std::clamp(chart.depthPercent, 0, 100) / 100.0 * 0.6;
        if (bars) {
            const double slot = (horizontal ? r.height() : r.width()) / n;
            d = std::min(d, std::max(6.0, slot * 1.2));
        }
        return std::round(std::clamp(d, 0.0, side / 4));
    };

    CategoryLabels cat;
    double leftBand = 0, bottomBand = 0;
    if (!horizontal) {
        // Values up the left, categories along the bottom: the two bands depend on each other through
        // the plot's size, so settle them in a few rounds.
        double plotHeight = inner.height() * 0.75;
        for (int round = 0; round < 3; ++round) {
            c.scale = niceScale(lo, hi, std::max(1, static_cast<int>(plotHeight / (h * 2.6))), integral);
            leftBand = valueAxisShown ? maxTickLabelWidth(c.scale, fm) + m.tick + m.gap * 0.5 : 0;
            const double plotWidth = inner.width() - leftBand;
            c.depth = depthFor(QRectF(0, 0, plotWidth, plotHeight));
            const double slot = (plotWidth - c.depth) / n;
            cat = categoryAxisShown ? bottomCategoryLabels(data, fm, slot, inner.height() * 0.28, m.tick)
                                    : CategoryLabels{};
            bottomBand = categoryAxisShown ? std::max(cat.band, h * 0.5) : 0;
            plotHeight = inner.height() - bottomBand;
        }
        c.front = QRectF(inner.left() + leftBand, inner.top() + c.depth, inner.width() - leftBand - c.depth,
                         inner.height() - bottomBand - c.depth);
        c.scale = niceScale(lo, hi, std::max(1, static_cast<int>(c.front.height() / (h * 2.6))), integral);
    } else {
        // Categories down the left: their labels take up to a third of the width.
        bottomBand = valueAxisShown ? m.tick + h : 0;
        double widest = categoryAxisShown && data.categories > 0 ? widestLabel(data, fm) : 0;
        const double elide = std::min(widest + 1, inner.width() * 0.32);
        leftBand = categoryAxisShown ? elide + m.tick + m.gap * 0.5 : 0;
        cat.elideWidth = elide;
        const QRectF plot(inner.left() + leftBand, inner.top(), inner.width() - leftBand,
                          inner.height() - bottomBand);
        c.depth = depthFor(plot);
        c.front = QRectF(plot.left(), plot.top() + c.depth, plot.width() - c.depth, plot.height() - c.depth);
        double labelWidth = 40;
        for (int round = 0; round < 2; ++round) {
            c.scale = niceScale(lo, hi, std::max(1, static_cast<int>(c.front.width() / (labelWidth + 24))),
                                integral);
            labelWidth = maxTickLabelWidth(c.scale, fm);
        }
        const double slot = c.front.height() / n;
        cat.step = std::max(1, static_cast<int>(std::ceil((h + 1) / std::max(slot, 1e-6))));
    }
    if (c.front.width() < 8 || c.front.height() < 8)
        return;

    const QRectF &f = c.front;
    const double d = c.depth;
    const QRectF back = f.translated(depthOffset(d));
    const std::vector<double> ticks = ticksOf(c.scale);

    // Walls and grid.
    p.setRenderHint(QPainter::Antialiasing, d > 0);
    p.setPen(Qt::NoPen);
    if (d > 0) {
        p.setBrush(kWall);
        p.drawRect(back);
        if (!horizontal) {
            p.setBrush(kLeftWall);
            p.drawPolygon(QPolygonF{f.topLeft(), back.topLeft(), back.bottomLeft(), f.bottomLeft()});
        }
        p.setBrush(kFloor);
        p.drawPolygon(QPolygonF{f.bottomLeft(), f.bottomRight(), back.bottomRight(), back.bottomLeft()});
        if (horizontal) {
            p.setBrush(kLeftWall);
            p.drawPolygon(QPolygonF{f.topLeft(), back.topLeft(), back.bottomLeft(), f.bottomLeft()});
        }
        const double wall = std::clamp<double>(chart.bottomWallSize, 0, 10);
        if (wall > 0) {
            p.setBrush(kFloor.darker(112));
            p.drawPolygon(QPolygonF{f.bottomLeft(), f.bottomRight(), back.bottomRight(),
                                    back.bottomRight() + QPointF(0, wall), f.bottomRight() + QPointF(0, wall),
                                    f.bottomLeft() + QPointF(0, wall)});
        }
    } else {
        p.fillRect(f, kWall);
    }
    if (valueAxisShown) {
        p.setPen(QPen(kGrid, 1));
        for (double t : ticks) {
            const double pos = std::round(c.valuePos(t)) + 0.5;
            if (!horizontal) {
                p.drawLine(QPointF(back.left(), pos - d), QPointF(back.right(), pos - d));
                if (d > 0)
                    p.drawLine(QPointF(f.left(), pos), QPointF(back.left(), pos - d));
            } else {
                p.drawLine(QPointF(pos + d, back.top()), QPointF(pos + d, back.bottom()));
                if (d > 0)
                    p.drawLine(QPointF(pos, f.bottom()), QPointF(pos + d, f.bottom() - d));
            }
        }
    }
    // Frame around the plot area.
    if (chart.frame.visible && chart.frame.width > 0) {
        QPen pen(chart.frame.color, std::min(chart.frame.width, 10));
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        if (d > 0) {
            p.drawRect(back);
            p.drawLine(f.topLeft(), back.topLeft());
            p.drawLine(f.bottomLeft(), back.bottomLeft());
            p.drawLine(f.bottomRight(), back.bottomRight());
            p.drawLine(f.topLeft(), f.bottomLeft());
            p.drawLine(f.bottomLeft(), f.bottomRight());
        } else {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.drawRect(f.adjusted(0, 0, -1, -1));
        }
    }

    // Series.
    const int S = data.count();
    const double slot = (horizontal ? f.height() : f.width()) / n;
    auto slotStart = [&](int i) { return (horizontal ? f.top() : f.left()) + i * slot; };
    std::vector<std::pair<QPointF, QString>> marks;
    const bool anyMarks = std::any_of(data.series.begin(), data.series.end(),
                                      [&](const ChartSeries *s) { return marksShown(*s, chart.kind); });

    p.setClipRect(QRectF(f.left() - 1, back.top() - 1, back.right() - f.left() + 2, f.bottom() - back.top() + 12));
    if (bars && data.hasData) {
        const bool sideBySide = multi == MultiBar::SideBySide;
        const int barsPerSlot = sideBySide ? S : 1;
        const double group = slot >= 4 ? slot * (sideBySide && S > 1 ? 0.8 : 0.7) : slot;
        const double barWidth = group / barsPerSlot;
        // Boxes about as deep as they are wide, centred in the depth.
        const double dz = std::min(d * 0.8, std::max(3.0, barWidth * 1.25));
        const double z0 = (d - dz) / 2;
        const bool outline = barWidth >= 5;
        p.setRenderHint(QPainter::Antialiasing, d > 0 && barWidth >= 2);
        // Boxes further back are drawn first, so nearer ones cover them.
        for (int ii = 0; ii < data.categories; ++ii) {
            const int i = horizontal ? data.categories - 1 - ii : ii;
            double sumAbs = 0;
            if (multi == MultiBar::Stacked100) {
                for (int k = 0; k < S; ++k)
                    sumAbs += std::fabs(data.value(k, i));
            }
            double pos = 0, neg = 0;
            const double groupStart = slotStart(i) + (slot - group) / 2;
            for (int kk = 0; kk < S; ++kk) {
                const int k = horizontal && sideBySide ? S - 1 - kk : kk;
                double v = data.value(k, i);
                if (multi == MultiBar::Stacked100)
                    v = sumAbs > 0 ? v * 100.0 / sumAbs : 0;
                double from = 0, to = v;
                if (!sideBySide) {
                    double &base = v >= 0 ? pos : neg;
                    from = base;
                    to = base + v;
                    base = to;
                }
                double a = c.valuePos(std::clamp(from, c.scale.min, c.scale.max));
                double b = c.valuePos(std::clamp(to, c.scale.min, c.scale.max));
                if (a > b)
                    std::swap(a, b);
                double s0 = groupStart + (sideBySide ? k * barWidth : 0);
                double s1 = s0 + barWidth;
                if (d == 0) {
                    // Flat bars on whole pixels: crisp edges, and at least one pixel wide.
                    s0 = std::round(s0);
                    s1 = std::max(s0 + 1, std::round(s1));
                    a = std::round(a);
                    b = std::round(b);
                } else if (s1 - s0 < 1) {
                    s1 = s0 + 1;
                }
                if (b - a < 1 && v != 0) {
                    // A value too small for its scale still shows as a sliver.
                    if (horizontal)
                        b = a + 1;
                    else
                        a = b - 1;
                }
                const QRectF r = horizontal ? QRectF(a, s0, b - a, s1 - s0) : QRectF(s0, a, s1 - s0, b - a);
                if (v != 0)
                    drawBar(p, r, data.barColor(k, i), z0, dz, outline);
                if (anyMarks && marksShown(*data.series[static_cast<size_t>(k)], chart.kind) && v != 0) {
                    const double raw = data.value(k, i);
                    const QPointF off = depthOffset(z0 + dz / 2);
                    const QPointF anchor = horizontal ? QPointF(b, (s0 + s1) / 2) + off : QPointF((s0 + s1) / 2, a) + off;
                    marks.emplace_back(anchor, formatNumber(raw, c.integral ? 0 : 2));
                }
            }
        }
    } else if (data.hasData) {
        // Lines: in 3-D each series is a ribbon at its own depth, the first series in front. Lines are
        // stroked segment by segment: QPainter strokes a wide antialiased polyline as one path, which
        // costs far more.
        const double zSlot = S > 0 ? d / S : 0;
        const double penWidth = std::max(1.5, 2.0 * m.scale);
        const bool dots = slot >= 14 && static_cast<double>(S) * data.categories <= 400;
        for (int k = S - 1; k >= 0; --k) {
            const auto &points = data.series[static_cast<size_t>(k)]->points;
            const int count = static_cast<int>(points.size());
            if (count == 0)
                continue;
            const QColor color = data.colors[static_cast<size_t>(k)];
            const QPointF off = depthOffset(k * zSlot);
            QPolygonF line;
            line.reserve(count);
            for (int i = 0; i < count; ++i) {
                const double v = std::clamp(data.value(k, i), c.scale.min, c.scale.max);
                line << QPointF(slotStart(i) + slot / 2, c.valuePos(v)) + off;
            }
            const QPolygonF shape = thinToPixels(line);
            const bool fine = shape.size() > 1 && (shape.last().x() - shape.first().x()) / (shape.size() - 1) < 2;
            const double ribbonDepth = zSlot * (S > 1 ? 0.8 : 1.0);
            // With very many series a ribbon would be thinner than a pixel: the line alone shows it.
            if (d > 0 && ribbonDepth >= 1.5) {
                const QPointF ribbon = depthOffset(ribbonDepth);
                const QColor top = color.lighter(140);
                const QColor under = color.lighter(115);
                p.setRenderHint(QPainter::Antialiasing, !fine);
                p.setPen(Qt::NoPen);
                if (shape.size() == 1) {
                    p.setPen(QPen(color, penWidth));
                    p.drawLine(shape[0], shape[0] + ribbon);
                }
                for (qsizetype i = 0; i + 1 < shape.size(); ++i) {
                    const QPointF a = shape[i], b = shape[i + 1];
                    // A segment that rises to the right shows its underside in this projection.
                    const bool facingUp = (b.y() - a.y()) * ribbon.x() - (b.x() - a.x()) * ribbon.y() >= 0;
                    const QColor &face = facingUp ? top : under;
                    // Outlined in its own colour, so that no light seam shows between neighbours.
                    if (!fine)
                        p.setPen(QPen(face, 1));
                    p.setBrush(face);
                    p.drawPolygon(QPolygonF{a, b, b + ribbon, a + ribbon});
                }
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(QPen(color.darker(115), 1));
                p.setBrush(Qt::NoBrush);
                p.drawLines(segmentsOf(shape.translated(ribbon)));
            }
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(color.darker(d > 0 ? 125 : 100), penWidth));
            p.setBrush(Qt::NoBrush);
            p.drawLines(segmentsOf(shape));
            if (dots) {
                for (int i = 0; i < count; ++i) {
                    const QColor dot = data.eachPoint ? chartPaletteColor(i) : color;
                    p.setPen(QPen(dot.darker(130), 1.2));
                    p.setBrush(data.eachPoint ? dot : QColor(255, 255, 255));
                    p.drawEllipse(line[i], 3.2 * m.scale, 3.2 * m.scale);
                }
            }
            if (marksShown(*data.series[static_cast<size_t>(k)], chart.kind)) {
                for (int i = 0; i < count; ++i)
                    marks.emplace_back(line[i], formatNumber(data.value(k, i), c.integral ? 0 : 2));
            }
        }
    }
    drawValueMarks(p, m, marks, horizontal);
    p.setClipping(false);

    // Axes, tick numbers and category labels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(m.label);
    if (valueAxisShown) {
        p.setPen(QPen(kAxisLine, 1));
        if (!horizontal)
            p.drawLine(QPointF(f.left(), f.top()), QPointF(f.left(), f.bottom()));
        else
            p.drawLine(QPointF(f.left(), f.bottom()), QPointF(f.right(), f.bottom()));
        // Without data the scale is arbitrary: the axis stands without numbers.
        for (double t : data.hasData ? ticks : std::vector<double>{}) {
            const double pos = std::round(c.valuePos(t));
            const QString text = formatNumber(t, c.scale.decimals);
            p.setPen(QPen(kAxisLine, 1));
            if (!horizontal) {
                p.drawLine(QPointF(f.left() - m.tick, pos), QPointF(f.left(), pos));
                p.setPen(kText);
                p.drawText(QRectF(area.left(), pos - h / 2, f.left() - m.tick - 2 - area.left(), h),
                           Qt::AlignRight | Qt::AlignVCenter, text);
            } else {
                p.drawLine(QPointF(pos, f.bottom()), QPointF(pos, f.bottom() + m.tick));
                p.setPen(kText);
                p.drawText(QRectF(pos - 100, f.bottom() + m.tick, 200, h), Qt::AlignHCenter | Qt::AlignTop, text);
            }
        }
    }
    if (categoryAxisShown) {
        p.setPen(QPen(kAxisLine, 1));
        if (!horizontal)
            p.drawLine(QPointF(f.left(), f.bottom()), QPointF(f.right(), f.bottom()));
        else
            p.drawLine(QPointF(f.left(), f.top()), QPointF(f.left(), f.bottom()));
        p.setRenderHint(QPainter::Antialiasing, cat.rotated);
        for (int i = 0; i < data.categories; i += cat.step) {
            const QString &label = *data.labels[static_cast<size_t>(i)];
            const double centre = slotStart(i) + slot / 2;
            if (!horizontal) {
                if (!cat.rotated) {
                    p.setPen(kText);
                    p.drawText(QRectF(centre - cat.elideWidth / 2 - 2, f.bottom() + m.tick, cat.elideWidth + 4, h),
                               Qt::AlignHCenter | Qt::AlignTop, fm.elidedText(label, Qt::ElideRight, cat.elideWidth + 2));
                } else {
                    // Rotated labels end at their tick; the first ones may not reach past the picture's edge.
                    const double room = (centre - area.left() + m.margin) / std::sqrt(0.5) - h;
                    const double w = std::min(cat.elideWidth, std::max(0.0, room));
                    if (w < h)
                        continue;
                    p.save();
                    p.translate(centre + h * 0.25, f.bottom() + m.tick + 1);
                    p.rotate(-45);
                    p.setPen(kText);
                    p.drawText(QRectF(-w - 2, -h / 2, w + 2, h), Qt::AlignRight | Qt::AlignVCenter,
                               fm.elidedText(label, Qt::ElideRight, w));
                    p.restore();
                }
            } else {
                p.setPen(kText);
                p.drawText(QRectF(area.left(), centre - h / 2, f.left() - m.tick - 2 - area.left(), h),
                           Qt::AlignRight | Qt::AlignVCenter, fm.elidedText(label, Qt::ElideRight, cat.elideWidth));
            }
        }
        p.setRenderHint(QPainter::Antialiasing, false);
    }

    // Axis titles.
    p.setFont(m.axisTitle);
    p.setPen(kText);
    if (leftTitle) {
        p.save();
        p.translate(area.left(), f.center().y());
        p.rotate(-90);
        const double w = std::max(10.0, f.height() + d);
        p.drawText(QRectF(-w / 2, 0, w, fmTitle.height()), Qt::AlignCenter,
                   fmTitle.elidedText(chart.leftAxis.title, Qt::ElideRight, w));
        p.restore();
    }
    if (bottomTitle) {
        const QRectF r(f.left(), area.bottom() - fmTitle.height(), f.width(), fmTitle.height());
        p.drawText(r, Qt::AlignCenter, fmTitle.elidedText(chart.bottomAxis.title, Qt::ElideRight, r.width()));
    }
}

// ---------------------------------------------------------------------------------------------------
// Pies

QPointF onEllipse(const QRectF &e, double degrees)
{
    const double a = degrees * M_PI / 180.0;
    return QPointF(e.center().x() + e.width() / 2 * std::cos(a), e.center().y() - e.height() / 2 * std::sin(a));
}

void drawOnePie(QPainter &p, const ChartSpec &chart, const Prepared &data, const Metrics &m, int k,
                const QRectF &cell)
{
    const bool threeD = chart.threeD;
    const double tilt = threeD ? 0.58 : 1.0;
    const double thickFactor = threeD ? std::clamp(chart.depthPercent, 0, 100) / 100.0 * 0.6 : 0;
    double diameter = std::min(cell.width(), cell.height() / (tilt + thickFactor));
    diameter = std::floor(diameter * 0.94);
    if (diameter < 6)
        return;
    const double thickness = std::round(diameter * thickFactor);
    const double ry = diameter * tilt;
    const QRectF e(cell.center().x() - diameter / 2, cell.center().y() - (ry + thickness) / 2, diameter, ry);

    double total = 0;
    for (int i = 0; i < data.categories; ++i)
        total += std::max(0.0, data.value(k, i));
    p.setRenderHint(QPainter::Antialiasing, true);
    if (total <= 0) {
        p.setPen(QPen(kLegendBorder, 1.5));
        p.setBrush(kWall);
        if (thickness > 0)
            p.drawRect(QRectF(e.left(), e.center().y(), e.width(), thickness));
        p.drawEllipse(e.translated(0, thickness));
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(e.left() + 1, e.center().y(), e.width() - 2, thickness));
        p.setPen(QPen(kLegendBorder, 1.5));
        p.drawEllipse(e);
        return;
    }

    // Slices run clockwise from twelve o'clock. Angles below are in degrees counter-clockwise from
    // three o'clock, as QPainter counts them.
    struct Slice {
        double start, span;  // span is negative (clockwise)
        int index;
    };
    std::vector<Slice> slices;
    slices.reserve(static_cast<size_t>(data.categories));
    double cumulative = 0;
    for (int i = 0; i < data.categories; ++i) {
        const double v = std::max(0.0, data.value(k, i));
        if (v <= 0)
            continue;
        const double span = v / total * 360.0;
        slices.push_back({90.0 - cumulative, -span, i});
        cumulative += span;
    }
    const bool separators = slices.size() <= 120;

    if (thickness > 0) {
        // The edge of the disc: the part of each slice that faces the viewer (the lower half).
        p.setPen(Qt::NoPen);
        for (const Slice &s : slices) {
            double a0 = s.start + s.span, a1 = s.start;  // a0 < a1
            const double shift = std::floor(a0 / 360.0) * 360.0;
            a0 -= shift;
            a1 -= shift;
            for (double lo : {180.0, 540.0}) {
                const double from = std::max(a0, lo), to = std::min(a1, lo + 180.0);
                if (to <= from)
                    continue;
                QPolygonF edge;
                const int steps = std::max(1, static_cast<int>(std::ceil((to - from) / 4.0)));
                for (int j = 0; j <= steps; ++j)
                    edge << onEllipse(e, from + (to - from) * j / steps);
                for (int j = steps; j >= 0; --j)
                    edge << onEllipse(e, from + (to - from) * j / steps) + QPointF(0, thickness);
                p.setRenderHint(QPainter::Antialiasing, to - from >= 1.0);
                p.setBrush(chartPaletteColor(s.index).darker(140));
                p.drawPolygon(edge);
            }
        }
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(0, 0, 0, 60), 1));
        p.setBrush(Qt::NoBrush);
        p.drawArc(e.translated(0, thickness), 180 * 16, 180 * 16);
    }
    // Antialiasing has a high fixed cost per shape in QPainter, so slices narrower than a degree are
    // filled as plain triangles and the rim is smoothed once afterwards.
    bool tinySlices = false;
    for (const Slice &s : slices) {
        p.setBrush(chartPaletteColor(s.index));
        if (slices.size() == 1) {
            p.setPen(Qt::NoPen);
            p.drawEllipse(e);
        } else if (-s.span >= 1.0) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(separators ? QPen(QColor(255, 255, 255), 1.2) : QPen(Qt::NoPen));
            const int start16 = static_cast<int>(std::lround(s.start * 16));
            const int span16 = static_cast<int>(std::lround(s.span * 16));
            p.drawPie(e, start16, span16);
        } else {
            tinySlices = true;
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(Qt::NoPen);
            p.drawPolygon(QPolygonF{e.center(), onEllipse(e, s.start), onEllipse(e, s.start + s.span)});
        }
    }
    if (tinySlices) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(0, 0, 0, 50), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(e);
    }

    // Marks: the share of each slice large enough to hold it.
    if (!marksShown(*data.series[static_cast<size_t>(k)], ChartKind::Pie))
        return;
    p.setFont(m.small);
    const QFontMetricsF fm(m.small);
    for (const Slice &s : slices) {
        const double share = -s.span / 360.0;
        if (share < 0.05)
            continue;
        const QString text = QStringLiteral("%1%").arg(std::lround(share * 100));
        const double w = fm.horizontalAdvance(text);
        const double mid = s.start + s.span / 2;
        QRectF inner(e.center().x() - e.width() * 0.31, e.center().y() - e.height() * 0.31, e.width() * 0.62,
                     e.height() * 0.62);
        const QPointF at = onEllipse(inner, mid);
        // An arc shorter than the text would let it spill over the neighbours.
        const double arc = share * M_PI * diameter * 0.62;
        if (arc < w * 1.4 || diameter < 60)
            continue;
        const QColor bg = chartPaletteColor(s.index);
        const bool dark = 0.299 * bg.redF() + 0.587 * bg.greenF() + 0.114 * bg.blueF() < 0.6;
        p.setPen(dark ? QColor(255, 255, 255) : QColor(30, 30, 36));
        p.drawText(QRectF(at.x() - w / 2 - 2, at.y() - fm.height() / 2, w + 4, fm.height()), Qt::AlignCenter, text);
    }
}

void drawPies(QPainter &p, const ChartSpec &chart, const Prepared &data, const Metrics &m, const QRectF &area)
{
    const int count = data.count();
    if (count == 0 || area.width() < 12 || area.height() < 12) {
        // No series: an empty disc keeps the chart recognisable.
        if (area.width() >= 12 && area.height() >= 12) {
            const double dia = std::min(area.width(), area.height()) * 0.8;
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(kLegendBorder, 1.5));
            p.setBrush(kWall);
            p.drawEllipse(QRectF(area.center().x() - dia / 2, area.center().y() - dia / 2 * (chart.threeD ? 0.58 : 1),
                                 dia, dia * (chart.threeD ? 0.58 : 1)));
        }
        return;
    }
    if (count == 1) {
        drawOnePie(p, chart, data, m, 0, area);
        return;
    }
    // Several series: one pie each in a grid, each named by its series.
    const QFontMetricsF fm(m.small);
    const double caption = fm.height() + 2;
    const double minCell = 70 * std::min(1.0, m.scale);
    int bestCols = 1;
    double bestCell = 0;
    for (int cols = 1; cols <= count; ++cols) {
        const int rows = (count + cols - 1) / cols;
        const double cell = std::min(area.width() / cols, area.height() / rows - caption);
        if (cell > bestCell) {
            bestCell = cell;
            bestCols = cols;
        }
    }
    int cols = bestCols;
    int shown = count;
    if (bestCell < minCell) {
        cols = std::max(1, static_cast<int>(area.width() / minCell));
        const int rows = std::max(1, static_cast<int>(area.height() / (minCell + caption)));
        shown = std::min(count, cols * rows);
    }
    const int rows = (shown + cols - 1) / cols;
    const double cellW = area.width() / cols;
    const double cellH = area.height() / rows;
    for (int k = 0; k < shown; ++k) {
        const QRectF cell(area.left() + (k % cols) * cellW, area.top() + (k / cols) * cellH, cellW, cellH);
        p.setFont(m.small);
        p.setPen(kText);
        p.drawText(QRectF(cell.left(), cell.top(), cell.width(), caption), Qt::AlignCenter,
                   fm.elidedText(data.series[static_cast<size_t>(k)]->title, Qt::ElideRight, cell.width() - 4));
        drawOnePie(p, chart, data, m, k, cell.adjusted(2, caption, -2, -2));
    }
}

} // namespace

std::vector<double> chartValueTicks(double lo, double hi, int maxIntervals, bool integral)
{
    return ticksOf(niceScale(finite(lo), finite(hi), maxIntervals, integral));
}

void drawChart(QPainter &painter, const ChartSpec &chart, const QRect &rect)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw Error("Charts can only be drawn while the application is running.");
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    painter.save();
    painter.setClipRect(rect);
    painter.translate(rect.topLeft());
    const QRectF area(0, 0, rect.width(), rect.height());
    QRectF room = drawPanel(painter, chart, area);
    if (room.width() >= 40 && room.height() >= 40) {
        const Metrics m = metricsFor(rect.size());
        const Prepared data = prepare(chart);
        room.adjust(m.margin, m.margin * 0.75, -m.margin, -m.margin * 0.5);
        room = drawTitle(painter, chart, m, room);
        room = drawFooter(painter, chart, m, room);
        room = drawLegend(painter, chart, data, m, room);
        if (chart.kind == ChartKind::Pie)
            drawPies(painter, chart, data, m, room);
        else
            drawCartesian(painter, chart, data, m, room);
    }
    painter.restore();
}

QImage renderChart(const ChartSpec &chart)
{
    QImage image(clampChartSide(chart.width), clampChartSide(chart.height), QImage::Format_RGB32);
    image.fill(chart.panel.color.isValid() ? chart.panel.color : QColor(255, 255, 255));
    QPainter painter(&image);
    drawChart(painter, chart, image.rect());
    painter.end();
    return image;
}

void drawImageOutline(QImage &image)
{
    const int w = image.width(), h = image.height();
    if (w < 5 || h < 5)
        return;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    // Pixels x = 2 .. w - 3 and y = 2 .. h - 3.
    painter.drawRect(QRect(2, 2, w - 5, h - 5));  // a stroked QRect covers width + 1 pixels
}

} // namespace vantrel
