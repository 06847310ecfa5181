// A small line chart drawn with QPainter: one series of points joined by lines with a circle on
// each, a left axis with a fixed range and whole-number labels, x-axis labels at the bottom from a
// formatter, and one highlighted point shown by a vertical and a horizontal line. A click or a
// drag picks the point nearest the pointer's x, highlights it and tells the delegate. It follows
// the theme: colours are read from the style on every paint and the view repaints on each change.
#pragma once

#include "NotificationCenter.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace kit {

class LineChartView;

class LineChartViewDelegate {
public:
    virtual ~LineChartViewDelegate() = default;
    // The user picked a point of series dataSetIndex (always 0: the chart has one series).
    virtual void chartValueSelected(LineChartView& chart, QPointF entry, int dataSetIndex) = 0;
    virtual void chartValueNothingSelected(LineChartView& /*chart*/) {}
};

class LineChartView : public QWidget {
public:
    struct Style {
        // Colours as functions, so that a theme change reaches the next paint.
        std::function<QColor()> lineColor, circleColor, axisColor, labelColor, highlightColor;
        double circleRadius = 4;
        QFont font;
    };

    explicit LineChartView(QWidget* parent = nullptr);
    ~LineChartView() override;

    void setDelegate(LineChartViewDelegate* delegate) { delegate_ = delegate; }
    LineChartViewDelegate* delegate() const { return delegate_; }
    Style& style() { return style_; }

    // The series: its points in order of x. Replacing it removes the highlight.
    void setPoints(std::vector<QPointF> points);
    const std::vector<QPointF>& points() const { return points_; }

    // The x range shown; none: the points' own extent.
    void setXRange(double minimum, double maximum);
    std::optional<std::pair<double, double>> xRange() const { return xRange_; }
    // The left axis: from minimum to maximum with labels at every step (granularity).
    void setLeftAxis(double minimum, double maximum, double granularity);
    double leftAxisMinimum() const { return yMin_; }
    double leftAxisMaximum() const { return yMax_; }
    // The x-axis labels, one at every whole x inside the range that holds a point's x.
    void setXLabelFormatter(std::function<QString(double x)> formatter) { xFormatter_ = std::move(formatter); }
    QString xLabel(double x) const;
    // The x-axis labels left to right (a label that would overlap the one before is not drawn).
    std::vector<QString> xLabels() const;

    // Highlights the point at (x, y) of series dataSetIndex; a point that is not in the series
    // (or a series other than 0) removes the highlight. The delegate is not told.
    void highlightValue(double x, double y, int dataSetIndex);
    std::optional<QPointF> highlighted() const { return highlighted_; }
    // Tells the chart its points changed: it repaints.
    void notifyDataSetChanged() { update(); }

    // Where a point is drawn, in the view's coordinates.
    QPointF pixelFor(QPointF value) const;
    // The area the series is drawn in.
    QRectF plotArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::pair<double, double> shownXRange() const;
    void pickNearest(double pixelX);

    LineChartViewDelegate* delegate_ = nullptr;
    Style style_;
    std::vector<QPointF> points_;
    std::optional<std::pair<double, double>> xRange_;
    double yMin_ = 0, yMax_ = 5, yStep_ = 1;
    std::function<QString(double)> xFormatter_;
    std::optional<QPointF> highlighted_;
    fnd::NotificationCenter::ObserverId themeObserver_ = 0;
};

}  // namespace kit
