// The chart screen's desktop side: Escape closes what is in front, and the chart places its
// labels clear of the bars laid over it.
#include "ChartScreen.h"

#include "ChartScreenToolbar.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CoachMarksView.h"
#include "CSkyChart.h"
#include "KVRoundedButton.h"
#include "RadialSelectionMenu.h"
#include "StatusBar.h"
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

std::vector<CSkyChart::ExcludedRect> ChartScreen::labelExclusionRects() const
{
    std::vector<CSkyChart::ExcludedRect> rects;
    ChartView* view = controller_ ? controller_->chartView() : nullptr;
    if (!view || !chartWidget_ || chartWidget_->width() <= 0) return rects;
    // The screen's points to the chart's pixels (the chart widget fills the screen).
    const double s = view->scaleFactor() * view->bounds().width / chartWidget_->width();
    const QWidget* bars[] = {toolbar_, onScreenStatusBar_, timeDateButton_, compassButton_, timeFlowView_};
    for (const QWidget* bar : bars) {
        if (!bar || !bar->isVisible()) continue;
        const QRect r = bar->geometry().translated(-chartWidget_->pos());
        rects.push_back({float(r.x() * s), float(r.y() * s), float(r.width() * s), float(r.height() * s)});
    }
    return rects;
}

void ChartScreen::updateLabelArea()
{
    CSkyChart* chart = controller_ ? controller_->pSkyChart() : nullptr;
    if (!chart) return;
    // New rectangles move the chart's revision, which redraws the view.
    chart->setLabelExclusionRects(labelExclusionRects());
}

}  // namespace app
