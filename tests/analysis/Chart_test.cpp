/*
 * Checks the chart code largely through its pixels: specOf builds a ChartSpec with predictable
 * values, renderChart turns it into an image, and countPixels, hasColour and topsOfColour look for
 * what must or must not be there. The legend tests also use charting::prepare and layoutLegend
 * directly and compare rows and rectangles, while the tick tests call chartValueTicks alone. The
 * ChartTest fixture makes a QGuiApplication before its tests run; the tick fixture does without
 * one. Parameterised suites take their cases and readable names from small structs.
 */
#include "analysis/Chart.h"

#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include "analysis/ChartBasics.h"
#include "analysis/ChartLayout.h"

namespace vantrel {
namespace {

// Drawing text needs the GUI application; the logic tests run without one, so the chart tests make
// one (offscreen) the first time they need it.
class ChartTest : public ::testing::Test {
protected:
    // Runs again for each suite derived from this fixture, so the check for an existing instance
    // is what keeps the application to one; Qt allows no second.
    static void SetUpTestSuite()
    {
        if (QCoreApplication::instance())
            return;
        // Qt picks its platform while the application object is constructed, so the variable has
        // to be set before that. A value already in the environment wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so
        // these are static rather than locals that die with this function.
        static int argc = 1;
        static char name[] = "analysis_tests";
        static char *argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);  // lives to the end of the program
    }
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so no drawing is tried under an
        // application object that has no GUI support.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "another test made a non-GUI application object";
    }
};

// Builds a chart whose values depend only on the series and point numbers, so two calls with equal
// arguments give equal charts. Width and height keep their defaults. With 0 points the series
// exist but are empty, ready for a test to add its own.
ChartSpec specOf(ChartKind kind, MultiBar multi, bool threeD, int seriesCount, int points)
{
    ChartSpec chart;
    chart.kind = kind;
    chart.multiBar = multi;
    chart.threeD = threeD;
    chart.title = QStringList{QStringLiteral("Hits by Hour")};
    chart.leftAxis.title = QStringLiteral("Hits");
    chart.footer = standardChartFooter(QStringLiteral("www.example.org"));
    for (int k = 0; k < seriesCount; ++k) {
        ChartSeries s;
        s.title = QStringLiteral("Series %1").arg(k);
        // Values stay between 10 and 99, so no bar or slice is empty. Point 3 of series 1 gives
        // (111 + 11) % 90 = 32, hence 42.
        for (int i = 0; i < points; ++i)
            s.addPoint(QStringLiteral("%1:00").arg(i), 10 + (i * 37 + k * 11) % 90);
        chart.series.push_back(s);
    }
    return chart;
}

// Near-white counts as background too, so faint smoothing at an edge is not taken for something
// drawn.
bool isBackground(QRgb c) { return qRed(c) >= 245 && qGreen(c) >= 245 && qBlue(c) >= 245; }

int countPixels(const QImage &image, const QRect &area, bool (*test)(QRgb))
{
    int n = 0;
    // Clipping keeps pixel() inside the image; an area wholly outside gives an empty rectangle and
    // a count of 0.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    }
    return n;
}

// Needs an exact match, so pixels blended at smoothed edges do not count. The scan lines are read
// as QRgb, which holds for images with 32 bits a pixel only; the mask drops the alpha byte.
bool hasColour(const QImage &image, const QColor &colour)
{
    const QRgb want = colour.rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == want)
                return true;
        }
    }
    return false;
}

// The top edge (smallest y) of each run of columns that hold the colour, left to right.
std::vector<int> topsOfColour(const QImage &image, const QColor &colour)
{
    const QRgb want = colour.rgb() & 0xFFFFFF;
    // Columns whose topmost match is none, 40, 38, none, 60 give {38, 60}: the gap ends the first
    // run, and within a run the smallest y is kept.
    std::vector<int> tops;
    bool inRun = false;
    for (int x = 0; x < image.width(); ++x) {
        int top = -1;
        for (int y = 0; y < image.height() && top < 0; ++y) {
            if ((image.pixel(x, y) & 0xFFFFFF) == want)
                top = y;
        }
        if (top >= 0 && !inRun)
            tops.push_back(top);
        else if (top >= 0)
            tops.back() = std::min(tops.back(), top);
        // A column without the colour closes the run, so two bars count apart only when at least
        // one such column lies between them.
        inRun = top >= 0;
    }
    return tops;
}

// --- every kind, arrangement and depth -------------------------------------------------------------

struct KindCase {
    ChartKind kind;
    MultiBar multi;
    bool threeD;
};

// The arrays are indexed by the enumerators' values and must follow their order. Bar, Stacked and
// threeD give "BarStacked3D"; the names must be unique and free of spaces, as the test library
// demands.
std::string kindCaseName(const ::testing::TestParamInfo<KindCase> &info)
{
    const char *kinds[] = {"Line", "Bar", "HorizontalBar", "Pie"};
    const char *multis[] = {"SideBySide", "Stacked", "Stacked100"};
    return std::string(kinds[static_cast<int>(info.param.kind)]) + multis[static_cast<int>(info.param.multi)]
           + (info.param.threeD ? "3D" : "Flat");
}

// Gives 4 * 3 * 2 = 24 cases. Pies are crossed with every arrangement too, so the setting has to
// be harmless where there are no bars to arrange.
std::vector<KindCase> allKinds()
{
    std::vector<KindCase> cases;
    for (ChartKind kind : {ChartKind::Line, ChartKind::Bar, ChartKind::HorizontalBar, ChartKind::Pie})
        for (MultiBar multi : {MultiBar::SideBySide, MultiBar::Stacked, MultiBar::Stacked100})
            for (bool threeD : {false, true})
                cases.push_back({kind, multi, threeD});
    return cases;
}

class ChartKindTest : public ChartTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ChartKindTest, DrawsAtTheRequestedSizeWithSomethingInThePlot)
{
    const KindCase &c = GetParam();
    // One and three series cover both the chart without neighbours and the one that must arrange
    // them. The sides differ, so a swap of width and height would show in the size check.
    for (int seriesCount : {1, 3}) {
        ChartSpec chart = specOf(c.kind, c.multi, c.threeD, seriesCount, 12);
        chart.width = 430;
        chart.height = 310;
        const QImage image = renderChart(chart);
        ASSERT_EQ(image.size(), QSize(430, 310));
        // The middle of the picture is where the plot is; it must not be empty.
        const int drawn = countPixels(image, QRect(100, 80, 200, 150), [](QRgb c) { return !isBackground(c); });
        // The area holds 200 * 150 = 30000 pixels, so this asks for about 7 % of it to be drawn
        // on, more than a few stray lines would give.
        EXPECT_GT(drawn, 2000) << seriesCount << " series";
        // Every series colour shows up (flat charts fill with the exact colour).
        if (!c.threeD && c.kind != ChartKind::Pie) {
            for (int k = 0; k < seriesCount; ++k)
                EXPECT_TRUE(hasColour(image, chartPaletteColor(k))) << "series " << k;
        }
    }
}

TEST_P(ChartKindTest, DrawsAValidPictureWithoutData)
{
    const KindCase &c = GetParam();
    // No series at all and series without points are separate empty cases: the first leaves
    // nothing to loop over, the second leaves nothing to take a maximum from.
    for (int seriesCount : {0, 2}) {
        ChartSpec chart = specOf(c.kind, c.multi, c.threeD, seriesCount, 0);
        const QImage image = renderChart(chart);
        // Neither side was set, so this also pins the default size.
        ASSERT_EQ(image.size(), QSize(500, 500));
        // Title and footer are still there.
        EXPECT_GT(countPixels(image, QRect(0, 0, 500, 40), [](QRgb c) { return !isBackground(c); }), 50);
    }
}

INSTANTIATE_TEST_SUITE_P(All, ChartKindTest, ::testing::ValuesIn(allKinds()), kindCaseName);

// --- sizes ---------------------------------------------------------------------------------------

struct SizeCase {
    const char *name;
    int width, height;
    QSize expected;
};

class ChartSizeTest : public ChartTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ChartSizeTest, ClampsSidesToTheAllowedRange)
{
    // Bars need room for axes and a pie does not, so the smallest sizes squeeze two different
    // layouts.
    for (ChartKind kind : {ChartKind::Bar, ChartKind::Pie}) {
        ChartSpec chart = specOf(kind, MultiBar::SideBySide, true, 2, 5);
        chart.width = GetParam().width;
        chart.height = GetParam().height;
        QImage image = renderChart(chart);
        EXPECT_EQ(image.size(), GetParam().expected);
        drawImageOutline(image);  // must cope with every size too
    }
}

// Each side is clamped to 1..1500 without regard to the other: -20 by 300 becomes 1 by 300, and
// INT_MAX by 200 becomes 1500 by 200. The INT_MIN and INT_MAX cases would expose arithmetic done
// on a side before it is clamped.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ChartSizeTest,
    ::testing::Values(SizeCase{"Zero", 0, 0, QSize(1, 1)}, SizeCase{"Negative", -20, 300, QSize(1, 300)},
                      SizeCase{"Smallest", INT_MIN, INT_MIN, QSize(1, 1)},
                      SizeCase{"Tiny", 7, 5, QSize(7, 5)}, SizeCase{"Narrow", 30, 500, QSize(30, 500)},
                      SizeCase{"Maximum", 1500, 1500, QSize(1500, 1500)},
                      SizeCase{"AboveMaximum", 1501, 90000, QSize(1500, 1500)},
                      SizeCase{"Largest", INT_MAX, 200, QSize(1500, 200)}),
    [](const ::testing::TestParamInfo<SizeCase> &info) { return std::string(info.param.name); });

// --- series rules --------------------------------------------------------------------------------

TEST_F(ChartTest, DrawsAtMost250SeriesAndIgnoresInactiveOnes)
{
    ChartSpec chart = specOf(ChartKind::Bar, MultiBar::Stacked, false, 250, 24);
    const QImage base = renderChart(chart);
    EXPECT_EQ(base.size(), QSize(500, 500));

    // Series beyond the 250th change nothing, however large their values.
    ChartSpec more = chart;
    // A value of 1e9 would flatten all the others if it reached the value axis, so an identical
    // image shows that the extra series are left out of the scale as well as the drawing.
    for (int k = 0; k < 50; ++k) {
        ChartSeries s;
        s.title = QStringLiteral("extra");
        for (int i = 0; i < 24; ++i)
            s.addPoint(QStringLiteral("x"), 1e9);
        more.series.push_back(s);
    }
    EXPECT_EQ(renderChart(more), base);

    // An inactive series is not drawn (nor listed): the chart is the one without it.
    ChartSpec few = specOf(ChartKind::Line, MultiBar::SideBySide, false, 2, 10);
    ChartSpec withInactive = few;
    ChartSeries hidden;
    hidden.title = QStringLiteral("hidden");
    hidden.active = false;
    // The other values stay below 100, so 5000 would visibly stretch the axis if the inactive
    // series were counted.
    hidden.addPoint(QStringLiteral("0:00"), 5000);
    // Inserted in the middle, not at the end, to show that a gap in the list does not disturb the
    // series after it. The former series 1 now sits at index 2, where it would get another palette
    // colour.
    withInactive.series.insert(withInactive.series.begin() + 1, hidden);
    withInactive.series[2].color = chartPaletteColor(1);  // keeps its colour from its position
    EXPECT_EQ(renderChart(withInactive), renderChart(few));
}

TEST_F(ChartTest, ColoursEachPointOfASingleSeriesButKeepsSeveralSeriesApart)
{
    ChartSpec one = specOf(ChartKind::Bar, MultiBar::SideBySide, false, 1, 6);
    one.series[0].colorEachPoint = true;
    one.series[0].marks = Marks::Hidden;
    const QImage coloured = renderChart(one);
    // Six points of one series take palette entries 0 to 5, one for each bar.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(hasColour(coloured, chartPaletteColor(i))) << "point " << i;

    one.series[0].colorEachPoint = false;
    const QImage plain = renderChart(one);
    EXPECT_TRUE(hasColour(plain, chartPaletteColor(0)));
    // Entry 3 was in use with the option on, so its absence shows that all bars went back to the
    // series colour.
    EXPECT_FALSE(hasColour(plain, chartPaletteColor(3)));

    ChartSpec two = specOf(ChartKind::Bar, MultiBar::SideBySide, false, 2, 6);
    // The option is on for both series, yet the bars are expected in entries 0 and 1 only. With
    // six points, entry 4 would turn up if it were still obeyed, and the series could no longer be
    // told apart.
    for (auto &s : two.series)
        s.colorEachPoint = true;
    const QImage twoSeries = renderChart(two);
    EXPECT_TRUE(hasColour(twoSeries, chartPaletteColor(0)));
    EXPECT_TRUE(hasColour(twoSeries, chartPaletteColor(1)));
    EXPECT_FALSE(hasColour(twoSeries, chartPaletteColor(4)));
}

TEST_F(ChartTest, StackedTo100FillsEveryCategoryWhileStackedKeepsTheSums)
{
    auto make = [](MultiBar multi) {
        ChartSpec chart = specOf(ChartKind::Bar, multi, false, 2, 0);
        // A legend swatch has the series colour too and would add a run of its own to
        // topsOfColour. Marks are hidden below for a like reason: text over a bar could break up
        // its colour.
        chart.legendVisible = false;
        const double bottom[] = {1, 100, 20};
        const double top[] = {1, 300, 5};
        for (int i = 0; i < 3; ++i) {
            chart.series[0].addPoint(QStringLiteral("c%1").arg(i), bottom[i]);
            chart.series[1].addPoint(QStringLiteral("c%1").arg(i), top[i]);
        }
        for (auto &s : chart.series)
            s.marks = Marks::Hidden;
        return chart;
    };
    // Series 1 is the upper segment, so the top of its colour is the top of the whole stack. The
    // sums are 2, 400 and 25, yet scaled to 100 all three stacks must end level, within a pixel of
    // rounding.
    const std::vector<int> full = topsOfColour(renderChart(make(MultiBar::Stacked100)), chartPaletteColor(1));
    ASSERT_EQ(full.size(), 3u);
    EXPECT_NEAR(full[0], full[1], 1);
    EXPECT_NEAR(full[1], full[2], 1);

    const std::vector<int> sums = topsOfColour(renderChart(make(MultiBar::Stacked)), chartPaletteColor(1));
    ASSERT_EQ(sums.size(), 3u);
    // Image y grows downwards, so the shorter stack has the larger top.
    EXPECT_GT(sums[0], sums[2]);  // 2 is lower than 25
    EXPECT_GT(sums[2], sums[1]);  // 25 is lower than 400
}

TEST_F(ChartTest, LegendTakesItsOwnColumnAndFooterIsRed)
{
    ChartSpec chart = specOf(ChartKind::Line, MultiBar::SideBySide, false, 3, 10);
    const QRect legendColumn(400, 150, 95, 200);
    const QImage with = renderChart(chart);
    chart.legendVisible = false;
    const QImage without = renderChart(chart);
    // With the legend the plot ends before the legend's column; without it the plot reaches into it.
    EXPECT_NE(with.copy(legendColumn), without.copy(legendColumn));
    // Entry 2 belongs to the last of the three series, so finding it here means the legend got
    // that far down.
    EXPECT_TRUE(hasColour(with.copy(legendColumn), chartPaletteColor(2)));  // a legend swatch

    auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };
    // The footer is looked for in the bottom 60 rows of the default 500 pixel picture.
    EXPECT_GT(countPixels(with, QRect(0, 440, 500, 60), red), 30);
    chart.footer.lines.clear();
    // Searches the whole picture, so none of the three series colours may pass as red either; that
    // makes the footer the sole source of the pixels counted above.
    EXPECT_EQ(countPixels(renderChart(chart), QRect(0, 0, 500, 500), red), 0);
}

TEST_F(ChartTest, DrawsTenThousandPointsOfEveryKind)
{
    for (ChartKind kind : {ChartKind::Line, ChartKind::Bar, ChartKind::HorizontalBar, ChartKind::Pie}) {
        for (bool threeD : {false, true}) {
            // 10000 points on a picture 500 pixels wide is at least 20 to a pixel column, so
            // single bars and slices shrink below a pixel. Something must still be visible.
            ChartSpec chart = specOf(kind, MultiBar::SideBySide, threeD, 1, 10000);
            chart.series[0].colorEachPoint = true;
            const QImage image = renderChart(chart);
            EXPECT_EQ(image.size(), QSize(500, 500));
            EXPECT_GT(countPixels(image, QRect(100, 100, 250, 250), [](QRgb c) { return !isBackground(c); }), 1000);
        }
    }
}

TEST_F(ChartTest, OddValuesDrawWithoutHarm)
{
    ChartSpec chart = specOf(ChartKind::Bar, MultiBar::Stacked, true, 1, 0);
    // Covers a value below the axis, none at all, two that are not finite, one near the top of the
    // 64-bit integer range and one close to zero. Only the size is checked, as the picture for
    // such data is left open.
    for (double v : {-50.0, 0.0, double(NAN), double(INFINITY), 9.0e18, 1e-9})
        chart.series[0].addPoint(QStringLiteral("v"), v);
    EXPECT_EQ(renderChart(chart).size(), QSize(500, 500));
    // The same series again as a pie, where the values go into a total and shares instead of an
    // axis.
    chart.kind = ChartKind::Pie;
    EXPECT_EQ(renderChart(chart).size(), QSize(500, 500));
}

// --- what the legend names ---------------------------------------------------------------------

charting::LegendLayout legendOf(const ChartSpec &chart)
{
    // Prepares the data and lays out the legend without drawing, so a test can read rows and
    // rectangles directly. The 480 by 400 room is what the legend and the plot have to share.
    const charting::Prepared data = charting::prepare(chart);
    return charting::layoutLegend(chart, data, charting::metricsFor(QSize(500, 500)), QRectF(0, 0, 480, 400));
}

struct LegendCase {
    const char *name;
    ChartKind kind;
    int series;
    bool colorEachPoint;
    int rows;  // 0: no legend
};

class ChartLegendTest : public ChartTest, public ::testing::WithParamInterface<LegendCase> {};

TEST_P(ChartLegendTest, NamesWhatNoAxisNames)
{
    const LegendCase &c = GetParam();
    ChartSpec chart = specOf(c.kind, MultiBar::Stacked, false, c.series, 6);
    for (auto &s : chart.series)
        s.colorEachPoint = c.colorEachPoint;
    const charting::LegendLayout legend = legendOf(chart);
    // shown() and the number of rows must agree, so a legend box without rows fails here.
    EXPECT_EQ(legend.shown(), c.rows > 0);
    EXPECT_EQ(static_cast<int>(legend.rows.size()), c.rows);
    if (c.rows == 0) {
        EXPECT_EQ(legend.room, QRectF(0, 0, 480, 400));  // the chart gets all the room
    } else {
        // The room left for the chart has to end before the legend box begins, so the two cannot
        // overlap.
        EXPECT_LE(legend.room.right(), legend.box.left());
    }
}

// A single series on axes needs no legend, even with a colour for each point, because the axis
// already names the points. Several series get one row each. A pie has no axis, so its rows name
// the slices: 6 for 6 points, whether there is one pie or three.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ChartLegendTest,
    ::testing::Values(LegendCase{"LineOneSeries", ChartKind::Line, 1, false, 0},
                      LegendCase{"BarColourPerPoint", ChartKind::Bar, 1, true, 0},
                      LegendCase{"HorizontalBarOneSeries", ChartKind::HorizontalBar, 1, false, 0},
                      LegendCase{"LineThreeSeries", ChartKind::Line, 3, false, 3},
                      LegendCase{"BarThreeSeries", ChartKind::Bar, 3, true, 3},
                      LegendCase{"PieOneSeries", ChartKind::Pie, 1, false, 6},
                      LegendCase{"PieThreeSeries", ChartKind::Pie, 3, false, 6}),
    [](const ::testing::TestParamInfo<LegendCase> &info) { return std::string(info.param.name); });

// One flat pie with a slice for each value, labelled p0, p1 and so on. Slice i takes palette entry
// i, which the legend tests rely on.
ChartSpec pieOf(const std::vector<double> &values)
{
    ChartSpec chart = specOf(ChartKind::Pie, MultiBar::SideBySide, false, 1, 0);
    for (size_t i = 0; i < values.size(); ++i)
        chart.series[0].addPoint(QStringLiteral("p%1").arg(i), values[i]);
    return chart;
}

TEST_F(ChartTest, PieLegendGivesEverySliceItsValueAndShare)
{
    // Slices of 4 % down to 0.4 %: too thin for a mark of their own.
    const ChartSpec chart = pieOf({500, 300, 120, 40, 20, 10, 6, 4});
    const charting::LegendLayout legend = legendOf(chart);
    // The values add up to 1000, so each share is the value divided by 10. From 10 % up it is
    // written whole, as in 12%, and below that with one decimal, as in 4.0%.
    const std::vector<std::pair<QString, QString>> expected = {
        {"p0", "500  50%"}, {"p1", "300  30%"}, {"p2", "120  12%"}, {"p3", "40  4.0%"},
        {"p4", "20  2.0%"}, {"p5", "10  1.0%"}, {"p6", "6  0.6%"},  {"p7", "4  0.4%"}};
    ASSERT_EQ(legend.rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(legend.rows[i].text, expected[i].first) << i;
        EXPECT_EQ(legend.rows[i].figures, expected[i].second) << i;
        EXPECT_EQ(legend.rows[i].color, chartPaletteColor(static_cast<int>(i))) << i;
    }
    // Eight slices fit, so none is folded into a common row.
    EXPECT_FALSE(legend.gathered);
}

TEST_F(ChartTest, PieLegendGathersWhatItCannotListIntoOneGreySlice)
{
    std::vector<double> values;
    for (int i = 0; i < 40; ++i)
        values.push_back(40 - i);  // 820 in all
    const ChartSpec chart = pieOf(values);
    const charting::LegendLayout legend = legendOf(chart);
    ASSERT_TRUE(legend.gathered);
    // No colour names two slices, and every slice is in a row.
    EXPECT_LE(static_cast<int>(legend.rows.size()), charting::kPaletteSize);
    // The extra row is the gathered one, which stands for every slice that is not listed.
    EXPECT_EQ(static_cast<int>(legend.rows.size()), legend.listed + 1);
    const charting::LegendRow &rest = legend.rows.back();
    EXPECT_EQ(rest.text, QStringLiteral("+%1 more").arg(40 - legend.listed));
    double restSum = 0;
    // The slices not listed are the tail of the values. Were 15 listed, 25 + 24 + ... + 1 = 325
    // would remain, and the row would read "+25 more" with "325  40%", since 325 / 820 is 39.6 %.
    for (int i = legend.listed; i < 40; ++i)
        restSum += values[static_cast<size_t>(i)];
    EXPECT_EQ(rest.figures, QStringLiteral("%1  %2%").arg(restSum).arg(restSum / 820 * 100, 0, 'f', restSum / 820 < 0.1 ? 1 : 0));
    EXPECT_EQ(rest.color, charting::kOthersColor);

    // The pie draws the gathered slices in the row's colour, and no slice in a colour past the listed ones.
    const QImage image = renderChart(chart);
    // Cut off 5 pixels short of the legend, whose own grey swatch would otherwise satisfy the next
    // check without any grey in the pie.
    const QImage pie = image.copy(QRect(0, 40, static_cast<int>(legend.box.left()) - 5, 400));
    EXPECT_TRUE(hasColour(pie, charting::kOthersColor));
    // The colour after the listed ones must be a palette entry of its own for the last check to
    // mean anything.
    ASSERT_LT(legend.listed, charting::kPaletteSize);
    EXPECT_FALSE(hasColour(pie, chartPaletteColor(legend.listed)));
}

TEST_F(ChartTest, SeveralPiesWriteTheShareOfAThinSliceBesideIt)
{
    // The legend of several pies names the slices only: a 3 % slice shows its share itself.
    ChartSpec chart = specOf(ChartKind::Pie, MultiBar::SideBySide, false, 3, 0);
    // The values add up to 100, so they are also the shares.
    for (auto &s : chart.series) {
        s.addPoint(QStringLiteral("big"), 97);
        s.addPoint(QStringLiteral("thin"), 3);
    }
    auto darkText = [](QRgb c) { return qRed(c) < 90 && qGreen(c) < 90 && qBlue(c) < 90; };
    const QRect pies(0, 30, 380, 420);  // left of the legend, between title and footer
    // Both counts cover the same area and differ in the marks alone, so captions and other dark
    // pixels cancel out in the subtraction.
    const int withMarks = countPixels(renderChart(chart), pies, darkText);
    for (auto &s : chart.series)
        s.marks = Marks::Hidden;
    const int withoutMarks = countPixels(renderChart(chart), pies, darkText);  // the captions alone
    // Asks for more than 20 dark pixels for each of the three pies, enough for a short text beside
    // the thin slice.
    EXPECT_GT(withMarks - withoutMarks, 3 * 20);
}

// --- the end face of a stacked 3-D bar ------------------------------------------------------------

struct CapCase {
    const char *name;
    ChartKind kind;
    MultiBar multi;
};

class ChartStackCapTest : public ChartTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(ChartStackCapTest, IsShadedFromTheSegmentItCoversNotFromAThinLastOne)
{
    const CapCase &c = GetParam();
    ChartSpec chart = specOf(c.kind, c.multi, true, 2, 0);
    // A swatch in the legend would show the colour of series 1 and satisfy the last check without
    // the thin segment being drawn.
    chart.legendVisible = false;
    for (int i = 0; i < 4; ++i) {
        chart.series[0].addPoint(QStringLiteral("c%1").arg(i), 1000);
        chart.series[1].addPoint(QStringLiteral("c%1").arg(i), 30);  // thinner than the box is deep
    }
    for (auto &s : chart.series)
        s.marks = Marks::Hidden;
    const QImage image = renderChart(chart);
    const bool upright = c.kind == ChartKind::Bar;
    // The lid of an upright bar is lighter than its front, the end of a lying bar darker.
    auto endFace = [&](const QColor &color) { return upright ? color.lighter(135) : color.darker(135); };
    // Each bar is 1000 with 30 on top, so the end face is deeper than the last segment is thick.
    // It must take its shade from series 0, the segment it mostly covers, and the same shade of
    // series 1 must appear nowhere.
    EXPECT_FALSE(hasColour(image, endFace(chartPaletteColor(1))));
    EXPECT_TRUE(hasColour(image, endFace(chartPaletteColor(0))));
    EXPECT_TRUE(hasColour(image, chartPaletteColor(1)));  // the thin segment itself still shows
}

// Scaling to 100 keeps the proportions, 97.1 % to 2.9 %, so the last segment is thin there as
// well.
INSTANTIATE_TEST_SUITE_P(
    Stacks, ChartStackCapTest,
    ::testing::Values(CapCase{"Upright", ChartKind::Bar, MultiBar::Stacked},
                      CapCase{"UprightTo100", ChartKind::Bar, MultiBar::Stacked100},
                      CapCase{"Lying", ChartKind::HorizontalBar, MultiBar::Stacked}),
    [](const ::testing::TestParamInfo<CapCase> &info) { return std::string(info.param.name); });

// --- the inline image's outline ------------------------------------------------------------------

TEST_F(ChartTest, OutlineLiesTwoPixelsInside)
{
    QImage image(20, 12, QImage::Format_RGB32);
    image.fill(Qt::white);
    drawImageOutline(image);
    auto black = [&](int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == 0; };
    // With two pixels left free on each side, a 20 by 12 image has its outline at x 2 and 17 and
    // at y 2 and 9.
    for (int x = 2; x <= 17; ++x) {
        EXPECT_TRUE(black(x, 2)) << x;
        EXPECT_TRUE(black(x, 9)) << x;
        EXPECT_FALSE(black(x, 1) || black(x, 10)) << x;
        // The two end columns belong to the vertical edges and are black all the way down, so they
        // are left out of the thickness check.
        if (x > 2 && x < 17) {
            EXPECT_FALSE(black(x, 3)) << x;  // one pixel wide
        }
    }
    for (int y = 2; y <= 9; ++y) {
        EXPECT_TRUE(black(2, y)) << y;
        EXPECT_TRUE(black(17, y)) << y;
        EXPECT_FALSE(black(1, y) || black(18, y)) << y;
    }

    // Two pixels off each side of a 4 by 4 image leave nothing to outline, so it must come back
    // unchanged.
    QImage tiny(4, 4, QImage::Format_RGB32);
    tiny.fill(Qt::white);
    const QImage before = tiny;
    drawImageOutline(tiny);
    EXPECT_EQ(tiny, before);
}

// --- value axis ticks ----------------------------------------------------------------------------

struct TickCase {
    const char *name;
    double lo, hi;
    // The wished number of intervals, not a promise: the rounding of the step decides how many
    // there are, and 0 is treated as 1.
    int intervals;
    bool integral;
    std::vector<double> expected;  // empty: only the general rules are checked
};

class ChartTicksTest : public ::testing::TestWithParam<TickCase> {};

TEST_P(ChartTicksTest, AreRoundAndCoverTheRange)
{
    const TickCase &c = GetParam();
    const std::vector<double> ticks = chartValueTicks(c.lo, c.hi, c.intervals, c.integral);
    // At least two ticks are needed, because the step below is taken from the first two.
    ASSERT_GE(ticks.size(), 2u);
    if (!c.expected.empty()) {
        ASSERT_EQ(ticks.size(), c.expected.size());
        // The tolerance grows with the size of the expected tick but not below 1e-9, so an
        // expected 0 can still be matched.
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], c.expected[i], 1e-9 * std::max(1.0, std::fabs(c.expected[i])));
    }
    // Zero belongs to the axis even when the data stay on one side of it, so the ends are compared
    // with 0 as well as with the range.
    EXPECT_LE(ticks.front(), std::min(c.lo, 0.0));
    EXPECT_GE(ticks.back(), std::max(c.hi, 0.0));
    // Rounding may exceed the wish, but within a bound: 9 wished allows up to 19 intervals, and 0
    // allows 3.
    EXPECT_LE(static_cast<int>(ticks.size()) - 1, 2 * std::max(1, c.intervals) + 1);
    const double step = ticks[1] - ticks[0];
    // Strips the power of ten from the step, so 200 becomes 2 and must be 1, 2 or 5. The small
    // addition keeps a logarithm that lands just under a whole number from being floored one too
    // low.
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 || std::fabs(mantissa - 5) < 1e-6)
        << step;
    if (c.integral) {
        EXPECT_GE(step, 1.0);
    }
}

// For 0 to 1720 in 9 intervals the step is 200, and the last tick goes past the data to 1800.
// Counts up to 3 in 10 intervals would need a step of 0.3, but whole numbers hold it at 1. An
// empty range still gives {0, 1}, and -45 to 120 widens to -50 and 150.
INSTANTIATE_TEST_SUITE_P(
    Ranges, ChartTicksTest,
    ::testing::Values(
        TickCase{"Hours", 0, 1720, 9, true, {0, 200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800}},
        TickCase{"Percent", 0, 100, 5, true, {0, 20, 40, 60, 80, 100}},
        TickCase{"SmallCountsStayWhole", 0, 3, 10, true, {0, 1, 2, 3}},
        TickCase{"AllZero", 0, 0, 5, true, {0, 1}},
        TickCase{"Fractions", 0, 0.7, 4, false, {0, 0.2, 0.4, 0.6, 0.8}},
        TickCase{"Negative", -45, 120, 6, true, {-50, 0, 50, 100, 150}},
        TickCase{"ManyBytes", 0, 7.3e12, 8, true, {}},
        TickCase{"OneInterval", 0, 999, 0, true, {0, 1000}}),
    [](const ::testing::TestParamInfo<TickCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel
