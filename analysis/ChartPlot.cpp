#include "analysis/ChartPlot.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <QPainter>
#include <QPolygonF>

namespace vantrel::charting {

namespace {

using ValueMarks = std::vector<std::pair<QPointF, QString>>;

void drawValueMarks(QPainter &p, const Metrics &m, const ValueMarks &marks,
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
// The face at the bar's end (the lid of an upright bar, the right side of a lying one) is shaded from
// cap, the other faces from color.
void drawBar(QPainter &p, QRectF r, const QColor &color, const QColor &cap, bool horizontal, double z0, double dz,
             bool outline)
{
    if (dz > 0.5) {
        const QPointF a = depthOffset(z0), b = depthOffset(z0 + dz);
        r.translate(a);
        const QPolygonF top{r.topLeft(), r.topRight(), r.topRight() + (b - a), r.topLeft() + (b - a)};
        const QPolygonF side{r.topRight(), r.bottomRight(), r.bottomRight() + (b - a), r.topRight() + (b - a)};
        p.setPen(Qt::NoPen);
        p.setBrush((horizontal ? color : cap).lighter(135));
        p.drawPolygon(top);
        p.setBrush((horizontal ? cap : color).darker(135));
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

void drawBars(QPainter &p, const ChartSpec &chart, const Prepared &data, const CartesianLayout &c, ValueMarks &marks)
{
    const bool horizontal = c.horizontal;
    const MultiBar multi = c.multi;
    const double d = c.depth;
    const int S = data.count();
    const double slot = c.slot();
    auto slotStart = [&](int i) { return c.slotStart(i); };
    const bool anyMarks = std::any_of(data.series.begin(), data.series.end(),
                                      [&](const ChartSeries *s) { return marksShown(*s, chart.kind); });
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
        auto valueOf = [&](int k) {
            const double v = data.value(k, i);
            return multi == MultiBar::Stacked100 ? (sumAbs > 0 ? v * 100.0 / sumAbs : 0) : v;
        };
        // The end of a positive stack: the last segment's box face. A thin last segment would lend it
        // its colour, so the face is shaded from the largest of the segments within its depth of the
        // stack's end: the segment that it covers.
        int topK = -1;
        QColor cap;
        if (!sideBySide && dz > 0.5) {
            for (int k = S - 1; k >= 0 && topK < 0; --k) {
                if (valueOf(k) > 0)
                    topK = k;
            }
            const double pixelsPerValue
                = (horizontal ? c.front.width() : c.front.height()) / (c.scale.max - c.scale.min);
            double left = dz / std::max(pixelsPerValue, 1e-12), best = -1;
            for (int k = topK; k >= 0 && left > 0; --k) {
                const double v = valueOf(k);
                if (v <= 0)
                    continue;
                if (v > best) {
                    best = v;
                    cap = data.barColor(k, i);
                }
                left -= v;
            }
        }
        double pos = 0, neg = 0;
        const double groupStart = slotStart(i) + (slot - group) / 2;
        for (int kk = 0; kk < S; ++kk) {
            const int k = horizontal && sideBySide ? S - 1 - kk : kk;
            const double v = valueOf(k);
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
            if (v != 0) {
                const QColor color = data.barColor(k, i);
                drawBar(p, r, color, k == topK ? cap : color, horizontal, z0, dz, outline);
            }
            if (anyMarks && marksShown(*data.series[static_cast<size_t>(k)], chart.kind) && v != 0) {
                const double raw = data.value(k, i);
                const QPointF off = depthOffset(z0 + dz / 2);
                const QPointF anchor = horizontal ? QPointF(b, (s0 + s1) / 2) + off : QPointF((s0 + s1) / 2, a) + off;
                marks.emplace_back(anchor, formatNumber(raw, c.integral ? 0 : 2));
            }
        }
    }
}

// Lines: in 3-D each series is a ribbon at its own depth, the first series in front. Lines are stroked
// segment by segment: QPainter strokes a wide antialiased polyline as one path, which costs far more.
void drawLines(QPainter &p, const ChartSpec &chart, const Prepared &data, const Metrics &m, const CartesianLayout &c,
               ValueMarks &marks)
{
    const double d = c.depth;
    const int S = data.count();
    const double slot = c.slot();
    auto slotStart = [&](int i) { return c.slotStart(i); };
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

} // namespace

void drawSeries(QPainter &p, const ChartSpec &chart, const Prepared &data, const Metrics &m, const CartesianLayout &c)
{
    const QRectF &f = c.front;
    const QRectF back = c.back();
    ValueMarks marks;
    p.setClipRect(QRectF(f.left() - 1, back.top() - 1, back.right() - f.left() + 2, f.bottom() - back.top() + 12));
    if (c.bars && data.hasData)
        drawBars(p, chart, data, c, marks);
    else if (data.hasData)
        drawLines(p, chart, data, m, c, marks);
    drawValueMarks(p, m, marks, c.horizontal);
    p.setClipping(false);
}

} // namespace vantrel::charting
