/*
 * Paints a chart by handing one shrinking rectangle from step to step: the panel takes its edge,
 * the title a strip at the top, the footer a strip at the bottom and the legend a column at the
 * right. What is left goes to the pie or to the line and bar painters. The order of the calls
 * therefore fixes where each part lies, and a part that does not fit returns its rectangle
 * unchanged. The prepared data points into the ChartSpec, so the spec must stay unchanged while
 * drawing runs.
 */
#include "analysis/Chart.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include "analysis/ChartAxes.h"
#include "analysis/ChartBasics.h"
#include "analysis/ChartLayout.h"
#include "analysis/ChartPie.h"
#include "analysis/ChartPlot.h"
#include "base/Errors.h"

namespace vantrel {

int clampChartSide(int side) { return std::clamp(side, kMinChartSide, kMaxChartSide); }

ChartFooter standardChartFooter(const QString &webAddress)
{
    // Colour, slant and size are left at ChartFooter's defaults, so changing those changes this
    // footer too.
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
    // layoutLegend caps a pie's rows at kPaletteSize, so the table and that constant must change
    // together.
    static_assert(n == charting::kPaletteSize);
    // The second modulo brings negative positions into range: -1 gives (-1 + 20) % 20 = 19, and 20
    // starts again at 0.
    return palette[((index % n) + n) % n];
}

namespace {

using namespace charting;

// ---------------------------------------------------------------------------------------------------
// Panel, title, footer, legend

QRectF drawPanel(QPainter &p, const ChartSpec &chart, const QRectF &area)
{
    p.fillRect(area, chart.panel.color);
    QRectF r = area;
    if (chart.panel.border && chart.panel.borderWidth > 0) {
        // A quarter of the smaller side is the limit, so at least half of each side remains
        // inside: on a 40-pixel panel a border of 30 becomes 10.
        const double w = std::min<double>(chart.panel.borderWidth, std::min(r.width(), r.height()) / 4);
        QPen pen(Qt::black, w);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so the path is moved in by half the pen's width to keep
        // the whole border inside r.
        p.drawRect(r.adjusted(w / 2, w / 2, -w / 2, -w / 2));
        r.adjust(w, w, -w, -w);
    }
    // The lambda shrinks r itself, so the inner bevel begins exactly where the outer one ended.
    auto bevel = [&](Bevel kind) {
        if (kind == Bevel::None || chart.panel.bevelWidth <= 0)
            return;
        const QColor light(255, 255, 255), dark(160, 162, 170);
        const QColor topLeft = kind == Bevel::Raised ? light : dark;
        const QColor bottomRight = kind == Bevel::Raised ? dark : light;
        const int width = std::min(chart.panel.bevelWidth, 20);
        // Each pass draws a one-pixel ring and moves r in by a pixel. The size test ends the loop
        // before r can turn inside out on a tiny panel.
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
    // The title is drawn whole or not at all: two lines of 20 pixels need an area at least 80
    // high, which leaves 40 for the rest.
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
    // The footer keeps the pixel size from the spec whatever the picture's size, unlike the fonts
    // in Metrics, which grow with it.
    const QFont font = makeFont(std::max(1, chart.footer.pixelSize), false, chart.footer.italic);
    const QFontMetricsF fm(font);
    const double lineHeight = fm.height();
    const double total = lineHeight * chart.footer.lines.size();
    if (area.height() < total + 30)
        return area;
    p.setFont(font);
    p.setPen(chart.footer.color);
    // Lines run downwards from a start computed for the full block, so the last one ends at the
    // area's bottom edge.
    double y = area.bottom() - total;
    for (const QString &line : chart.footer.lines) {
        const QString text = fm.elidedText(line, Qt::ElideRight, area.width());
        p.drawText(QRectF(area.left(), y, area.width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter, text);
        y += lineHeight;
    }
    area.setBottom(area.bottom() - total - m.gap);
    return area;
}

// Draws the legend laid out by layoutLegend. The legend never overlaps the plot: it takes its own
// column, or is left out when the picture is too narrow for one.
void drawLegend(QPainter &p, const Metrics &m, const LegendLayout &legend)
{
    if (!legend.shown())
        return;
    const QFontMetricsF fm(m.legend);
    const QRectF &box = legend.box;
    const double pad = legend.pad, swatch = legend.swatch, rowHeight = legend.rowHeight;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kLegendBorder, 1));
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setFont(m.legend);
    double y = box.top() + pad;
    for (const LegendRow &row : legend.rows) {
        const QRectF sw(box.left() + pad, y + (rowHeight - swatch) / 2, swatch, swatch);
        // An invalid colour is layoutLegend's mark for the gathered row of a line or bar chart. A
        // pie's gathered row has a real colour and takes this branch with a swatch.
        if (row.color.isValid()) {
            p.fillRect(sw, row.color);
            p.setPen(QPen(row.color.darker(130), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(sw.adjusted(0.5, 0.5, -0.5, -0.5));
            p.setPen(kText);
            const QRectF tr(sw.right() + pad * 0.8, y, legend.textWidth + 1, rowHeight);
            p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(row.text, Qt::ElideRight, legend.textWidth));
        } else {
            // The gathered rest of the series: no colour of its own.
            p.setPen(QColor(110, 112, 120));
            p.drawText(QRectF(box.left() + pad, y, box.width() - 2 * pad, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       row.text);
        }
        if (!row.figures.isEmpty()) {
            p.setPen(kText);
            // Right alignment against the inner edge of the box lines the figures up as a column,
            // whatever the length of the names.
            p.drawText(QRectF(box.right() - pad - legend.figuresWidth - 1, y, legend.figuresWidth + 1, rowHeight),
                       Qt::AlignRight | Qt::AlignVCenter, row.figures);
        }
        y += rowHeight;
    }
}

void drawCartesian(QPainter &p, const ChartSpec &chart, const Prepared &data, const Metrics &m, const QRectF &area)
{
    CartesianLayout layout;
    // A false result means the plot area is too small. The panel, title, footer and legend drawn
    // before it stay in the picture.
    if (!layoutCartesian(chart, data, m, area, layout))
        return;
    // Later calls paint over earlier ones, so walls and grid come first and the axis lines and
    // labels last. All three read the same layout, which keeps bars, grid and numbers aligned.
    drawPlotWalls(p, chart, layout);
    drawSeries(p, chart, data, m, layout);
    drawAxes(p, chart, data, m, layout);
}

} // namespace

std::vector<double> chartValueTicks(double lo, double hi, int maxIntervals, bool integral)
{
    // A bound that is not finite counts as 0. For 0 to 87 with 5 intervals the raw step 17.4
    // becomes 20, which gives the ticks 0, 20, 40, 60, 80 and 100.
    return ticksOf(niceScale(finite(lo), finite(hi), maxIntervals, integral));
}

void drawChart(QPainter &painter, const ChartSpec &chart, const QRect &rect)
{
    // The cast also fails for a plain QCoreApplication, which has no font support. The test comes
    // before the painter is touched, so the caller's painter is unchanged when this throws.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw Error("Charts can only be drawn while the application is running.");
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    painter.save();
    // The clip is set before the translation because rect is in the caller's coordinates. From the
    // translation on, all drawing starts at (0, 0).
    painter.setClipRect(rect);
    painter.translate(rect.topLeft());
    const QRectF area(0, 0, rect.width(), rect.height());
    QRectF room = drawPanel(painter, chart, area);
    // Below 40 pixels a side, only the panel with its border and bevels is drawn.
    if (room.width() >= 40 && room.height() >= 40) {
        // The metrics come from the full rectangle, not from room, so a thicker border does not
        // change the type size.
        const Metrics m = metricsFor(rect.size());
        const Prepared data = prepare(chart);
        room.adjust(m.margin, m.margin * 0.75, -m.margin, -m.margin * 0.5);
        room = drawTitle(painter, chart, m, room);
        room = drawFooter(painter, chart, m, room);
        const LegendLayout legend = layoutLegend(chart, data, m, room);
        drawLegend(painter, m, legend);
        // The last argument for pies is the number of slices that have a legend row of their own.
        // With 30 slices and space for 20 rows it is 19, since the last row stands for the other
        // 11.
        if (chart.kind == ChartKind::Pie)
            drawPies(painter, chart, data, m, legend.room, legend.gathered ? legend.listed : data.categories);
        else
            drawCartesian(painter, chart, data, m, legend.room);
    }
    painter.restore();
}

QImage renderChart(const ChartSpec &chart)
{
    QImage image(clampChartSide(chart.width), clampChartSide(chart.height), QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so they are given a value before any painting.
    image.fill(chart.panel.color.isValid() ? chart.panel.color : QColor(255, 255, 255));
    QPainter painter(&image);
    drawChart(painter, chart, image.rect());
    // Painting has to end before the image is handed out, since the painter still refers to it
    // until then.
    painter.end();
    return image;
}

void drawImageOutline(QImage &image)
{
    const int w = image.width(), h = image.height();
    // The outline's sides are w - 5 and h - 5, which would be negative for smaller images.
    if (w < 5 || h < 5)
        return;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Width 0 makes a cosmetic pen, one pixel wide under any transform.
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    // Pixels x = 2 .. w - 3 and y = 2 .. h - 3.
    painter.drawRect(QRect(2, 2, w - 5, h - 5));  // a stroked QRect covers width + 1 pixels
}

} // namespace vantrel
