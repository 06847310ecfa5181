// A panel that swallows every press, drag, release and touch that lands on it, so that nothing
// reaches the views behind it (the chart under a floating panel).
#pragma once

#include <QWidget>

class QPainter;

namespace kit {

class OpaqueToTouchView : public QWidget {
public:
    explicit OpaqueToTouchView(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    // The panels' look: the widget's rectangle rounded by 8 points, filled with color.
    void paintRoundedBackground(QPainter& painter, const QColor& color) const;
};

}  // namespace kit
