#pragma once
// DrawGraph: a query's finished grid turned into its chart, written as JPEG files beside the report
// page (the graph image and, when the query asks for one, the larger linked graph image with its small
// page), the files recorded in FilesUsedLB and the image lines appended to the page text.
#include <string>

#include <QString>

#include "analysis/Chart.h"

namespace vantrel {

class QueryGrid;
class TQueryObject;
struct ReportOutput;
struct TQueryRecord;

// The value axis title of a query: "Hits" or "Bytes", "% of Hits" or "% of Bytes" for bars stacked to
// 100 %.
QString valueAxisTitle(const TQueryRecord &query);

// The chart of a query's finished grid at width x height (sizes outside 1..1500 are clamped by the
// renderer): kind and stacking by GraphType, BarType and Horizontal, 3-D by ThreeD, the query's name as
// the title, the axis titles, one series per plotted data column with one point per plotted data row
// (which ones: OutputLimits.h), and the footer with webAddress.
ChartSpec graphChartSpec(const TQueryRecord &query, const QueryGrid &grid, int width, int height,
                         const QString &webAddress);

// Does nothing unless the query outputs a graph (or has no grid). Otherwise writes
// outDir + s + ".jpg" (s = StripSpaces of the name, its file name by pathOfName) and, with a linked graph, outDir + s + "b.jpg" and
// outDir + s + "b.htm", appends each path to FilesUsedLB as it is written, and appends the image lines
// to the page text. An image that cannot be written is reported (showError) and still listed; a linked
// graph page that cannot be saved throws FileError.
void DrawGraph(ReportOutput &output, TQueryObject &query, const std::string &outDir);

} // namespace vantrel
