#include "CustomSplitViewController.h"

#include "AppTheme.h"
#include "KVNavigationController.h"

#include <QLabel>

namespace kit {

CustomSplitViewController::CustomSplitViewController(QWidget* master, QWidget* detail, QWidget* parent)
    : KVViewController(parent),
      master_(new KVNavigationController(master, this)),
      // A navigation stack needs a root: an empty page stands in until a detail screen is pushed.
      detail_(new KVNavigationController(detail ? detail : new QWidget, this))
{
    applyTheme();
    layoutSplitViews();
}

void CustomSplitViewController::applyTheme()
{
    // The gutter and what shows through the bars: in night vision no brighter than dim text.
    QPalette background = palette();
    background.setColor(QPalette::Window,
                        AppTheme::isNightVision() ? QColor::fromRgbF(0.2f, 0, 0, 1) : QColor(Qt::darkGray));
    setPalette(background);
}

void CustomSplitViewController::layoutSplitViews()
{
    const QRectF bounds = rect();
    master_->setGeometry(QRectF(bounds.x(), bounds.y(), masterColumnWidth_, bounds.height()).toRect());
    detail_->setGeometry(QRectF(bounds.x() + masterColumnWidth_ + gutterWidth_, bounds.y(),
                                bounds.width() - masterColumnWidth_ - gutterWidth_, bounds.height())
                             .toRect());
}

void CustomSplitViewController::resizeEvent(QResizeEvent* event)
{
    KVViewController::resizeEvent(event);
    layoutSplitViews();
}

}  // namespace kit
