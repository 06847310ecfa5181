/*
 * Keeps one fill colour, which setBackgroundColor stores and paintEvent draws as a rounded
 * background.
 */
#include "RoundedRectView.h"

#include "AppTheme.h"
#include "KVColor.h"

#include <QPainter>
#include <QPainterPath>

namespace kit {

RoundedRectView::RoundedRectView(QWidget* parent) : OpaqueToTouchView(parent) { initParams(); }

void RoundedRectView::initParams()
{
    // Leaves the corners outside the rounded fill see-through; the fill itself has an alpha of
    // 0.9.
    setAttribute(Qt::WA_TranslucentBackground);
    colors_ = std::make_unique<KVThemeColors>(std::nullopt, std::nullopt, this);
    colors_->setThemeBackgroundColor(KVColor::colorWithRed_green_blue_alpha(7 / 255.0, 5 / 255.0, 16 / 255.0, 0.9));
}

void RoundedRectView::applyNightVisionColors(KVThemeColors& /*colors*/)
{
    setBackgroundColor(AppTheme::viewBackgroundColor());
}

bool RoundedRectView::setBackgroundColor(const QColor& color)
{
    background_ = color;
    // The stored colour shows only once paintEvent runs again, so each change has to request a
    // repaint.
    update();
    return true;
}

void RoundedRectView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRoundedBackground(painter, background_);
}

}  // namespace kit
