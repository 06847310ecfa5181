// The pill-shaped bar over the chart that carries the centre and field-of-view read-outs. A tap
// in its left third toggles the left speed panel, in its right third the right one, and in the
// middle shows the selected object's information; touches on it never reach the chart.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace app {

class StatusBar : public QWidget {
public:
    explicit StatusBar(QWidget* parent = nullptr);

    std::function<void()> onLeftThird, onRightThird, onMiddle;
    void setBackgroundColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor background_;
    // The bar's rounded shape in its colour, painted once for its size and colour: the bar is
    // painted again for every frame of the chart under it, and filling the antialiased shape
    // anew each time cost more than drawing the kept picture.
    QImage shape_;
};

}  // namespace app
