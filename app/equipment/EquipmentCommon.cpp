#include "EquipmentCommon.h"

#include <ChartView.h>
#include <ChartViewController.h>
#include <Settings.h>

#include <QCoreApplication>

namespace equipment {

QString Tr(const char* text) { return QCoreApplication::translate("Equipment", text); }

void ApplyFOVsAndRedraw()
{
    app::ChartViewController* controller = app::ChartViewController::currentController();
    if (!controller) return;
    if (controller->settings()) controller->settings()->applyFOVs();
    if (controller->chartView()) controller->chartView()->setNeedsDisplay();
}

}  // namespace equipment
