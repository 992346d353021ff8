/*
 * Follows a query from its finished grid to a chart description, and on to the image and page
 * files. Each test adjusts a TQueryRecord, fills a grid from it, and then either inspects what
 * graphChartSpec returns or lets DrawGraph write into a temporary directory. DrawGraph also
 * records its files and page lines in a shared ReportOutput, which the file tests compare with
 * what is on disk. Those tests need a GUI application object and are skipped without one.
 */
#include "analysis/DrawGraph.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QDir>
#include <QImage>

#include "analysis/ReportOutput.h"
#include "analysis/fixtures/report/ReportTestGrids.h"
#include "base/Errors.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

using test::finishedQuery;
using test::gridQuery;

// Handed to graphChartSpec and expected back as the second footer line.
const QString kWeb = QStringLiteral("www.example.org");

// ---- the chart description of a query ----

struct SpecCase {
    // The inputs are the grid size and a change to the record; the remaining members are the
    // expected chart. Zero columns means a single break-down, which still gives one series for a
    // known graph type.
    const char *name;
    int rows;
    int columns;
    std::function<void(TQueryRecord &)> set;
    ChartKind kind;
    MultiBar multiBar;
    int series;
    int points;
    const char *left;
    const char *bottom;
    bool eachPoint;
};

class GraphSpec : public ::testing::TestWithParam<SpecCase> {};

TEST_P(GraphSpec, KindStackingSeriesPointsAndAxisTitles)
{
    const SpecCase &c = GetParam();
    TQueryRecord rec = gridQuery(c.columns);
    rec.Name = "Hits by client";
    // The change has to come before the grid is built, because the same record steers both the
    // grid and the chart made from it.
    c.set(rec);
    auto q = finishedQuery(rec, c.rows, c.columns);
    const ChartSpec chart = graphChartSpec(rec, *q->aGrid, 640, 480, kWeb);

    EXPECT_EQ(chart.kind, c.kind);
    EXPECT_EQ(chart.multiBar, c.multiBar);
    EXPECT_EQ(chart.leftAxis.title, QString::fromLatin1(c.left));
    EXPECT_EQ(chart.bottomAxis.title, QString::fromLatin1(c.bottom));
    // One flag cannot make up for another here: both axes and the overall switch must be on, even
    // for a pie.
    EXPECT_TRUE(chart.leftAxis.visible && chart.bottomAxis.visible && chart.axesVisible);
    EXPECT_EQ(chart.title, QStringList{QStringLiteral("Hits by client")});
    EXPECT_EQ(chart.width, 640);
    EXPECT_EQ(chart.height, 480);
    EXPECT_EQ(chart.footer.lines, (QStringList{QStringLiteral("Created by Vantrel"), kWeb}));
    EXPECT_EQ(chart.panel.outerBevel, Bevel::None);
    EXPECT_EQ(chart.panel.innerBevel, Bevel::None);
    EXPECT_FALSE(chart.panel.border);
    EXPECT_TRUE(chart.frame.visible);
    EXPECT_EQ(chart.frame.width, 1);

    // This stops the test on a wrong count, since the loop below indexes the series by the
    // expected number.
    ASSERT_EQ(int(chart.series.size()), c.series);
    for (int k = 0; k < c.series; ++k) {
        const ChartSeries &s = chart.series[size_t(k)];
        // In the grid, column 0 holds the point labels and row 0 the series titles. Series k is
        // therefore column k + 1, and point m is row m + 2.
        EXPECT_EQ(s.title, QString::fromStdString(q->aGrid->cell(k + 1, 0))) << k;
        EXPECT_EQ(int(s.points.size()), c.points) << k;
        EXPECT_EQ(s.colorEachPoint, c.eachPoint);
        // Bars of either direction hide their marks; the other graph types keep the default.
        EXPECT_EQ(s.marks, rec.GraphType == 1 ? Marks::Hidden : Marks::Default);
        for (int m = 0; m < c.points; ++m) {
            EXPECT_EQ(s.points[size_t(m)].label, QString::fromStdString(q->aGrid->cell(0, m + 2)));
            EXPECT_EQ(s.points[size_t(m)].value, double(q->aGrid->value(k + 1, m + 2)));
        }
    }
}

// Limits are cut to what the grid holds: 5 of 10 columns gives 5 series, a negative limit gives
// none, and 2147483647 on 4 rows gives 4 points, so adding a row offset to the limit must not
// overflow. Stacking and horizontal drawing count for bars only, and horizontal bars move the
// count title to the bottom axis. An empty grid with one break-down still has its series, without
// points; with two break-downs there is no series.
INSTANTIATE_TEST_SUITE_P(
    DrawGraph, GraphSpec,
    ::testing::Values(
        SpecCase{"LineOneBreakDown", 5, 0, [](TQueryRecord &r) { r.GraphType = 0; }, ChartKind::Line,
                 MultiBar::SideBySide, 1, 5, "Hits", "", false},
        SpecCase{"StandardBarsColourEachPoint", 4, 0, [](TQueryRecord &r) { r.GraphType = 1; }, ChartKind::Bar,
                 MultiBar::SideBySide, 1, 4, "Hits", "", true},
        SpecCase{"StackedBars", 3, 4, [](TQueryRecord &r) { r.GraphType = 1, r.BarType = 1; }, ChartKind::Bar,
                 MultiBar::Stacked, 4, 3, "Hits", "", false},
        SpecCase{"HorizontalPercentBytes", 3, 2,
                 [](TQueryRecord &r) { r.GraphType = 1, r.BarType = 2, r.Horizontal = 1, r.CountType = 1; },
                 ChartKind::HorizontalBar, MultiBar::Stacked100, 2, 3, "", "% of Bytes", false},
        SpecCase{"PercentOnlyForBars", 3, 2, [](TQueryRecord &r) { r.GraphType = 0, r.BarType = 2; },
                 ChartKind::Line, MultiBar::SideBySide, 2, 3, "Hits", "", false},
        SpecCase{"HorizontalIgnoredForLines", 3, 0, [](TQueryRecord &r) { r.GraphType = 0, r.Horizontal = 1; },
                 ChartKind::Line, MultiBar::SideBySide, 1, 3, "Hits", "", false},
        SpecCase{"Pie", 6, 0, [](TQueryRecord &r) { r.GraphType = 3, r.CountType = 1; }, ChartKind::Pie,
                 MultiBar::SideBySide, 1, 6, "Bytes", "", false},
        SpecCase{"UnknownTypeHasNoSeries", 6, 0, [](TQueryRecord &r) { r.GraphType = 2; }, ChartKind::Bar,
                 MultiBar::SideBySide, 0, 0, "Hits", "", false},
        SpecCase{"At most 250 series", 2, 300, [](TQueryRecord &) {}, ChartKind::Line, MultiBar::SideBySide,
                 250, 2, "Hits", "", false},
        SpecCase{"SeriesLimit5Of10", 2, 10, [](TQueryRecord &r) { r.SecondOnlyGraphTop = 1, r.SecondMaxGraph = 5; },
                 ChartKind::Line, MultiBar::SideBySide, 5, 2, "Hits", "", false},
        SpecCase{"NegativeSeriesLimit", 2, 10,
                 [](TQueryRecord &r) { r.SecondOnlyGraphTop = 1, r.SecondMaxGraph = -3; }, ChartKind::Line,
                 MultiBar::SideBySide, 0, 0, "Hits", "", false},
        SpecCase{"PointLimit10Of40", 40, 0, [](TQueryRecord &r) { r.FirstOnlyGraphTop = 1, r.FirstMaxGraph = 10; },
                 ChartKind::Line, MultiBar::SideBySide, 1, 10, "Hits", "", false},
        SpecCase{"HugePointLimit", 4, 0,
                 [](TQueryRecord &r) { r.FirstOnlyGraphTop = 1, r.FirstMaxGraph = 2147483647; }, ChartKind::Line,
                 MultiBar::SideBySide, 1, 4, "Hits", "", false},
        SpecCase{"NegativePointLimit", 4, 0,
                 [](TQueryRecord &r) { r.FirstOnlyGraphTop = 1, r.FirstMaxGraph = -5; }, ChartKind::Line,
                 MultiBar::SideBySide, 1, 0, "Hits", "", false},
        SpecCase{"NoDataRows", 0, 0, [](TQueryRecord &) {}, ChartKind::Line, MultiBar::SideBySide, 1, 0, "Hits",
                 "", false},
        SpecCase{"TwoBreakDownsNoColumn", 0, 3, [](TQueryRecord &) {}, ChartKind::Line, MultiBar::SideBySide, 0,
                 0, "Hits", "", false}),
    [](const auto &info) {
        // Test names may not contain blanks, so "At most 250 series" becomes "At_most_250_series".
        std::string n = info.param.name;
        for (char &ch : n)
            if (ch == ' ')
                ch = '_';
        return n;
    });

TEST(GraphSpecPoints, TopRowsByCountAndEmptyCellsAsZero)
{
    TQueryRecord rec = gridQuery(0);
    // Sorting by count comes before the cut to three points, so the chart shows the largest rows,
    // 40, 39 and 38, and not the first three labels.
    rec.FirstSortByCount = 1;
    rec.FirstOnlyGraphTop = 1;
    rec.FirstMaxGraph = 3;
    auto q = finishedQuery(rec, 40, 0);
    ChartSpec chart = graphChartSpec(rec, *q->aGrid, 500, 500, kWeb);
    ASSERT_EQ(chart.series.size(), 1u);
    std::vector<std::pair<QString, double>> points;
    for (const ChartPoint &p : chart.series[0].points)
        points.emplace_back(p.label, p.value);
    EXPECT_EQ(points, (std::vector<std::pair<QString, double>>{{"r040", 40}, {"r039", 39}, {"r038", 38}}));

    // Two break-downs where a row has no count in a column: the point is there, with 0.
    TQueryRecord two = gridQuery(2);
    // The grid is filled by hand to leave gaps in it. The order matters: initialize, feed the
    // records, then finish, and only then read aGrid.
    auto g = std::make_unique<TQueryObject>(two);
    InitializeQuery(*g);
    // The two records share neither row nor column, so x counts 1 for a and 0 for b, and y the
    // reverse.
    DoQuery(*g, test::Rec{{fDomain, "a"}, {fFile, "x"}}, 0);
    DoQuery(*g, test::Rec{{fDomain, "b"}, {fFile, "y"}}, 0);
    FinishQueryGrid(*g);
    chart = graphChartSpec(two, *g->aGrid, 500, 500, kWeb);
    ASSERT_EQ(chart.series.size(), 2u);
    EXPECT_EQ(chart.series[0].title, "x");
    // A left-out zero would shift later points of this series against those of the other one, so
    // the number of points is checked first.
    ASSERT_EQ(chart.series[0].points.size(), 2u);
    EXPECT_EQ(chart.series[0].points[1].label, "b");
    EXPECT_EQ(chart.series[0].points[1].value, 0);
    EXPECT_EQ(chart.series[1].points[0].value, 0);
    EXPECT_EQ(chart.series[1].points[1].value, 1);
}

// Names and labels are stored 8-bit text: a byte 0x80-0xFF is one character wherever it stands.
struct EightBitCase {
    // The stored bytes and the characters the chart must show for them.
    const char *name;
    std::string text;
    QString shown;
};

class EightBitTitles : public ::testing::TestWithParam<EightBitCase> {};

TEST_P(EightBitTitles, TitleSeriesAndLabelsKeepEveryByte)
{
    // The same text travels by three routes: as the query name it becomes the chart title, as the
    // second break-down a series title, and as the first a point label. One record is enough for
    // one series with one point.
    TQueryRecord two = gridQuery(2);
    two.Name = GetParam().text;
    auto g = std::make_unique<TQueryObject>(two);
    InitializeQuery(*g);
    DoQuery(*g, test::Rec{{fDomain, GetParam().text}, {fFile, GetParam().text}}, 0);
    FinishQueryGrid(*g);
    const ChartSpec chart = graphChartSpec(two, *g->aGrid, 500, 500, kWeb);
    EXPECT_EQ(chart.title, QStringList{GetParam().shown});
    ASSERT_EQ(chart.series.size(), 1u);
    EXPECT_EQ(chart.series[0].title, GetParam().shown);
    ASSERT_EQ(chart.series[0].points.size(), 1u);
    EXPECT_EQ(chart.series[0].points[0].label, GetParam().shown);
}

// Decoding as UTF-8 would turn C3 A9 into a single character and could not read a lone E9 or C3.
// One character per byte gives two for C3 A9 and keeps the others.
const EightBitCase kEightBit[] = {
    {"TrailingE9", "Caf\xE9", QStringLiteral("Caf\u00E9")},
    {"ValidUtf8IsTwoCharacters", "Caf\xC3\xA9", QStringLiteral("Caf\u00C3\u00A9")},
    {"LoneLeadByte", "\xC3x", QStringLiteral("\u00C3x")},
};

INSTANTIATE_TEST_SUITE_P(Texts, EightBitTitles, ::testing::ValuesIn(kEightBit),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the files ----

class DrawGraphFiles : public ::testing::Test {
protected:
    // Qt allows one application object per process, so if another test has already made one
    // without GUI support, none can be added and these tests are skipped.
    void SetUp() override
    {
        if (!test::ensureGuiApplication())
            GTEST_SKIP() << "another test made a non-GUI application object";
        // The first of these lines opens the linked graph page, as the check of that page's text
        // shows.
        output.TempMemo1 = {"<A HREF=\"Rep.htm\">Go back to Report</A><P>", "<P>"};
    }
    // Builds a finished query with a single break-down. The default name has blanks, a dot and a
    // slash, which must not reach a file name. The caller's change is applied last, so it can
    // override the name and graph type set here.
    std::unique_ptr<TQueryObject> query(const std::function<void(TQueryRecord &)> &set, int rows = 6)
    {
        TQueryRecord rec = gridQuery(0);
        rec.Name = "Top Pages 1.2/Day";
        rec.GraphType = 1;
        set(rec);
        return finishedQuery(rec, rows, 0);
    }
    test::TempDir dir;
    ReportOutput output;
};

TEST_F(DrawGraphFiles, LinkedGraphWritesThreeFilesInOrderAndTwoPageLines)
{
    auto q = query([](TQueryRecord &r) {
        r.LinkedGraph = 1, r.GraphWidth = 420, r.GraphHeight = 300, r.LinkedWidth = 800, r.LinkedHeight = 600;
    });
    DrawGraph(output, *q, dir.path());  // no separator at the end: one is added
    // Each blank, dot and slash of the query name becomes an underscore. The files of the linked
    // graph add a "b" before the extension.
    const std::string base = dir.path() + "/Top_Pages_1_2_Day";
    // The order of this list is checked as well: inline image, linked image, then linked page.
    EXPECT_EQ(output.FilesUsedLB.entries(), (std::vector<std::string>{base + ".jpg", base + "b.jpg", base + "b.htm"}));
    // Page lines name the files without their directory, so the links work relative to the page
    // that holds them.
    EXPECT_EQ(output.ResultsTextBox,
              (PageLines{"<A HREF = \"Top_Pages_1_2_Dayb.htm\">Click here to see a larger graph.</A><P>",
                         "<P><A HREF=\"Top_Pages_1_2_Dayb.htm\"><IMG SRC=\"Top_Pages_1_2_Day.jpg\"></A></P>"}));
    // The page is written with CR LF line ends, which the comparison includes byte for byte.
    EXPECT_EQ(test::readFile(base + "b.htm"),
              "<A HREF=\"Rep.htm\">Go back to Report</A><P>\r\n<P><P><IMG SRC=\"Top_Pages_1_2_Dayb.jpg\"><P><P>\r\n");

    // Naming the format makes Qt decode the file as JPEG, so a non-null image shows that the
    // content fits the extension.
    const QImage inline_(QString::fromStdString(base + ".jpg"), "JPEG");
    const QImage linked(QString::fromStdString(base + "b.jpg"), "JPEG");
    ASSERT_FALSE(inline_.isNull());
    ASSERT_FALSE(linked.isNull());
    EXPECT_EQ(inline_.size(), QSize(420, 300));
    EXPECT_EQ(linked.size(), QSize(800, 600));
    // The inline image has its outline two pixels inside the edge; the linked one has none.
    EXPECT_LT(qGray(inline_.pixel(2, 150)), 60);
    EXPECT_GT(qGray(inline_.pixel(0, 150)), 200);
    EXPECT_GT(qGray(linked.pixel(2, 300)), 200);
}

// Names up to the file-name limit of 255 bytes: "b.jpg" and "b.htm" make the longest file names.
class LongNameFiles : public DrawGraphFiles, public ::testing::WithParamInterface<int> {};

TEST_P(LongNameFiles, EveryFileIsWritten)
{
    // Must exist before DrawGraph runs, as a failed image is reported through a message and not by
    // an exception.
    test::RecordedMessages messages;
    const std::string name(size_t(GetParam()), 'n');
    auto q = query([&](TQueryRecord &r) { r.Name = name, r.LinkedGraph = 1; });
    DrawGraph(output, *q, dir.path());
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.errors.empty()) << messages.errors.front();
    ASSERT_EQ(output.FilesUsedLB.size(), 3u);
    for (const std::string &f : output.FilesUsedLB.entries())
        EXPECT_FALSE(test::readFile(f).empty()) << f.size();
}

// With the five bytes of "b.jpg" added, these names give 250, 253 and exactly 255 bytes.
INSTANTIATE_TEST_SUITE_P(Lengths, LongNameFiles, ::testing::Values(245, 248, 250),
                         [](const auto &info) { return std::to_string(info.param) + "Bytes"; });

TEST_F(DrawGraphFiles, WithoutLinkedGraphOneFileAndOneLine)
{
    auto q = query([](TQueryRecord &) {});
    // The directory already ends in a separator here, and the listed path must not get a second
    // one.
    DrawGraph(output, *q, dir.path() + "/");
    EXPECT_EQ(output.FilesUsedLB.entries(), std::vector<std::string>{dir.path() + "/Top_Pages_1_2_Day.jpg"});
    EXPECT_EQ(output.ResultsTextBox, PageLines{"<P><P><IMG SRC=\"Top_Pages_1_2_Day.jpg\"><P><P>"});
}

TEST_F(DrawGraphFiles, NoGraphOutputWritesNothing)
{
    // Switching graph output off wins over the linked graph, so not even the second image or its
    // page is made.
    auto q = query([](TQueryRecord &r) { r.OutputGraph = 0, r.LinkedGraph = 1; });
    DrawGraph(output, *q, dir.path());
    EXPECT_TRUE(output.FilesUsedLB.empty());
    EXPECT_TRUE(output.ResultsTextBox.empty());
    EXPECT_TRUE(QDir(QString::fromStdString(dir.path())).isEmpty());
}

TEST_F(DrawGraphFiles, OutOfRangeSizesAndEmptyGridsGiveValidImages)
{
    // Requested size, grid rows and graph type, with the size the image must really have.
    struct Size {
        int width, height, rows, graphType;
        QSize expected;
    };
    // Each side is held between 1 and 1500 by itself: 0 x -5 becomes 1 x 1, and 2000 x 1501
    // becomes 1500 x 1500. No data rows, or a graph type without series, still gives an image of
    // the requested size.
    for (const Size &s : {Size{0, -5, 3, 1, QSize(1, 1)}, Size{2000, 1501, 3, 3, QSize(1500, 1500)},
                          Size{300, 200, 0, 0, QSize(300, 200)}, Size{300, 200, 0, 2, QSize(300, 200)}}) {
        // The output object is shared by the rounds, so without this entry 0 would remain the one
        // listed in the first round.
        output.FilesUsedLB.clear();
        auto q = query([&](TQueryRecord &r) { r.GraphWidth = s.width, r.GraphHeight = s.height, r.GraphType = s.graphType; },
                       s.rows);
        DrawGraph(output, *q, dir.path());
        const QImage image(QString::fromStdString(output.FilesUsedLB.entries().at(0)), "JPEG");
        EXPECT_EQ(image.size(), s.expected) << s.width << "x" << s.height;
    }
}

TEST_F(DrawGraphFiles, AnImageOfTheSameNameIsReplaced)
{
    // The old content is no image at all, so reading back a size of 120 x 90 proves that it was
    // replaced.
    test::writeFile(dir.file("Top_Pages_1_2_Day.jpg"), "old");
    auto q = query([](TQueryRecord &r) { r.GraphWidth = 120, r.GraphHeight = 90; });
    DrawGraph(output, *q, dir.path());
    EXPECT_EQ(QImage(QString::fromStdString(dir.file("Top_Pages_1_2_Day.jpg")), "JPEG").size(), QSize(120, 90));
}

TEST_F(DrawGraphFiles, AnImageThatCannotBeWrittenIsReportedAndStillListed)
{
    test::RecordedMessages messages;
    auto q = query([](TQueryRecord &) {});
    // The directory "missing" is not created, so the image file cannot be opened.
    DrawGraph(output, *q, dir.file("missing"));
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_NE(messages.errors[0].find("Top_Pages_1_2_Day.jpg"), std::string::npos);
    // The failure does not take back the file entry or the page line: both are there as after a
    // successful save.
    EXPECT_EQ(output.FilesUsedLB.size(), 1u);
    EXPECT_EQ(output.ResultsTextBox.size(), 1u);

    // The linked graph page cannot be saved either: that ends the graph with a file error.
    auto linked = query([](TQueryRecord &r) { r.LinkedGraph = 1; });
    // Callers must expect two kinds of failure: an unwritable image leaves a message and drawing
    // goes on, while an unwritable page throws.
    EXPECT_THROW(DrawGraph(output, *linked, dir.file("missing")), FileError);
}

TEST_F(DrawGraphFiles, ProgressLabelsInOrder)
{
    std::vector<std::string> labels;
    // The callback is set before drawing, since DrawGraph reports each step while it works.
    output.setProgressLabel = [&](const std::string &t) { labels.push_back(t); };
    auto q = query([](TQueryRecord &r) { r.Name = "Q", r.LinkedGraph = 1; });
    DrawGraph(output, *q, dir.path());
    EXPECT_EQ(labels, (std::vector<std::string>{"Drawing Q graph...", "Saving Q graph image...",
                                                "Drawing Q linked graph...", "Saving Q linked graph..."}));
}

} // namespace
} // namespace vantrel
