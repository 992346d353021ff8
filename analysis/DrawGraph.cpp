#include "analysis/DrawGraph.h"

#include <algorithm>

#include <QImage>
#include <QStringDecoder>

#include "analysis/HtmlPage.h"
#include "analysis/JpegWriter.h"
#include "analysis/OutputLimits.h"
#include "analysis/QueryGrid.h"
#include "analysis/QueryObject.h"
#include "analysis/ReportOutput.h"
#include "analysis/StripSpaces.h"
#include "logs/Errors.h"
#include "shell/Messages.h"

namespace vantrel {

namespace {

QString fromBytes(std::string_view text)
{
    // Labels are 8-bit text from the log; UTF-8 where it is valid, else one character per byte.
    const QByteArray bytes(text.data(), qsizetype(text.size()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString s = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : s;
}

bool isBarChart(const TQueryRecord &query) { return query.GraphType == 1; }
bool isHorizontalBars(const TQueryRecord &query) { return isBarChart(query) && isOn(query.Horizontal); }

void writeImage(const QImage &image, const std::string &path, int smoothing)
{
    try {
        writeJpeg(image, path, JpegSettings{100, smoothing});
    } catch (const FileError &e) {
        // Reported as the writer reports it; the graph goes on, and the path is still listed.
        showError(e.what());
    }
}

} // namespace

std::string withSeparator(const std::string &dir)
{
    if (dir.empty() || dir.back() == '/')
        return dir;
    return dir + '/';
}

QString valueAxisTitle(const TQueryRecord &query)
{
    QString title = query.CountType == 1 ? QStringLiteral("Bytes") : QStringLiteral("Hits");
    if (isBarChart(query) && query.BarType == 2)
        title.prepend(QStringLiteral("% of "));
    return title;
}

ChartSpec graphChartSpec(const TQueryRecord &query, const QueryGrid &grid, int width, int height,
                         const QString &webAddress)
{
    ChartSpec spec;
    spec.width = width;
    spec.height = height;
    spec.threeD = isOn(query.ThreeD);
    spec.title = QStringList{fromBytes(query.Name)};
    spec.footer = standardChartFooter(webAddress);
    spec.bottomWallSize = 1;

    bool drawsSeries = true;
    switch (query.GraphType) {
    case 0: spec.kind = ChartKind::Line; break;
    case 1: spec.kind = isOn(query.Horizontal) ? ChartKind::HorizontalBar : ChartKind::Bar; break;
    case 3: spec.kind = ChartKind::Pie; break;
    default:
        // No series kind: the chart is drawn with its titles and axes only.
        spec.kind = ChartKind::Bar;
        drawsSeries = false;
    }
    bool eachPoint = false;
    if (isBarChart(query)) {
        if (query.BarType == 0)
            eachPoint = true;
        else if (query.BarType == 1)
            spec.multiBar = MultiBar::Stacked;
        else if (query.BarType == 2)
            spec.multiBar = MultiBar::Stacked100;
    }

    const QString valueTitle = valueAxisTitle(query);
    if (isHorizontalBars(query)) {
        spec.bottomAxis.title = valueTitle;
        spec.leftAxis.title.clear();
    } else {
        spec.leftAxis.title = valueTitle;
        spec.bottomAxis.title.clear();
    }
    spec.leftAxis.visible = true;
    spec.bottomAxis.visible = true;
    spec.axesVisible = true;
    spec.panel.innerBevel = Bevel::None;
    spec.panel.outerBevel = Bevel::None;
    spec.panel.bevelWidth = 1;
    spec.panel.border = false;
    spec.panel.borderWidth = 1;
    spec.frame.width = 1;
    spec.frame.visible = true;

    if (!drawsSeries)
        return spec;
    const int seriesCount = graphSeriesCount(grid, query);
    const int lastRow = lastGraphRow(grid, query);
    spec.series.resize(size_t(seriesCount));
    std::vector<QString> labels;
    labels.reserve(size_t(std::max(0, lastRow - 1)));
    for (int m = 2; m <= lastRow; ++m)
        labels.push_back(fromBytes(grid.label(m)));
    for (int k = 1; k <= seriesCount; ++k) {
        ChartSeries &series = spec.series[size_t(k - 1)];
        series.title = fromBytes(grid.header(k));
        series.active = true;
        if (isBarChart(query)) {
            series.marks = Marks::Hidden;
            series.colorEachPoint = eachPoint;
        }
        series.points.reserve(labels.size());
        for (int m = 2; m <= lastRow; ++m)
            series.addPoint(labels[size_t(m - 2)], double(grid.value(k, m)));
    }
    return spec;
}

void DrawGraph(ReportOutput &output, TQueryObject &query, const std::string &outDir)
{
    const TQueryRecord &q = query.Query;
    if (!isOn(q.OutputGraph) || !query.aGrid)
        return;
    const QueryGrid &grid = *query.aGrid;
    const std::string dir = withSeparator(outDir);
    const std::string s = StripSpaces(q.Name);
    const QString web = QString::fromStdString(output.webAddress);

    ChartSpec spec = graphChartSpec(q, grid, q.GraphWidth, q.GraphHeight, web);
    {
        output.progressLabel("Drawing " + q.Name + " graph...");
        QImage image = renderChart(spec);
        drawImageOutline(image);
        output.pump();
        output.progressLabel("Saving " + q.Name + " graph image...");
        const std::string path = dir + s + ".jpg";
        writeImage(image, path, 0);
        output.FilesUsedLB.add(path);
        output.pump();
    }

    if (isOn(q.LinkedGraph)) {
        spec.width = q.LinkedWidth;
        spec.height = q.LinkedHeight;
        output.progressLabel("Drawing " + q.Name + " linked graph...");
        const QImage image = renderChart(spec);
        output.pump();
        output.progressLabel("Saving " + q.Name + " linked graph...");
        const std::string imagePath = dir + s + "b.jpg";
        writeImage(image, imagePath, 5);
        if (output.TempMemo1.size() < 2)
            output.TempMemo1.resize(2);
        output.TempMemo1[1] = linkedGraphImageLine(s);
        const std::string pagePath = dir + s + "b.htm";
        savePageFile(pagePath, PageLines(output.TempMemo1.begin(), output.TempMemo1.begin() + 2));
        output.FilesUsedLB.add(imagePath);
        output.FilesUsedLB.add(pagePath);
        output.pump();
    }

    for (std::string &line : graphImageLines(s, isOn(q.LinkedGraph)))
        output.ResultsTextBox.push_back(std::move(line));
}

} // namespace vantrel
