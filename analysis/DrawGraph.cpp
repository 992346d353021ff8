/*
 * Translates a query's options and grid cells into a ChartSpec, then renders that description to
 * image files. graphChartSpec does the translation and writes nothing; DrawGraph renders its
 * result at the graph size and, for a linked graph, changes only the width and height and renders
 * the same description again. Progress labels and pump calls go between the drawing and saving
 * steps. The image lines join the page text last, after the files have been dealt with.
 */
#include "analysis/DrawGraph.h"

#include <algorithm>

#include <QImage>

#include "analysis/HtmlPage.h"
#include "analysis/JpegWriter.h"
#include "analysis/OutputLimits.h"
#include "analysis/QueryGrid.h"
#include "analysis/QueryObject.h"
#include "analysis/ReportOutput.h"
#include "analysis/StripSpaces.h"
#include "base/Errors.h"
#include "base/Messages.h"
#include "base/Paths.h"
#include "base/Text.h"

namespace vantrel {

namespace {

bool isBarChart(const TQueryRecord &query) { return query.GraphType == 1; }
bool isHorizontalBars(const TQueryRecord &query) { return isBarChart(query) && isOn(query.Horizontal); }

void writeImage(const QImage &image, const std::string &path, int smoothing)
{
    // Only FileError is absorbed here; any other exception leaves DrawGraph.
    try {
        writeJpeg(image, path, JpegSettings{100, smoothing});
    } catch (const FileError &e) {
        // Reported as the writer reports it; the graph goes on, and the path is still listed.
        showError(e.what());
    }
}

} // namespace

QString valueAxisTitle(const TQueryRecord &query)
{
    QString title = query.CountType == 1 ? QStringLiteral("Bytes") : QStringLiteral("Hits");
    // BarType counts only for bar charts: with CountType 1 and BarType 2 a bar chart gives "% of
    // Bytes", a line chart plain "Bytes".
    if (isBarChart(query) && query.BarType == 2)
        title.prepend(QStringLiteral("% of "));
    return title;
}

ChartSpec graphChartSpec(const TQueryRecord &query, const QueryGrid &grid, int width, int height,
                         const QString &webAddress)
{
    ChartSpec chart;
    chart.width = width;
    chart.height = height;
    chart.threeD = isOn(query.ThreeD);
    chart.title = QStringList{latin1(query.Name)};
    chart.footer = standardChartFooter(webAddress);
    chart.bottomWallSize = 1;

    bool drawsSeries = true;
    switch (query.GraphType) {
    case 0: chart.kind = ChartKind::Line; break;
    case 1: chart.kind = isOn(query.Horizontal) ? ChartKind::HorizontalBar : ChartKind::Bar; break;
    case 3: chart.kind = ChartKind::Pie; break;
    default:
        // No series kind: the chart is drawn with its titles and axes only.
        chart.kind = ChartKind::Bar;
        drawsSeries = false;
    }
    bool eachPoint = false;
    // Line and pie charts skip this, so a BarType set on such a query changes neither stacking nor
    // point colours.
    if (isBarChart(query)) {
        if (query.BarType == 0)
            eachPoint = true;
        else if (query.BarType == 1)
            chart.multiBar = MultiBar::Stacked;
        else if (query.BarType == 2)
            chart.multiBar = MultiBar::Stacked100;
    }

    const QString valueTitle = valueAxisTitle(query);
    // Horizontal bars run their values along the bottom, so the value title moves there and the
    // left axis, which then carries the labels, has none.
    if (isHorizontalBars(query)) {
        chart.bottomAxis.title = valueTitle;
        chart.leftAxis.title.clear();
    } else {
        chart.leftAxis.title = valueTitle;
        chart.bottomAxis.title.clear();
    }
    chart.leftAxis.visible = true;
    chart.bottomAxis.visible = true;
    chart.axesVisible = true;
    chart.panel.innerBevel = Bevel::None;
    chart.panel.outerBevel = Bevel::None;
    chart.panel.bevelWidth = 1;
    chart.panel.border = false;
    chart.panel.borderWidth = 1;
    chart.frame.width = 1;
    chart.frame.visible = true;

    // An unknown GraphType leaves with an empty series list. The titles, axes and panel must be
    // set above this point, or such a chart would lack them.
    if (!drawsSeries)
        return chart;
    const int seriesCount = graphSeriesCount(grid, query);
    const int lastRow = lastGraphRow(grid, query);
    chart.series.resize(size_t(seriesCount));
    std::vector<QString> labels;
    // Rows 2 to lastRow make lastRow - 1 labels, so lastRow 5 gives four. The clamp matters when
    // lastRow is 0: -1 turned into size_t would ask for an enormous reserve.
    labels.reserve(size_t(std::max(0, lastRow - 1)));
    for (int m = 2; m <= lastRow; ++m)
        labels.push_back(latin1(grid.label(m)));
    // Grid column k feeds series k - 1, and grid row m takes labels[m - 2]. The labels are read
    // once and shared, so every series has the same points in the same order.
    for (int k = 1; k <= seriesCount; ++k) {
        ChartSeries &series = chart.series[size_t(k - 1)];
        series.title = latin1(grid.header(k));
        series.active = true;
        if (isBarChart(query)) {
            series.marks = Marks::Hidden;
            series.colorEachPoint = eachPoint;
        }
        series.points.reserve(labels.size());
        for (int m = 2; m <= lastRow; ++m)
            series.addPoint(labels[size_t(m - 2)], double(grid.value(k, m)));
    }
    return chart;
}

void DrawGraph(ReportOutput &output, TQueryObject &query, const std::string &outDir)
{
    const TQueryRecord &q = query.Query;
    // The grid test must come before the dereference below; a query without a grid produces no
    // files and no page lines.
    if (!isOn(q.OutputGraph) || !query.aGrid)
        return;
    const QueryGrid &grid = *query.aGrid;
    const std::string dir = withSeparator(outDir);
    // This stem is shared by the file names, the linked page's image line and the page text lines,
    // so they must all keep using the same value for the links to match.
    const std::string s = StripSpaces(q.Name);
    const QString web = latin1(output.webAddress);

    // Not const, because the linked graph below reuses it with another size.
    ChartSpec chart = graphChartSpec(q, grid, q.GraphWidth, q.GraphHeight, web);
    {
        output.progressLabel("Drawing " + q.Name + " graph...");
        QImage image = renderChart(chart);
        drawImageOutline(image);
        output.pump();
        output.progressLabel("Saving " + q.Name + " graph image...");
        const std::string path = dir + pathOfName(s + ".jpg");
        writeImage(image, path, 0);
        output.FilesUsedLB.add(path);
        output.pump();
    }

    if (isOn(q.LinkedGraph)) {
        chart.width = q.LinkedWidth;
        chart.height = q.LinkedHeight;
        output.progressLabel("Drawing " + q.Name + " linked graph...");
        const QImage image = renderChart(chart);
        output.pump();
        output.progressLabel("Saving " + q.Name + " linked graph...");
        const std::string imagePath = dir + pathOfName(s + "b.jpg");
        writeImage(image, imagePath, 5);
        if (output.TempMemo1.size() < 2)
            output.TempMemo1.resize(2);
        output.TempMemo1[1] = linkedGraphImageLine(s);
        const std::string pagePath = dir + pathOfName(s + "b.htm");
        // A failure here leaves the function, so the page text gets no image lines for this query.
        savePageFile(pagePath, PageLines(output.TempMemo1.begin(), output.TempMemo1.begin() + 2));
        output.FilesUsedLB.add(imagePath);
        output.FilesUsedLB.add(pagePath);
        output.pump();
    }

    // Takes the same flag that guarded the block above, so the lines agree with the files that
    // were attempted.
    for (std::string &line : graphImageLines(s, isOn(q.LinkedGraph)))
        output.ResultsTextBox.push_back(std::move(line));
}

} // namespace vantrel
