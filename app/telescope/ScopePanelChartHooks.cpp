/*
 * Fills the panel's hooks with closures that look up the sky chart or its view through the
 * controller at the time of each call, and one that only shows an alert.
 */
#include "ScopePanelChartHooks.h"

#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "Utility.h"

namespace app {

void JoinScopePanelToChart(ScopeControlViewController::ChartHooks& hooks, ChartViewController& controller)
{
    ChartViewController* chart = &controller;
    hooks.locateGuide = [chart] {
        // With no sky chart yet, the guide reads as off.
        const CSkyChart* sky = chart->pSkyChart();
        return sky && sky->screen().showSelectionPointer;
    };
    hooks.setLocateGuide = [chart](bool on) {
        CSkyChart* sky = chart->pSkyChart();
        if (!sky) return;
        sky->screen().showSelectionPointer = on;
        // Setting the flag draws nothing by itself, hence the frame request.
        chart->requestFrame();
    };
    hooks.startPanToTelescope = [chart] {
        if (ChartView* view = chart->chartView()) view->startPanToTelescope();
    };
    hooks.showAlertWithMessage = [](const std::string& message) {
        kit::Utility::showAlertWithMessage(QString::fromStdString(message));
    };
}

}  // namespace app
