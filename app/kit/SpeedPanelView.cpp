#include "SpeedPanelView.h"

#include "AppTheme.h"
#include "KVColor.h"

#include <QPainter>

namespace kit {

SpeedPanelView::SpeedPanelView(QWidget* parent) : OpaqueToTouchView(parent) { speedPanelViewCommonInit(); }

void SpeedPanelView::speedPanelViewCommonInit()
{
    setAttribute(Qt::WA_TranslucentBackground);
    colors_ = std::make_unique<KVThemeColors>(std::nullopt, std::nullopt, this);
    colors_->setThemeTintColor(QColor(Qt::white));
    colors_->setThemeBackgroundColor(KVColor::colorWithRed_green_blue_alpha(7 / 255.0, 5 / 255.0, 16 / 255.0, 0.8));
}

void SpeedPanelView::applyNightVisionColors(KVThemeColors& /*colors*/)
{
    if (AppTheme::isNightVision()) setTintColor(KVColor::colorWithRed_green_blue_alpha(1, 0, 0, 1));
}

bool SpeedPanelView::setTintColor(const QColor& color)
{
    QPalette tinted = palette();
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::Highlight}) {
        tinted.setColor(role, color);
    }
    setPalette(tinted);
    return true;
}

bool SpeedPanelView::setBackgroundColor(const QColor& color)
{
    background_ = color;
    update();
    return true;
}

void SpeedPanelView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRoundedBackground(painter, background_);
}

}  // namespace kit
