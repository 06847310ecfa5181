// The chart screen's side of the desktop's keys: Escape closes what is in front.
#include "ChartScreen.h"

#include "ChartViewController.h"
#include "CoachMarksView.h"
#include "RadialSelectionMenu.h"
#include "TimeDateEditViewController.h"
#include "TimeFlowUnitsViewController.h"
#include "TimeFlowView.h"

namespace app {

bool ChartScreen::closeFrontmost()
{
    // The hints cover everything else: Escape ends them as their last click would.
    // (The overlay declares no meta-object of its own, so it is told by its C++ type.)
    for (QObject* child : children()) {
        auto* hints = dynamic_cast<CoachMarksView*>(child);
        if (!hints || !hints->isVisible()) continue;
        hints->hide();
        hints->deleteLater();
        return true;
    }
    if (timeFlowView_->timeDateEditor() && timeFlowView_->timeDateEditor()->isVisible()) {
        timeFlowView_->dismissTimeDateEdit();
        return true;
    }
    if (timeFlowView_->unitsPanel() && timeFlowView_->unitsPanel()->isVisible()) {
        timeFlowView_->hideTimeFlowUnitsView();
        return true;
    }
    if (controller_ && controller_->onScreenSelectionMenuShowing() && radialMenu_ && radialMenu_->isVisible()) {
        controller_->hideOnScreenSelectionMenu(true);
        return true;
    }
    if (hideMenus()) return true;
    if (timeFlowView_->isShown()) {
        timeFlowView_->showTimeFlow(false);
        return true;
    }
    return false;
}

}  // namespace app
