// A view the user moves by dragging it; each step moves it by the pointer's movement in its
// parent, rounded to single precision as the positions of views are.
#pragma once

#include <QPointF>
#include <QWidget>

namespace kit {

class DraggableView : public QWidget {
public:
    explicit DraggableView(QWidget* parent = nullptr);
    // The view's position, kept in fractions of a point between moves.
    QPointF framePosition() const { return position_; }
    void touchesBegan(QPointF locationInParent);
    void touchesMoved(QPointF locationInParent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF lastTouch_;
    QPointF position_;
};

}  // namespace kit
