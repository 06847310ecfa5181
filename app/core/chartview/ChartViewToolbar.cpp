#include "ChartViewToolbar.h"

#include "ZenitharaAppDelegate.h"

namespace app {

ChartViewToolbar::ChartViewToolbar(ui::Rect frame) : ui::View(frame) { adjustColorScheme(); }

void ChartViewToolbar::adjustColorScheme() { setBackgroundColor(ZenitharaAppDelegate::controlBackgroundColor()); }

}  // namespace app
