#include "analysis/ChartPie.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include "analysis/ChartLayout.h"

namespace vantrel::charting {

namespace {

QPointF onEllipse(const QRectF &e, double degrees)
{
    const double a = degrees * M_PI / 180.0;
    return QPointF(e.center().x() + e.width() / 2 * std::cos(a), e.center().y() - e.height() / 2 * std::sin(a));
}

void drawOnePie(QPainter &p, const ChartSpec &chart, const Prepared &data, const Metrics &m, int k,
                const QRectF &cell, int othersFrom, bool outsideMarks)
{
    const bool threeD = chart.threeD;
    const double tilt = threeD ? 0.58 : 1.0;
    const double thickFactor = threeD ? std::clamp(chart.depthPercent, 0, 100) / 100.0 * 0.6 : 0;
    double diameter = std::min(cell.width(), cell.height() / (tilt + thickFactor));
    // Shares written outside the pie need room around it.
    diameter = std::floor(diameter * (outsideMarks ? 0.78 : 0.94));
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
    const int listed = std::min(data.categories, othersFrom);
    for (int i = 0; i < listed; ++i) {
        const double v = std::max(0.0, data.value(k, i));
        if (v <= 0)
            continue;
        const double span = v / total * 360.0;
        slices.push_back({90.0 - cumulative, -span, i});
        cumulative += span;
    }
    // The points that the legend gathers in its last row are one slice in that row's colour.
    double rest = 0;
    for (int i = listed; i < data.categories; ++i)
        rest += std::max(0.0, data.value(k, i));
    if (rest > 0)
        slices.push_back({90.0 - cumulative, -(rest / total * 360.0), listed});
    auto colorOf = [&](const Slice &s) { return s.index >= othersFrom ? kOthersColor : chartPaletteColor(s.index); };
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
                p.setBrush(colorOf(s).darker(140));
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
        p.setBrush(colorOf(s));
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
    std::vector<const Slice *> outside;
    for (const Slice &s : slices) {
        const double share = -s.span / 360.0;
        const QString text = QStringLiteral("%1%").arg(std::lround(share * 100));
        const double w = fm.horizontalAdvance(text);
        // An arc shorter than the text would let it spill over the neighbours.
        const double arc = share * M_PI * diameter * 0.62;
        if (share < 0.05 || arc < w * 1.4 || diameter < 60) {
            outside.push_back(&s);
            continue;
        }
        const double mid = s.start + s.span / 2;
        QRectF inner(e.center().x() - e.width() * 0.31, e.center().y() - e.height() * 0.31, e.width() * 0.62,
                     e.height() * 0.62);
        const QPointF at = onEllipse(inner, mid);
        const QColor bg = colorOf(s);
        const bool dark = 0.299 * bg.redF() + 0.587 * bg.greenF() + 0.114 * bg.blueF() < 0.6;
        p.setPen(dark ? QColor(255, 255, 255) : QColor(30, 30, 36));
        p.drawText(QRectF(at.x() - w / 2 - 2, at.y() - fm.height() / 2, w + 4, fm.height()), Qt::AlignCenter, text);
    }
    if (!outsideMarks)
        return;
    // Slices too thin for their share: written beside the rim on a short leader line, as long as the
    // labels keep clear of each other and of the cell's edge.
    std::vector<QRectF> placed;
    const double reach = std::max(4.0, 6 * m.scale);
    for (const Slice *s : outside) {
        const QString text = formatShare(-s->span / 360.0);
        const double w = fm.horizontalAdvance(text) + 2, h = fm.height();
        const double mid = s->start + s->span / 2;
        const double dx = std::cos(mid * M_PI / 180.0), dy = -std::sin(mid * M_PI / 180.0);
        QPointF rim = onEllipse(e, mid);
        if (dy > 0)
            rim.ry() += thickness;  // the front half shows its edge below the top
        // A label that would touch its neighbour moves away from the pie: up or down, else sideways.
        for (int step = 0; step < 7; ++step) {
            const int away = (step + 1) / 2;
            const QPointF shift = step % 2 == 1 ? QPointF(0, (dy < 0 ? -1 : 1) * away * h * 0.9)
                                                : QPointF((dx < 0 ? -1 : 1) * away * w * 0.6, 0);
            const QPointF end = rim + QPointF(dx * reach, dy * reach) + shift;
            const QRectF r(dx >= 0 ? end.x() + 1 : end.x() - 1 - w, end.y() - h / 2, w, h);
            if (!cell.contains(r)
                || std::any_of(placed.begin(), placed.end(), [&](const QRectF &q) { return q.intersects(r); }))
                continue;
            placed.push_back(r);
            p.setPen(QPen(kAxisLine, 1));
            p.drawLine(rim, end);
            p.setPen(kText);
            p.drawText(r, Qt::AlignCenter, text);
            break;
        }
    }
}

} // namespace

void drawPies(QPainter &p, const ChartSpec &chart, const Prepared &data, const Metrics &m, const QRectF &area,
              int othersFrom)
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
        drawOnePie(p, chart, data, m, 0, area, othersFrom, false);
        return;
    }
    // Several series: one pie each in a grid, each named by its series. The legend names the slices
    // but cannot give each pie's shares: every slice shows its own.
    const bool outsideMarks = marksShown(*data.series.front(), ChartKind::Pie);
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
        drawOnePie(p, chart, data, m, k, cell.adjusted(2, caption, -2, -2), othersFrom, outsideMarks);
    }
}

} // namespace vantrel::charting
