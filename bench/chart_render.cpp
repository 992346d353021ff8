// Times the chart renderer on large charts: 10 000 points of each kind, flat and in 3-D, and a chart of
// 250 series; also the JPEG encoding of the result.
//
//   chart_render            prints milliseconds per chart
//   chart_render --png DIR  also writes a set of sample charts as PNG files into DIR, for looking at
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include "analysis/Chart.h"
#include "analysis/ReportOutput.h"
#include "analysis/JpegWriter.h"
#include "support/BenchSupport.h"

using namespace vantrel;

namespace {

// The names appear in the printed table and in the sample file names. The last return serves only
// a value outside the enumeration, so a new ChartKind needs a case of its own.
const char *kindName(ChartKind kind)
{
    switch (kind) {
    case ChartKind::Line: return "line";
    case ChartKind::Bar: return "bar";
    case ChartKind::HorizontalBar: return "hbar";
    case ChartKind::Pie: return "pie";
    }
    return "?";
}

// Used for the sample file names only, as in "hbar_stacked100_three_3d".
const char *multiName(MultiBar multi)
{
    switch (multi) {
    case MultiBar::SideBySide: return "side";
    case MultiBar::Stacked: return "stacked";
    case MultiBar::Stacked100: return "stacked100";
    }
    return "?";
}

// A chart set up the way a report query sets it up.
ChartSpec reportSpec(ChartKind kind, MultiBar multi, bool threeD, const QString &name, bool bytes = false)
{
    ChartSpec chart;
    chart.kind = kind;
    chart.multiBar = multi;
    chart.threeD = threeD;
    chart.title = QStringList{name};
    // The title goes on the axis that carries the values: the bottom one for horizontal bars, the
    // left one for every other kind.
    QString valueTitle = bytes ? QStringLiteral("Bytes") : QStringLiteral("Hits");
    // Only the two bar kinds can show shares, so "Hits" becomes "% of Hits" for them alone; a line
    // or pie chart keeps the plain title whatever multi says.
    if (kind != ChartKind::Line && kind != ChartKind::Pie && multi == MultiBar::Stacked100)
        valueTitle = QStringLiteral("% of ") + valueTitle;
    (kind == ChartKind::HorizontalBar ? chart.bottomAxis : chart.leftAxis).title = valueTitle;
    chart.panel.outerBevel = Bevel::None;
    chart.panel.innerBevel = Bevel::None;
    chart.footer = standardChartFooter(QString::fromLatin1(kDefaultProductWebAddress));
    return chart;
}

// Reads the chart's kind and multiBar, so both must be set before the call; changing them later
// does not alter a series already added. Points keep the order in which they are given.
void addSeries(ChartSpec &chart, const QString &title, const std::vector<std::pair<QString, double>> &points)
{
    ChartSeries s;
    s.title = title;
    // Lines and pies keep the defaults of ChartSeries for marks and colours.
    if (chart.kind == ChartKind::Bar || chart.kind == ChartKind::HorizontalBar) {
        s.marks = Marks::Hidden;
        s.colorEachPoint = chart.multiBar == MultiBar::SideBySide;
    }
    for (const auto &[label, value] : points)
        s.addPoint(label, value);
    chart.series.push_back(std::move(s));
}

// Advances the caller's state and returns it. Unsigned arithmetic wraps round by definition, so a
// given seed yields the same sequence in every run and timings compare equal data. From 7 the
// first value is 7 * 1664525 + 1013904223 = 1025555898.
unsigned lcg(unsigned &state) { return state = state * 1664525u + 1013904223u; }

// The seed is set anew in each call, so for one number of points all kinds, flat or 3-D, draw
// identical data and differ only in the drawing.
ChartSpec bigChart(ChartKind kind, bool threeD, int points)
{
    ChartSpec chart = reportSpec(kind, MultiBar::SideBySide, threeD, QStringLiteral("Hits by File"));
    std::vector<std::pair<QString, double>> pts;
    unsigned state = 7;
    // The values fall off steeply with some noise on top: point 0 is 10000 + 48 = 10048, point 99
    // is 100 plus at most 49, and near point 9999 little but the noise is left.
    for (int i = 0; i < points; ++i)
        pts.emplace_back(QStringLiteral("/docs/page%1.html").arg(i), 10000.0 / (1 + i) + lcg(state) % 50);
    addSeries(chart, QStringLiteral("Hits"), pts);
    return chart;
}

// Builds 250 series of 24 points, 6000 in all, which loads the renderer with many series where
// bigChart loads it with one long one.
ChartSpec manySeries(ChartKind kind, MultiBar multi, bool threeD)
{
    ChartSpec chart = reportSpec(kind, multi, threeD, QStringLiteral("Hits by Hour and Domain"));
    // Seeded once, outside the loop, so that the sequence runs on from host to host; seeding
    // inside would give all hosts the same curve.
    unsigned state = 11;
    for (int k = 0; k < 250; ++k) {
        std::vector<std::pair<QString, double>> pts;
        // The hour is padded to two digits, 7 becoming "07:00", and the values lie between 0 and
        // 399.
        for (int h = 0; h < 24; ++h)
            pts.emplace_back(QStringLiteral("%1:00").arg(h, 2, 10, QChar('0')), lcg(state) % 400);
        addSeries(chart, QStringLiteral("host%1.example.net").arg(k), pts);
    }
    return chart;
}

// Returns the median, so that one slow run, such as a first one that fills caches, does not move
// the figure. runs must be at least 1, because the middle element is read without a check. out,
// when given, ends up with the image of the last run.
double timeMs(const ChartSpec &chart, int runs, QImage *out = nullptr)
{
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        bench::Stopwatch watch;
        QImage image = renderChart(chart);
        // The watch is read before the image is handed out, so only the rendering is counted.
        times.push_back(watch.seconds() * 1000);
        if (out)
            *out = image;
    }
    std::sort(times.begin(), times.end());
    // Index 2 of 5 runs, or 1 of 3; an even count takes the upper of the two middle times.
    return times[times.size() / 2];
}

// Goes through the whole set of samples twice, flat and then in 3-D, and writes each as a PNG and
// a JPEG of the same name.
void writeSamples(const QString &dir)
{
    // mkpath creates missing parent folders too and accepts a folder that already exists.
    QDir().mkpath(dir);
    // outline decides two things together: whether a frame is drawn and which JPEG smoothing is
    // used. Only the large sample passes false.
    auto save = [&](const ChartSpec &chart, const QString &name, bool outline = true) {
        QImage image = renderChart(chart);
        // Drawn before either file is written, so that both show the same picture.
        if (outline)
            drawImageOutline(image);
        image.save(dir + "/" + name + ".png");
        // As the report writes them: the inline graph without smoothing, the linked one with 5.
        writeJpeg(image, (dir + "/" + name + ".jpg").toStdString(), JpegSettings{100, outline ? 0 : 5});
        std::printf("wrote %s/%s.png\n", qPrintable(dir), qPrintable(name));
    };

    const std::vector<std::pair<QString, double>> hours = {
        {"00:00", 120}, {"01:00", 80},   {"02:00", 45},   {"03:00", 30},   {"04:00", 22},   {"05:00", 40},
        {"06:00", 150}, {"07:00", 420},  {"08:00", 980},  {"09:00", 1430}, {"10:00", 1610}, {"11:00", 1580},
        {"12:00", 1320}, {"13:00", 1490}, {"14:00", 1720}, {"15:00", 1650}, {"16:00", 1400}, {"17:00", 1100},
        {"18:00", 760}, {"19:00", 610},  {"20:00", 540},  {"21:00", 470},  {"22:00", 330},  {"23:00", 210}};
    // The second label is far longer than the rest and the fifth contains "<" and ">", so the
    // charts made from this list show how such labels are fitted and drawn.
    const std::vector<std::pair<QString, double>> pages = {
        {"/index.html", 5230},
        {"/products/widgets/catalogue-2000-edition-with-a-very-long-name.html", 3120},
        {"/about.html", 1810},
        {"/images/logo.gif", 1400},
        {"/cgi-bin/search.pl?q=<script>", 960},
        {"/contact.html", 640},
        {"/news/2000/10/index.html", 420},
        {"/robots.txt", 90}};
    const std::vector<std::pair<QString, double>> days = {
        {"Monday", 4200}, {"Tuesday", 3900}, {"Wednesday", 4100}, {"Thursday", 3700},
        {"Friday", 3300}, {"Saturday", 1200}, {"Sunday", 950}};

    // The suffix in d keeps the second pass from overwriting the files of the first.
    for (bool threeD : {false, true}) {
        const QString d = threeD ? "3d" : "2d";
        {
            ChartSpec s = reportSpec(ChartKind::Line, MultiBar::SideBySide, threeD, "Hits by Hour");
            addSeries(s, "Hits", hours);
            save(s, "line_one_" + d);
        }
        {
            ChartSpec s = reportSpec(ChartKind::Line, MultiBar::SideBySide, threeD, "Hits by Hour and Command");
            addSeries(s, "GET", hours);
            // POST repeats the shape of GET at 35 %, while HEAD is folded into 100 to 269 and
            // crosses it: at 00:00 it is 100 + 120 = 220 above GET's 120, at 14:00 it is 100 + 20
            // = 120 below 1720.
            std::vector<std::pair<QString, double>> post = hours, head = hours;
            for (auto &p : post)
                p.second *= 0.35;
            for (auto &p : head)
                p.second = 100 + static_cast<int>(p.second) % 170;
            addSeries(s, "POST", post);
            addSeries(s, "HEAD", head);
            save(s, "line_three_" + d);
        }
        {
            ChartSpec s = reportSpec(ChartKind::Bar, MultiBar::SideBySide, threeD, "Top Pages", true);
            addSeries(s, "Bytes", pages);
            save(s, "bar_one_longlabels_" + d);
        }
        {
            ChartSpec s = reportSpec(ChartKind::Bar, MultiBar::SideBySide, threeD, "Hits by Hour");
            addSeries(s, "Hits", hours);
            save(s, "bar_hours_" + d);
        }
        // Three arrangements in two directions give six charts from the same numbers, so they can
        // be compared side by side.
        for (MultiBar multi : {MultiBar::SideBySide, MultiBar::Stacked, MultiBar::Stacked100}) {
            for (ChartKind kind : {ChartKind::Bar, ChartKind::HorizontalBar}) {
                ChartSpec s = reportSpec(kind, multi, threeD, "Hits by Day of Week and Command");
                std::vector<std::pair<QString, double>> a = days, b = days, c = days;
                for (auto &p : b)
                    p.second *= 0.45;
                // The remainder breaks the likeness to GET: Monday's 4200 becomes 300, Sunday's
                // 950 becomes 550. The stacks therefore differ in proportion as well as in height.
                for (auto &p : c)
                    p.second = 300 + static_cast<int>(p.second) % 700;
                addSeries(s, "GET", a);
                addSeries(s, "POST", b);
                addSeries(s, "HEAD", c);
                save(s, QString("%1_%2_three_%3").arg(kindName(kind), multiName(multi), d));
            }
        }
        {
            ChartSpec s = reportSpec(ChartKind::HorizontalBar, MultiBar::SideBySide, threeD, "Top Pages");
            addSeries(s, "Hits", pages);
            save(s, "hbar_one_longlabels_" + d);
        }
        {
            ChartSpec s = reportSpec(ChartKind::Pie, MultiBar::SideBySide, threeD, "Hits by Day of Week");
            addSeries(s, "Hits", days);
            save(s, "pie_one_" + d);
        }
        {
            ChartSpec s = reportSpec(ChartKind::Pie, MultiBar::SideBySide, threeD, "Top Pages");
            addSeries(s, "Hits", pages);
            save(s, "pie_longlabels_" + d);
        }
        {
            ChartSpec s = reportSpec(ChartKind::Pie, MultiBar::SideBySide, threeD, "Hits by Day and Command");
            std::vector<std::pair<QString, double>> b = days;
            // Monday's 4200 becomes 300 + 600 = 900 and Sunday's 950 becomes 350, so the slices of
            // POST are divided differently from those of GET.
            for (auto &p : b)
                p.second = 300 + static_cast<int>(p.second) % 900;
            addSeries(s, "GET", days);
            addSeries(s, "POST", b);
            addSeries(s, "HEAD", hours.size() > 0 ? days : b);
            save(s, "pie_three_" + d);
        }
        // These four are the charts main times with 10 000 points, so the pictures show what was
        // measured; the one with 60 bars is for sight only.
        save(bigChart(ChartKind::Line, threeD, 10000), "line_10000_" + d);
        save(bigChart(ChartKind::Bar, threeD, 10000), "bar_10000_" + d);
        save(bigChart(ChartKind::HorizontalBar, threeD, 10000), "hbar_10000_" + d);
        save(bigChart(ChartKind::Pie, threeD, 10000), "pie_10000_" + d);
        save(bigChart(ChartKind::Bar, threeD, 60), "bar_60_" + d);
        save(manySeries(ChartKind::Bar, MultiBar::Stacked, threeD), "bar_250series_stacked_" + d);
        save(manySeries(ChartKind::Line, MultiBar::SideBySide, threeD), "line_250series_" + d);
        {
            ChartSpec s = reportSpec(ChartKind::Bar, MultiBar::SideBySide, threeD, "Empty Query");
            save(s, "bar_nodata_" + d);
            // The kind may be switched here because no series was added, so no bar settings from
            // addSeries are left behind.
            s.kind = ChartKind::Pie;
            save(s, "pie_nodata_" + d);
        }
        {
            ChartSpec s = reportSpec(ChartKind::Bar, MultiBar::Stacked, threeD, "Linked Graph", true);
            s.width = 1200;
            s.height = 800;
            std::vector<std::pair<QString, double>> b = hours;
            // Raises the peak to 1 720 000 000, which tests the room for long numbers on the value
            // axis.
            for (auto &p : b)
                p.second = 1.0e6 * p.second;
            addSeries(s, "Bytes", b);
            save(s, "bar_large_bytes_" + d, false);
        }
        {
            ChartSpec s = reportSpec(ChartKind::Bar, MultiBar::SideBySide, threeD, "Small");
            s.width = 200;
            s.height = 150;
            addSeries(s, "Hits", days);
            save(s, "bar_small_" + d);
        }
    }
}

} // namespace

// Writes the samples first when asked to, then prints the timings in either case.
int main(int argc, char **argv)
{
    // Must come before the QGuiApplication, which picks its platform plugin when constructed.
    // "offscreen" needs no display; a platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The count is tested first, so both argv[1] and argv[2] exist when they are read.
    if (argc >= 3 && std::strcmp(argv[1], "--png") == 0)
        writeSamples(QString::fromLocal8Bit(argv[2]));

    // The rows below repeat the widths 34 and 10 to stay in line with this heading.
    std::printf("%-34s %10s\n", "chart (500 x 500)", "ms");
    for (bool threeD : {false, true}) {
        for (ChartKind kind : {ChartKind::Line, ChartKind::Bar, ChartKind::HorizontalBar, ChartKind::Pie}) {
            QImage image;
            const double ms = timeMs(bigChart(kind, threeD, 10000), 5, &image);
            std::printf("%-34s %10.1f\n",
                        (std::string(kindName(kind)) + ", 10 000 points, " + (threeD ? "3-D" : "flat")).c_str(), ms);
        }
    }
    for (bool threeD : {false, true}) {
        for (ChartKind kind : {ChartKind::Line, ChartKind::Bar}) {
            const double ms = timeMs(manySeries(kind, MultiBar::SideBySide, threeD), 5);
            std::printf("%-34s %10.1f\n",
                        (std::string(kindName(kind)) + ", 250 x 24 points, " + (threeD ? "3-D" : "flat")).c_str(), ms);
        }
    }
    ChartSpec large = bigChart(ChartKind::Bar, true, 10000);
    // The labels below spell the side out as 1500 and do not follow the constant if it changes.
    large.width = large.height = kMaxChartSide;
    QImage image;
    // timeMs leaves the last rendered picture in image, and both JPEG rows encode that one, so
    // their times contain no rendering.
    std::printf("%-34s %10.1f\n", "bar, 10 000 points, 3-D, 1500^2", timeMs(large, 3, &image));
    for (int smoothing : {0, 5}) {
        std::vector<double> times;
        for (int r = 0; r < 3; ++r) {
            bench::Stopwatch watch;
            // Encoded into memory, which keeps the disk out of the measurement.
            const QByteArray bytes = encodeJpeg(image, JpegSettings{100, smoothing});
            times.push_back(watch.seconds() * 1000);
        }
        // The middle one of three; the index 1 printed below belongs to the three rounds above and
        // must change with them.
        std::sort(times.begin(), times.end());
        std::printf("%-34s %10.1f\n", (std::string("JPEG 1500^2, smoothing ") + std::to_string(smoothing)).c_str(),
                    times[1]);
    }
    return 0;
}
