/*
 * Maps a series to pixels, paints it and turns mouse positions back into points. The setters only
 * store state and request a repaint; paintEvent then reads everything afresh. Painting and picking
 * share pixelFor, which rests on plotArea and shownXRange, so a pick agrees with what is on
 * screen. The highlight is set either by highlightValue, silently, or by the mouse through
 * pickNearest, which also tells the delegate.
 */
#include "LineChartView.h"

#include "AppTheme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

constexpr double kLeftMargin = 24, kRightMargin = 8, kTopMargin = 8, kBottomMargin = 20;

}  // namespace

LineChartView::LineChartView(QWidget* parent) : QWidget(parent)
{
    // circleColor and labelColor start as copies of these functions, so replacing lineColor or
    // axisColor later does not change them.
    style_.lineColor = [] { return AppTheme::themeHighlightColor(); };
    style_.circleColor = style_.lineColor;
    style_.axisColor = [] { return AppTheme::themeLabelColor(); };
    style_.labelColor = style_.axisColor;
    style_.highlightColor = [] { return AppTheme::themeTintColor(); };
    style_.font = font();
    style_.font.setPointSizeF(10);
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, move events arrive only while a button is held, which is what dragging
    // needs.
    setMouseTracking(false);
    // The callback captures this, so the destructor has to remove the observer before the view is
    // gone.
    themeObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        this, AppTheme::kDidChangeNotification, nullptr, [this](const fnd::Notification&) { update(); });
}

LineChartView::~LineChartView() { fnd::NotificationCenter::defaultCenter().removeObserver(themeObserver_); }

void LineChartView::setPoints(std::vector<QPointF> points)
{
    points_ = std::move(points);
    // The old highlight is a copy of a point that may not be in the new series.
    highlighted_.reset();
    update();
}

void LineChartView::setXRange(double minimum, double maximum)
{
    xRange_ = std::make_pair(minimum, maximum);
    update();
}

void LineChartView::setLeftAxis(double minimum, double maximum, double granularity)
{
    yMin_ = minimum;
    // pixelFor divides by maximum minus minimum, so the range must not be empty or reversed: 3 to
    // 3 becomes 3 to 4.
    yMax_ = maximum > minimum ? maximum : minimum + 1;
    // A step of zero or less would keep the label loop in paintEvent from ever reaching the
    // maximum.
    yStep_ = granularity > 0 ? granularity : 1;
    update();
}

QString LineChartView::xLabel(double x) const { return xFormatter_ ? xFormatter_(x) : QString::number(x, 'f', 0); }

// An explicit range is returned as it was set, even when empty or reversed. Otherwise the points
// are scanned for their extent: a single point at x 5 gives 5 to 6, and no points give 0 to 1.
std::pair<double, double> LineChartView::shownXRange() const
{
    if (xRange_) return *xRange_;
    if (points_.empty()) return {0, 1};
    double lo = points_.front().x(), hi = lo;
    for (const QPointF& p : points_) {
        lo = std::min(lo, p.x());
        hi = std::max(hi, p.x());
    }
    return {lo, hi > lo ? hi : lo + 1};
}

QRectF LineChartView::plotArea() const
{
    // The lower bound of 1 keeps the area from turning negative when the view is smaller than its
    // margins.
    return QRectF(kLeftMargin, kTopMargin, std::max(1.0, width() - kLeftMargin - kRightMargin),
                  std::max(1.0, height() - kTopMargin - kBottomMargin));
}

// Linear in both directions, with y turned over because pixels grow downwards. In a view 232 by
// 128 the area is 200 by 100 with its bottom at 108; on the axis 0 to 5 a value of 2 lies at 108 -
// 2 / 5 * 100 = 68. Values outside the ranges are not clamped and fall outside the area.
QPointF LineChartView::pixelFor(QPointF value) const
{
    const QRectF area = plotArea();
    const auto [lo, hi] = shownXRange();
    // An explicit range may have no width, so the division is guarded here too.
    const double span = hi > lo ? hi - lo : 1;
    const double x = area.left() + (value.x() - lo) / span * area.width();
    const double y = area.bottom() - (value.y() - yMin_) / (yMax_ - yMin_) * area.height();
    return {x, y};
}

std::vector<QString> LineChartView::xLabels() const
{
    // One label at every whole x of the range that holds a point (granularity 1).
    std::vector<QString> labels;
    const auto [lo, hi] = shownXRange();
    for (double x = std::ceil(lo); x <= hi; x += 1) {
        // A point counts for the whole number it rounds to: 2.6 holds 3. paintEvent uses the same
        // test, so keep the two in step.
        const bool holdsPoint =
            std::any_of(points_.begin(), points_.end(), [x](const QPointF& p) { return std::lround(p.x()) == x; });
        if (holdsPoint) labels.push_back(xLabel(x));
    }
    return labels;
}

void LineChartView::highlightValue(double x, double y, int dataSetIndex)
{
    highlighted_.reset();
    if (dataSetIndex == 0) {
        // The coordinates must match exactly, without tolerance, so pass values taken from
        // points().
        for (const QPointF& p : points_)
            if (p.x() == x && p.y() == y) highlighted_ = p;
    }
    update();
}

// Compares horizontal pixel distance only, so the pointer's height plays no part. On a tie the
// earlier point wins.
void LineChartView::pickNearest(double pixelX)
{
    if (points_.empty()) return;
    const QPointF* best = nullptr;
    double bestDistance = 0;
    for (const QPointF& p : points_) {
        const double d = std::abs(pixelFor(p).x() - pixelX);
        if (!best || d < bestDistance) {
            best = &p;
            bestDistance = d;
        }
    }
    // A drag sends many moves near the same point; stopping here tells the delegate once per
    // change. A press on the point already highlighted is not reported either.
    if (highlighted_ && *highlighted_ == *best) return;
    highlighted_ = *best;
    update();
    // Told last, when highlighted() already returns the new point.
    if (delegate_) delegate_->chartValueSelected(*this, *best, 0);
}

void LineChartView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // The left, right and bottom margins count as well, so a press on the axis labels or on a
    // circle at the edge still picks.
    if (!plotArea().adjusted(-kLeftMargin, 0, kRightMargin, kBottomMargin).contains(event->position())) return;
    pickNearest(event->position().x());
    event->accept();
}

void LineChartView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    // No area check here: a drag that leaves the plot keeps picking the point nearest in x.
    pickNearest(event->position().x());
    event->accept();
}

void LineChartView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(style_.font);
    const QRectF area = plotArea();
    const QFontMetricsF metrics(style_.font);
    const QColor axisColor = style_.axisColor();
    const QColor labelColor = style_.labelColor();

    // Left axis: its line and whole-number labels from minimum to maximum.
    p.setPen(QPen(axisColor, 1));
    p.drawLine(area.topLeft(), area.bottomLeft());
    // The small allowance keeps rounding errors in the summed steps from dropping the label at the
    // maximum.
    for (double y = yMin_; y <= yMax_ + 1e-9; y += yStep_) {
        const double py = pixelFor({0, y}).y();
        const QString text = QString::number(y, 'f', 0);
        p.setPen(labelColor);
        p.drawText(QRectF(0, py - metrics.height() / 2, kLeftMargin - 6, metrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, text);
        QColor grid = axisColor;
        grid.setAlphaF(0.2f);
        p.setPen(QPen(grid, 1));
        p.drawLine(QPointF(area.left(), py), QPointF(area.right(), py));
    }
    // X axis: its line at the bottom and the labels under it.
    p.setPen(QPen(axisColor, 1));
    p.drawLine(area.bottomLeft(), area.bottomRight());
    const auto [lo, hi] = shownXRange();
    // Starts far to the left so that the first label always has room.
    double lastRight = -1e9;
    for (double x = std::ceil(lo); x <= hi; x += 1) {
        const bool holdsPoint =
            std::any_of(points_.begin(), points_.end(), [x](const QPointF& q) { return std::lround(q.x()) == x; });
        if (!holdsPoint) continue;
        const QString text = xLabel(x);
        const double w = metrics.horizontalAdvance(text);
        // At least 4 pixels must separate two labels: after one ending at 110, the next is drawn
        // only if it starts at 114 or later.
        const double px = pixelFor({x, 0}).x();
        // Labels that would overlap the one before are left out.
        if (px - w / 2 < lastRight + 4) continue;
        p.setPen(labelColor);
        p.drawText(QRectF(px - w / 2, area.bottom() + 3, w, metrics.height()), Qt::AlignCenter, text);
        lastRight = px + w / 2;
    }
    // The highlight: a vertical and a horizontal line through the point.
    if (highlighted_) {
        // Drawn before the series, so the line and circles lie on top of the cross.
        const QPointF at = pixelFor(*highlighted_);
        p.setPen(QPen(style_.highlightColor(), 1));
        p.drawLine(QPointF(at.x(), area.top()), QPointF(at.x(), area.bottom()));
        p.drawLine(QPointF(area.left(), at.y()), QPointF(area.right(), at.y()));
    }
    // The series.
    if (!points_.empty()) {
        // A single point makes a path without segments, so only its circle shows.
        QPainterPath path(pixelFor(points_.front()));
        for (size_t i = 1; i < points_.size(); i++) path.lineTo(pixelFor(points_[i]));
        p.setPen(QPen(style_.lineColor(), 1.5));
        // drawPath also fills with the current brush, which would shade the shape under the line.
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(style_.circleColor());
        for (const QPointF& point : points_) p.drawEllipse(pixelFor(point), style_.circleRadius, style_.circleRadius);
    }
}

}  // namespace kit
