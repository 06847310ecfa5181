#include "KeptPicture.h"

#include <QPainter>
#include <QWidget>

namespace ui {

KeptPicture::KeptPicture(QWidget* widget) : QGraphicsEffect(widget) { widget->setGraphicsEffect(this); }

void KeptPicture::draw(QPainter* painter)
{
    // While the toolkit's cache shares the picture, the widget has not been marked changed since
    // it was painted; once the cache let go of it, only this copy is left and it is painted again.
    if (picture_.isNull() || picture_.isDetached()) {
        picture_ = sourcePixmap(Qt::LogicalCoordinates, &offset_, QGraphicsEffect::NoPad);
        ++painted_;
    }
    painter->drawPixmap(offset_, picture_);
}

}  // namespace ui
