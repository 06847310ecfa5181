/*
 * Looks up equipment texts in Qt's translator and refreshes a chart's indicators.
 */
#include "EquipmentCommon.h"

#include <ChartModel.h>
#include <Settings.h>

#include <QCoreApplication>

namespace equipment {

QString Tr(const char* text) { return QCoreApplication::translate("Equipment", text); }

void ApplyFOVsAndRedraw(app::ChartModel& model)
{
    if (!model.isAttached()) return;
    // Missing settings skip only this step; the frame is still requested.
    if (app::Settings* settings = model.settings()) settings->applyFOVs();
    model.requestFrame();
}

}  // namespace equipment
