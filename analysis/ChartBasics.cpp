/*
 * Turns a ChartSpec into the values the layout and drawing code share: the active series with
 * their colours and labels, rounded axis scales, number texts, and fonts and gaps that follow the
 * picture's size. Prepared holds pointers into the spec and copies no points, so it is valid only
 * while the spec lives unchanged.
 */
#include "analysis/ChartBasics.h"

#include <algorithm>
#include <cmath>

#include <QLocale>

namespace vantrel::charting {

namespace {

const QString kFontFamily = QStringLiteral("Liberation Sans");

const QLocale &numberLocale()
{
    // A fixed locale makes the text independent of the machine's settings: 1234567 is written
    // 1,234,567.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

QFont makeFont(double pixelSize, bool bold, bool italic)
{
    QFont font(kFontFamily);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QString formatNumber(double value, int decimals)
{
    // Assigning 0 also removes the sign of a negative zero, which could otherwise show as "-0".
    if (value == 0 || !std::isfinite(value))
        value = 0;
    if (decimals <= 0) {
        const double rounded = std::round(value);
        // Below this limit the rounded value fits a 64-bit integer exactly. Larger ones switch to
        // six significant digits, such as 2.5e+16.
        if (std::fabs(rounded) < 9.0e15)
            return numberLocale().toString(static_cast<qlonglong>(rounded));
        return QString::number(value, 'g', 6);
    }
    return numberLocale().toString(value, 'f', decimals);
}

QString formatShare(double share)
{
    const double percent = share * 100;
    // The choice is made before rounding: 0.034 gives 3.4%, 0.25 gives 25%, and 0.0996 still gives
    // 10.0%.
    return QStringLiteral("%1%").arg(percent, 0, 'f', percent < 10 ? 1 : 0);
}

ValueScale niceScale(double lo, double hi, int intervals, bool integral)
{
    ValueScale s;
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    if (!(hi > lo))
        hi = lo + 1;
    intervals = std::max(1, intervals);
    // For -3 to 12 in 4 intervals, raw is 3.75 and the step becomes 5, so the scale runs from -5
    // to 15.
    const double raw = (hi - lo) / intervals;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    double step = (norm <= 1.0 ? 1.0 : norm <= 2.0 ? 2.0 : norm <= 5.0 ? 5.0 : 10.0) * magnitude;
    if (integral)
        step = std::max(step, 1.0);
    s.step = step;
    // The small tolerance absorbs rounding error, so a bound already on a step, such as 0.1 + 0.2
    // with step 0.1, does not gain an extra one.
    s.min = std::floor(lo / step + 1e-9) * step;
    s.max = std::ceil(hi / step - 1e-9) * step;
    if (!(s.max > s.min))
        s.max = s.min + step;
    // A step of 0.2 needs one decimal and 0.05 needs two.
    s.decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return s;
}

std::vector<double> ticksOf(const ValueScale &s)
{
    std::vector<double> ticks;
    const int count = static_cast<int>(std::llround((s.max - s.min) / s.step));
    for (int i = 0; i <= count && i <= 1000; ++i)
        ticks.push_back(s.min + i * s.step);
    return ticks;
}

Prepared prepare(const ChartSpec &chart)
{
    Prepared p;
    const int limit = std::min<int>(static_cast<int>(chart.series.size()), kMaxChartSeries);
    for (int k = 0; k < limit; ++k) {
        const ChartSeries &s = chart.series[static_cast<size_t>(k)];
        if (!s.active)
            continue;
        p.series.push_back(&s);
        // The palette index is the position in the spec, so switching one series off leaves the
        // others' colours alone.
        p.colors.push_back(s.color.isValid() ? s.color : chartPaletteColor(k));
        p.categories = std::max(p.categories, static_cast<int>(s.points.size()));
    }
    p.labels.assign(static_cast<size_t>(p.categories), nullptr);
    for (const ChartSeries *s : p.series) {
        for (size_t i = 0; i < s->points.size(); ++i) {
            // The first active series that has a point at this position names the category.
            if (!p.labels[i])
                p.labels[i] = &s->points[i].label;
        }
    }
    static const QString empty;
    for (auto &l : p.labels) {
        if (!l)
            l = &empty;
    }
    p.eachPoint = chart.kind == ChartKind::Pie
                  || (p.series.size() == 1 && p.series.front()->colorEachPoint);
    p.hasData = p.categories > 0;
    return p;
}

bool marksShown(const ChartSeries &s, ChartKind kind)
{
    if (s.marks == Marks::Default)
        return kind != ChartKind::Line;
    return s.marks == Marks::Shown;
}

Metrics metricsFor(const QSize &size)
{
    Metrics m;
    // A 450-pixel side has scale 1, and a 1500-pixel one stops at 1.7.
    m.scale = std::clamp(std::min(size.width(), size.height()) / 450.0, 0.85, 1.7);
    m.label = makeFont(11 * m.scale);
    m.legend = makeFont(11 * m.scale);
    m.small = makeFont(10 * m.scale, true);
    m.title = makeFont(15 * m.scale, true);
    m.axisTitle = makeFont(12 * m.scale, true);
    m.margin = std::round(8 * m.scale);
    m.gap = std::round(6 * m.scale);
    m.tick = std::round(4 * m.scale);
    return m;
}

} // namespace vantrel::charting
