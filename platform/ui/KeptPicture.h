// Keeps the picture of a widget laid over a view that redraws on every frame (the chart), and
// draws that picture while the widget has not changed, instead of painting the widget and its
// children again each time the view under it is painted. Qt repaints everything that overlaps a
// repainted widget: without this, the chart screen's toolbar, buttons and labels are painted
// anew for every frame of a pan although not one of their pixels moves.
//
// The picture is the widget (with its children) painted on a transparent pixmap, drawn over
// whatever lies under the widget. The toolkit keeps the pixmap it renders for an effect in its
// pixmap cache and drops it there whenever the widget or a child of it is marked for repainting
// (an update, a resize, a move, a child shown or hidden): a picture held here alone is stale and
// is painted again. The kept picture is therefore at worst painted once too often, never shown
// after the widget changed.
//
// Widgets whose contents change on every frame (the read-out of the centre while panning) gain
// nothing from it; a widget that fades with an opacity effect of its own replaces this one.
#pragma once

#include <QGraphicsEffect>
#include <QPixmap>
#include <QPoint>

class QWidget;

namespace ui {

class KeptPicture : public QGraphicsEffect {
public:
    // Installs itself on the widget (which owns it from then on).
    explicit KeptPicture(QWidget* widget);

    // Times the widget has been painted into a new picture.
    int paintedPictures() const { return painted_; }

protected:
    void draw(QPainter* painter) override;

private:
    QPixmap picture_;
    QPoint offset_;
    int painted_ = 0;
};

}  // namespace ui
