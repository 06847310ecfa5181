// The time-flow bar's date and time text. A click on one of its components (year, month, day,
// hour, minute or second) makes that component's unit the flow unit, and the component of the
// current unit is underlined. The text is right-aligned, so each component's place is measured
// from the right end of the text.
#pragma once

#include "KVLabel.h"

#include <string>

namespace app {

class ChartViewController;

class SelectableTimeLabel : public kit::KVLabel {
public:
    explicit SelectableTimeLabel(QWidget* parent = nullptr);

    ChartViewController* chartViewController() const { return chartViewController_; }
    void setChartViewController(ChartViewController* controller) { chartViewController_ = controller; }

    // Shows the text and locates its components by the chart's date format.
    void setText(const QString& text);
    int selectedTimeUnit() const { return selectedTimeUnit_; }
    void setSelectedTimeUnit(int unit);
    bool drawUnderline() const { return drawUnderline_; }
    void setDrawUnderline(bool draw);
    // The chart screen refreshes the text on every date change even while the bar is hidden.
    bool forceUpdate = false;

    // A component's place in the label: start from the label's left edge and width, in points.
    struct Span {
        double start = 0, width = 0;
        bool contains(double x) const { return start <= x && x <= start + width; }
    };
    // By flow unit index: 0 year, 1 month, 2 day, 3 hour, 4 minute, 5 second.
    const Span& span(int unit) const { return spans_[unit]; }
    // The unit of the component at x, or -1.
    int unitAt(double x) const;
    // The date format of the label's text (the chart's, or the one given for tests).
    void setDateFormatForTesting(std::string format) { dateFormatForTesting_ = std::move(format); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Finds piece in the text after position from; stores its span and returns the position
    // after it, or from when it is absent.
    int locate(const QString& piece, int from, Span& span) const;
    void locateComponents();
    std::string dateFormat() const;

    ChartViewController* chartViewController_ = nullptr;
    int selectedTimeUnit_ = 4;
    bool drawUnderline_ = true;
    Span spans_[6];
    std::string dateFormatForTesting_;
};

}  // namespace app
