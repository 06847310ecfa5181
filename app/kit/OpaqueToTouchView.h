// A panel that swallows every press, drag, release and touch that lands on it, so that nothing
// reaches the views behind it (the chart under a floating panel).
#pragma once

#include <QWidget>

namespace kit {

class OpaqueToTouchView : public QWidget {
public:
    explicit OpaqueToTouchView(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
};

}  // namespace kit
