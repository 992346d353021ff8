/*
 * Draws the surroundings of a line or bar plot in two passes, one beneath the series and one above
 * them. Both only read the finished CartesianLayout and find no room of their own, so a change to
 * a label's size or place here needs the matching change in layoutCartesian. Grid lines and tick
 * numbers agree because both passes take their values from ticksOf on the same scale. In 3-D the
 * front rectangle carries the axes, and the back one lies the depth further right and up.
 */
#include "analysis/ChartAxes.h"

#include <cmath>
#include <vector>

#include <QPainter>
#include <QPolygonF>

namespace vantrel::charting {

void drawPlotWalls(QPainter &p, const ChartSpec &chart, const CartesianLayout &c)
{
    const bool horizontal = c.horizontal;
    const QRectF &f = c.front;
    const double d = c.depth;
    const QRectF back = c.back();
    const std::vector<double> ticks = ticksOf(c.scale);
    const bool valueAxisShown = c.valueAxisShown;

    // The slanted edges of the 3-D walls need smoothing, while a flat plot has only straight edges
    // and stays crisp without it.
    p.setRenderHint(QPainter::Antialiasing, d > 0);
    p.setPen(Qt::NoPen);
    if (d > 0) {
        p.setBrush(kWall);
        p.drawRect(back);
        if (!horizontal) {
            p.setBrush(kLeftWall);
            p.drawPolygon(QPolygonF{f.topLeft(), back.topLeft(), back.bottomLeft(), f.bottomLeft()});
        }
        p.setBrush(kFloor);
        p.drawPolygon(QPolygonF{f.bottomLeft(), f.bottomRight(), back.bottomRight(), back.bottomLeft()});
        // The left wall and the floor meet only along the slanted edge at the bottom left, so
        // drawing the wall before or after the floor matters only for the colour of that edge.
        if (horizontal) {
            p.setBrush(kLeftWall);
            p.drawPolygon(QPolygonF{f.topLeft(), back.topLeft(), back.bottomLeft(), f.bottomLeft()});
        }
        const double wall = std::clamp<double>(chart.bottomWallSize, 0, 10);
        // The six points form a band that hangs below the floor's front edge and turns up along
        // its slanted right edge, at most 10 pixels thick.
        if (wall > 0) {
            p.setBrush(kFloor.darker(112));
            p.drawPolygon(QPolygonF{f.bottomLeft(), f.bottomRight(), back.bottomRight(),
                                    back.bottomRight() + QPointF(0, wall), f.bottomRight() + QPointF(0, wall),
                                    f.bottomLeft() + QPointF(0, wall)});
        }
    } else {
        p.fillRect(f, kWall);
    }
    if (valueAxisShown) {
        p.setPen(QPen(kGrid, 1));
        for (double t : ticks) {
            // The half pixel puts the line on a pixel centre, so that a one-pixel pen fills one
            // row and is not smeared over two when smoothing is on: 120.3 becomes 120.5. The depth
            // is a whole number, so pos - d and pos + d keep the half.
            const double pos = std::round(c.valuePos(t)) + 0.5;
            if (!horizontal) {
                p.drawLine(QPointF(back.left(), pos - d), QPointF(back.right(), pos - d));
                // This short slanted piece carries the grid line across the left wall to the front
                // edge, where the tick sits. For horizontal bars the piece below runs across the
                // floor instead.
                if (d > 0)
                    p.drawLine(QPointF(f.left(), pos), QPointF(back.left(), pos - d));
            } else {
                p.drawLine(QPointF(pos + d, back.top()), QPointF(pos + d, back.bottom()));
                if (d > 0)
                    p.drawLine(QPointF(pos, f.bottom()), QPointF(pos + d, f.bottom() - d));
            }
        }
    }
    // Frame around the plot area.
    if (chart.frame.visible && chart.frame.width > 0) {
        QPen pen(chart.frame.color, std::min(chart.frame.width, 10));
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The back wall, three slanted edges and the front's left and bottom edges are stroked.
        // The front's top and right edges get no line, which leaves the box open towards the
        // viewer.
        if (d > 0) {
            p.drawRect(back);
            p.drawLine(f.topLeft(), back.topLeft());
            p.drawLine(f.bottomLeft(), back.bottomLeft());
            p.drawLine(f.bottomRight(), back.bottomRight());
            p.drawLine(f.topLeft(), f.bottomLeft());
            p.drawLine(f.bottomLeft(), f.bottomRight());
        } else {
            p.setRenderHint(QPainter::Antialiasing, false);
            // Without smoothing a stroked rectangle covers one pixel more than its width and
            // height, so it is shortened by one to end inside the plot.
            p.drawRect(f.adjusted(0, 0, -1, -1));
        }
    }
}

void drawAxes(QPainter &p, const ChartSpec &chart, const Prepared &data, const Metrics &m, const CartesianLayout &c)
{
    const bool horizontal = c.horizontal;
    const QRectF &f = c.front;
    const double d = c.depth;
    const QRectF &area = c.area;
    const std::vector<double> ticks = ticksOf(c.scale);
    const CategoryLabels &cat = c.categories;
    const QFontMetricsF fm(m.label);
    const QFontMetricsF fmTitle(m.axisTitle);
    const double h = fm.height();
    const double slot = c.slot();
    auto slotStart = [&](int i) { return c.slotStart(i); };

    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(m.label);
    if (c.valueAxisShown) {
        p.setPen(QPen(kAxisLine, 1));
        if (!horizontal)
            p.drawLine(QPointF(f.left(), f.top()), QPointF(f.left(), f.bottom()));
        else
            p.drawLine(QPointF(f.left(), f.bottom()), QPointF(f.right(), f.bottom()));
        // Without data the scale is arbitrary: the axis stands without numbers.
        for (double t : data.hasData ? ticks : std::vector<double>{}) {
            const double pos = std::round(c.valuePos(t));
            // All numbers take their decimals from the scale, so a step of 0.5 gives 0.5 and 1.0
            // and not a mixture of lengths.
            const QString text = formatNumber(t, c.scale.decimals);
            p.setPen(QPen(kAxisLine, 1));
            if (!horizontal) {
                p.drawLine(QPointF(f.left() - m.tick, pos), QPointF(f.left(), pos));
                p.setPen(kText);
                // The box starts at the area's left edge, but right alignment puts the number just
                // left of the tick, in the band reserved for it and clear of a rotated axis title.
                p.drawText(QRectF(area.left(), pos - h / 2, f.left() - m.tick - 2 - area.left(), h),
                           Qt::AlignRight | Qt::AlignVCenter, text);
            } else {
                p.drawLine(QPointF(pos, f.bottom()), QPointF(pos, f.bottom() + m.tick));
                p.setPen(kText);
                // The 200-pixel box serves only to centre the number on its tick.
                p.drawText(QRectF(pos - 100, f.bottom() + m.tick, 200, h), Qt::AlignHCenter | Qt::AlignTop, text);
            }
        }
    }
    if (c.categoryAxisShown) {
        // The line follows the edge of the plot. With negative values it does not move to zero.
        p.setPen(QPen(kAxisLine, 1));
        if (!horizontal)
            p.drawLine(QPointF(f.left(), f.bottom()), QPointF(f.right(), f.bottom()));
        else
            p.drawLine(QPointF(f.left(), f.top()), QPointF(f.left(), f.bottom()));
        p.setRenderHint(QPainter::Antialiasing, cat.rotated);
        // Only every step-th category is labelled when they are crowded. The step must be at least
        // 1, or this loop would not end.
        for (int i = 0; i < data.categories; i += cat.step) {
            const QString &label = *data.labels[static_cast<size_t>(i)];
            const double centre = slotStart(i) + slot / 2;
            if (!horizontal) {
                if (!cat.rotated) {
                    p.setPen(kText);
                    p.drawText(QRectF(centre - cat.elideWidth / 2 - 2, f.bottom() + m.tick, cat.elideWidth + 4, h),
                               Qt::AlignHCenter | Qt::AlignTop, fm.elidedText(label, Qt::ElideRight, cat.elideWidth + 2));
                } else {
                    // Rotated labels end at their tick; the first ones may not reach past the picture's edge.
                    const double room = (centre - area.left() + m.margin) / std::sqrt(0.5) - h;
                    // At 45 degrees a text of length w spans w * sqrt(0.5) across, so the
                    // horizontal distance is divided by that factor to get a length. With 50
                    // pixels to the left and a line height of 14, the room is 70.7 - 14 = 56.7.
                    // The margin is included because drawChart had already taken it off the area.
                    const double w = std::min(cat.elideWidth, std::max(0.0, room));
                    // A label with less length than one line height is left out, as hardly more
                    // than an ellipsis would fit.
                    if (w < h)
                        continue;
                    p.save();
                    // The origin moves to the tick before the rotation, and the text box extends
                    // to negative x. The right-aligned text thus ends at the tick and rises
                    // towards it from the lower left. The save and restore keep the turn from
                    // adding up over the labels.
                    p.translate(centre + h * 0.25, f.bottom() + m.tick + 1);
                    p.rotate(-45);
                    p.setPen(kText);
                    p.drawText(QRectF(-w - 2, -h / 2, w + 2, h), Qt::AlignRight | Qt::AlignVCenter,
                               fm.elidedText(label, Qt::ElideRight, w));
                    p.restore();
                }
            } else {
                p.setPen(kText);
                p.drawText(QRectF(area.left(), centre - h / 2, f.left() - m.tick - 2 - area.left(), h),
                           Qt::AlignRight | Qt::AlignVCenter, fm.elidedText(label, Qt::ElideRight, cat.elideWidth));
            }
        }
        p.setRenderHint(QPainter::Antialiasing, false);
    }

    // Axis titles.
    p.setFont(m.axisTitle);
    p.setPen(kText);
    if (c.leftTitle) {
        p.save();
        // After the turn by -90 degrees, x runs up the picture and y to the right. The text's
        // width is therefore measured along the plot's height, and y = 0 is the left edge of the
        // area.
        p.translate(area.left(), f.center().y());
        p.rotate(-90);
        const double w = std::max(10.0, f.height() + d);
        p.drawText(QRectF(-w / 2, 0, w, fmTitle.height()), Qt::AlignCenter,
                   fmTitle.elidedText(chart.leftAxis.title, Qt::ElideRight, w));
        p.restore();
    }
    if (c.bottomTitle) {
        // The title sits at the very bottom of the area, in the strip layoutCartesian took off
        // before placing the plot, so it stays below the category labels or tick numbers.
        const QRectF r(f.left(), area.bottom() - fmTitle.height(), f.width(), fmTitle.height());
        p.drawText(r, Qt::AlignCenter, fmTitle.elidedText(chart.bottomAxis.title, Qt::ElideRight, r.width()));
    }
}

} // namespace vantrel::charting
