// A view that lets clicks fall through to whatever lies beneath it in its parent: a press goes
// to the widget under the pointer (found with this view left out), and the moves and the release
// that follow go to that same widget. A press over nothing reaches no widget.
#pragma once

#include <QPointer>
#include <QWidget>

namespace kit {

class TransparentToTouchUIView : public QWidget {
public:
    explicit TransparentToTouchUIView(QWidget* parent = nullptr);

    // The widget that receives the current press sequence (kept until the next press).
    QWidget* hitView() const { return hitView_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void forward(QMouseEvent* event);

    // Guarded: the widget beneath may go away between a press and its release.
    QPointer<QWidget> hitView_;
};

}  // namespace kit
