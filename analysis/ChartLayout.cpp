/*
 * Decides sizes and positions before the plot or legend is drawn. layoutLegend runs first and
 * gives back the area left of its column, and layoutCartesian divides that area into title strips,
 * label bands and the plot itself. Label widths, tick spacing, 3-D depth and plot size depend on
 * one another, so some of them are computed in a few repeated rounds. The painters rely on these
 * numbers, so space reserved here and offsets used there must agree.
 */
#include "analysis/ChartLayout.h"

#include <algorithm>
#include <cmath>

namespace vantrel::charting {

double widestLabel(const Prepared &data, const QFontMetricsF &fm)
{
    // Every label is measured once; for very long lists a sample of them tells the width well enough.
    double w = 0;
    const int n = data.categories;
    // The stride grows with the list and keeps the count in the low thousands: 5000 labels give a
    // stride of 2 and 2500 measurements.
    const int stride = n > 4000 ? n / 2000 : 1;
    for (int i = 0; i < n; i += stride)
        w = std::max(w, fm.horizontalAdvance(*data.labels[static_cast<size_t>(i)]));
    return w;
}


namespace {

// The range of values the chart must show.
void valueRange(const ChartSpec &chart, const Prepared &data, double &lo, double &hi, bool &integral)
{
    // Both bounds start at 0, so the range includes zero even when all values lie on one side of
    // it.
    lo = 0;
    hi = 0;
    integral = true;
    const bool bars = chart.kind == ChartKind::Bar || chart.kind == ChartKind::HorizontalBar;
    const MultiBar multi = bars ? chart.multiBar : MultiBar::SideBySide;
    // Percentages need no look at the size of the values, only at whether one is negative. The
    // integral flag stays true here, so the axis steps by whole percents.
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
        // One fractional value is enough to allow fractional steps. Stacking needs no test of its
        // own, as sums of whole numbers are whole.
        for (const ChartPoint &pt : data.series[static_cast<size_t>(k)]->points) {
            const double v = finite(pt.value);
            if (integral && v != std::floor(v))
                integral = false;
        }
    }
    if (multi == MultiBar::Stacked) {
        for (int i = 0; i < data.categories; ++i) {
            // Positive and negative values pile up on separate sides of zero: 5, -3 and 2 need a
            // range from -3 to 7, not just up to their sum of 4.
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

CategoryLabels bottomCategoryLabels(const Prepared &data, const QFontMetricsF &fm, double slot, double maxBand,
                                    double tick)
{
    CategoryLabels c;
    if (data.categories == 0)
        return c;
    const double widest = widestLabel(data, fm);
    const double h = fm.height();
    // Labels stay level only if the widest fits its slot with 6 pixels to spare. Otherwise all of
    // them are turned, so that one axis does not mix both forms.
    if (widest + 6 <= slot) {
        c.elideWidth = widest + 1;
        c.band = tick + h;
        return c;
    }
    c.rotated = true;
    // Parallel lines of text at 45 degrees need h * sqrt(2) between their ticks to clear each
    // other, plus some air. With h = 14 that is about 25.8, so slots of 10 pixels show every third
    // label.
    const double spacing = h * std::sqrt(2.0) * 1.2 + 2;
    c.step = std::max(1, static_cast<int>(std::ceil(spacing / std::max(slot, 1e-6))));
    // A turned label reaches (length + h) * sqrt(0.5) downwards. This solves that for the length
    // that fits maxBand: 84 pixels with h = 14 allow about 104.8. The length is kept at h or more,
    // so in a very low picture the band can exceed maxBand.
    c.elideWidth = std::max(h, std::min(widest + 1, maxBand / std::sqrt(0.5) - h));
    c.band = tick + (c.elideWidth + h) * std::sqrt(0.5);
    return c;
}

} // namespace

// Fills layout for drawPlotWalls, drawSeries and drawAxes. On false the area was too small and
// layout is only partly filled, so it must not be drawn from.
bool layoutCartesian(const ChartSpec &chart, const Prepared &data, const Metrics &m, const QRectF &area,
                     CartesianLayout &layout)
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

    CartesianLayout &c = layout;
    // Starting from a fresh value keeps results of an earlier call out of this one.
    c = CartesianLayout{};
    c.horizontal = horizontal;
    c.bars = bars;
    c.multi = multi;
    c.valueAxisShown = valueAxisShown;
    c.categoryAxisShown = categoryAxisShown;
    c.area = area;
    c.integral = integral;
    // An empty chart counts as one slot, which keeps the divisions by n defined and still gives a
    // plot with axes.
    const int n = std::max(1, data.categories);

    // Room for the axis titles.
    QRectF inner = area;
    const bool leftTitle = axesOn && chart.leftAxis.visible && !chart.leftAxis.title.isEmpty();
    const bool bottomTitle = axesOn && chart.bottomAxis.visible && !chart.bottomAxis.title.isEmpty();
    c.leftTitle = leftTitle;
    c.bottomTitle = bottomTitle;
    c.slotCount = n;
    if (leftTitle)
        inner.setLeft(inner.left() + fmTitle.height() + m.gap);
    if (bottomTitle)
        inner.setBottom(inner.bottom() - fmTitle.height() - m.gap * 0.5);
    if (inner.width() < 30 || inner.height() < 30)
        return false;

    // The 3-D depth: a share of the plot, and for bars no more than about their own width, so that
    // boxes stay boxes when there are many of them.
    auto depthFor = [&](const QRectF &r) {
        // With a smaller side of 400 and 15 percent, d is 400 * 0.15 * 0.6 = 36. Bars in 20-pixel
        // slots lower it to 24, while very thin ones may still have 6. The final limit is a
        // quarter of the side, and rounding keeps the offset on whole pixels.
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
            // One interval per 2.6 line heights keeps the numbers apart. The height in use is the
            // previous round's result, first guessed as three quarters of the room.
            c.scale = niceScale(lo, hi, std::max(1, static_cast<int>(plotHeight / (h * 2.6))), integral);
            leftBand = valueAxisShown ? maxTickLabelWidth(c.scale, fm) + m.tick + m.gap * 0.5 : 0;
            const double plotWidth = inner.width() - leftBand;
            c.depth = depthFor(QRectF(0, 0, plotWidth, plotHeight));
            // The slots share the front's width, so the depth is taken off first. A narrower slot
            // can turn the labels, which raises the bottom band and lowers the plot for the next
            // round.
            const double slot = (plotWidth - c.depth) / n;
            cat = categoryAxisShown ? bottomCategoryLabels(data, fm, slot, inner.height() * 0.28, m.tick)
                                    : CategoryLabels{};
            // Half a line is the least, because the lowest value number is centred on the plot's
            // bottom edge and its lower half needs space.
            bottomBand = categoryAxisShown ? std::max(cat.band, h * 0.5) : 0;
            plotHeight = inner.height() - bottomBand;
        }
        // The depth comes off the top and the right, since the back plane is shifted that way and
        // has to stay inside the room.
        c.front = QRectF(inner.left() + leftBand, inner.top() + c.depth, inner.width() - leftBand - c.depth,
                         inner.height() - bottomBand - c.depth);
        // The scale is taken once more from the front's actual height, now that the depth has been
        // removed from it.
        c.scale = niceScale(lo, hi, std::max(1, static_cast<int>(c.front.height() / (h * 2.6))), integral);
    } else {
        // Categories down the left: their labels take up to a third of the width.
        bottomBand = valueAxisShown ? m.tick + h : 0;
        double widest = categoryAxisShown && data.categories > 0 ? widestLabel(data, fm) : 0;
        const double elide = std::min(widest + 1, inner.width() * 0.32);
        // The band holds the possibly shortened label, its tick and a small gap. Without a
        // category axis, the plot starts at the left edge of the room.
        leftBand = categoryAxisShown ? elide + m.tick + m.gap * 0.5 : 0;
        cat.elideWidth = elide;
        const QRectF plot(inner.left() + leftBand, inner.top(), inner.width() - leftBand,
                          inner.height() - bottomBand);
        c.depth = depthFor(plot);
        c.front = QRectF(plot.left(), plot.top() + c.depth, plot.width() - c.depth, plot.height() - c.depth);
        double labelWidth = 40;
        // The number of steps depends on how wide the tick numbers are, and their width on the
        // steps. The first round assumes 40 pixels, the second uses the measured width.
        for (int round = 0; round < 2; ++round) {
            c.scale = niceScale(lo, hi, std::max(1, static_cast<int>(c.front.width() / (labelWidth + 24))),
                                integral);
            labelWidth = maxTickLabelWidth(c.scale, fm);
        }
        // The last tick number is centred on the plot's right end: it stays inside the room.
        if (valueAxisShown) {
            const double half = fm.horizontalAdvance(formatNumber(c.scale.max, c.scale.decimals)) / 2;
            // The strip beside the front, as wide as the depth, already holds part of the number.
            // If half of it is 18 pixels and the depth is 10, the front gives up the other 8.
            const double spill = half - (plot.right() - c.front.right());
            if (spill > 0)
                c.front.setRight(c.front.right() - std::ceil(spill));
        }
        const double slot = c.front.height() / n;
        // Level labels down the side need one line height plus a pixel each: slots of 5 pixels
        // with h = 14 show every third label.
        cat.step = std::max(1, static_cast<int>(std::ceil((h + 1) / std::max(slot, 1e-6))));
    }
    // The plot can shrink a good deal after the first size test, through bands, depth and the last
    // tick number, so the result is tested again.
    if (c.front.width() < 8 || c.front.height() < 8)
        return false;
    c.categories = cat;
    return true;
}

namespace {

QString figuresText(double value, double total)
{
    // Whole values are written without decimals and others with two: 50 of 200 gives "50  25%". A
    // total of 0 gives a share of 0 and avoids the division.
    return formatNumber(value, value == std::floor(value) ? 0 : 2) + QStringLiteral("  ")
           + formatShare(total > 0 ? value / total : 0);
}

} // namespace

LegendLayout layoutLegend(const ChartSpec &chart, const Prepared &data, const Metrics &m, const QRectF &area)
{
    LegendLayout legend;
    // Each early return below leaves the full area to the plot. The room is narrowed only at the
    // end, once the legend is certain.
    legend.room = area;
    if (!chart.legendVisible || data.series.empty())
        return legend;
    const bool pie = chart.kind == ChartKind::Pie;
    // One series: the category axis already names every bar or point.
    if (!pie && data.count() == 1)
        return legend;
    // Single-series line and bar charts have returned by now, so going by point happens only for
    // pies.
    const bool byPoint = data.eachPoint;
    const int items = byPoint ? data.categories : data.count();
    if (items == 0 || area.width() < 180 || area.height() < 40)
        return legend;

    const QFontMetricsF fm(m.legend);
    legend.rowHeight = std::ceil(fm.height() + 3 * m.scale);
    legend.swatch = std::round(fm.height() * 0.75);
    legend.pad = std::round(6 * m.scale);
    const int fitting = static_cast<int>((area.height() - 2 * legend.pad) / legend.rowHeight);
    if (fitting < 1)
        return legend;
    // A pie's slices take the palette's colours in turn: past its end, colours would name two slices.
    const int rows = pie ? std::min(fitting, kPaletteSize) : fitting;
    legend.listed = items;
    // The last row is given up for the gathered entry: 30 items in 12 rows list 11 and add "+19
    // more", while exactly 12 items are all listed. With a single row, only the gathered entry
    // remains.
    if (items > rows) {
        legend.listed = std::max(0, rows - 1);
        legend.gathered = true;
    }
    // A single pie tells each slice's value and share; several pies each have their own.
    const bool figures = pie && data.count() == 1;
    double total = 0;
    if (figures) {
        // Negative values count as 0 here and in the rows, so the shares refer to the same total.
        for (int i = 0; i < data.categories; ++i)
            total += std::max(0.0, data.value(0, i));
    }
    for (int i = 0; i < legend.listed; ++i) {
        LegendRow row;
        if (byPoint) {
            // The same palette position is used by Prepared::barColor, so a row's colour matches
            // its point.
            row.color = chartPaletteColor(i);
            row.text = *data.labels[static_cast<size_t>(i)];
        } else {
            row.color = data.colors[static_cast<size_t>(i)];
            row.text = data.series[static_cast<size_t>(i)]->title;
        }
        if (figures)
            row.figures = figuresText(std::max(0.0, data.value(0, i)), total);
        legend.rows.push_back(std::move(row));
    }
    if (legend.gathered) {
        LegendRow row;
        // The invalid colour tells drawLegend to write this row without a swatch.
        row.color = pie ? kOthersColor : QColor();
        row.text = QStringLiteral("+%1 more").arg(items - legend.listed);
        if (figures) {
            double rest = 0;
            for (int i = legend.listed; i < data.categories; ++i)
                rest += std::max(0.0, data.value(0, i));
            row.figures = figuresText(rest, total);
        }
        legend.rows.push_back(std::move(row));
    }

    const double swatch = legend.swatch, pad = legend.pad;
    double figuresWidth = 0;
    for (const LegendRow &row : legend.rows)
        figuresWidth = std::max(figuresWidth, fm.horizontalAdvance(row.figures));
    legend.figuresWidth = std::ceil(figuresWidth);
    const double figuresRoom = legend.figuresWidth > 0 ? legend.figuresWidth + pad : 0;
    // The share of the width is larger with figures, as they come out of it too. The floor of 40
    // keeps some of each name readable in a narrow area.
    const double maxTextWidth
        = std::max(40.0, area.width() * (figures ? 0.45 : 0.30) - swatch - 3 * pad - figuresRoom);
    // Measuring every label of a very long list would cost more than it tells: the listed ones suffice.
    double textWidth = 0;
    for (const LegendRow &row : legend.rows)
        textWidth = std::max(textWidth, fm.horizontalAdvance(row.text));
    legend.textWidth = std::min(std::ceil(textWidth), maxTextWidth);
    // This sum repeats the offsets drawLegend uses from left to right, including the gap of 0.8
    // pad after the swatch. Changing one side alone would push text out of the box or into the
    // figures.
    const double width = pad + swatch + pad * 0.8 + legend.textWidth + figuresRoom + pad;
    const double height = 2 * pad + legend.rowHeight * static_cast<double>(legend.rows.size());
    // The box touches the right edge and is centred in height. If it were taller than the area, it
    // would start at the top.
    legend.box = QRectF(area.right() - width, area.top() + std::max(0.0, (area.height() - height) / 2), width,
                        height);
    legend.room.setRight(legend.box.left() - m.gap * 1.5);
    return legend;
}

} // namespace vantrel::charting
