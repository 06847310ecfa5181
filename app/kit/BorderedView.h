// A rounded frame drawn over a screen: a 1-point line in the theme's control background, inset by
// 1 point, with corners of radius 11. It takes no input: events pass to the screen below.
#pragma once

#include <QWidget>

namespace kit {

class BorderedView : public QWidget {
public:
    explicit BorderedView(QWidget* parent = nullptr);
    // The rectangle the border follows: the bounds inset by one point.
    QRectF borderRect() const;
    double cornerRadius() const { return cornerRadius_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double cornerRadius_ = 11;
};

}  // namespace kit
