/*
 * Keeps its background in the palette's Window colour, which setBackgroundColor writes and Qt
 * fills in because autofill is on; night vision reads the theme's background afresh.
 */
#include "KVView.h"

#include "AppTheme.h"

namespace kit {

KVView::KVView(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    colors_ = std::make_unique<KVThemeColors>(std::nullopt, AppTheme::viewBackgroundColor(), this);
}

void KVView::applyNightVisionColors(KVThemeColors& /*colors*/) { setBackgroundColor(AppTheme::viewBackgroundColor()); }

bool KVView::setBackgroundColor(const QColor& color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, color);
    setPalette(palette);
    return true;
}

}  // namespace kit
