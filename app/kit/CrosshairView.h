// A centred cross in the view's tint colour (its palette's highlight) whose arms leave 15 % of
// the smaller side free at each end.
#pragma once

#include <QLineF>
#include <QWidget>

#include <array>

namespace kit {

class CrosshairView : public QWidget {
public:
    explicit CrosshairView(QWidget* parent = nullptr);
    // The vertical line, then the horizontal one.
    static std::array<QLineF, 2> crossLines(QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kit
