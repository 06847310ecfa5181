/*
 * Colours the bar at construction; a later theme change shows only after another adjustColorScheme
 * call.
 */
#include "ChartViewToolbar.h"

#include "AppTheme.h"

namespace app {

ChartViewToolbar::ChartViewToolbar(ui::Rect frame) : ui::View(frame) { adjustColorScheme(); }

void ChartViewToolbar::adjustColorScheme()
{
    const QColor background = kit::AppTheme::controlBackgroundColor();
    // Alpha goes along, so the theme also sets the background's opacity.
    setBackgroundColor({background.redF(), background.greenF(), background.blueF(), background.alphaF()});
}

}  // namespace app
