#include "SelectionMarkerView.h"

#include "ChartView.h"
#include "Context.h"
#include "CSkyChart.h"
#include "CSkyObject.h"
#include "SkyObjects.h"

#include <cmath>

namespace app {

namespace {
// Room for the reticle's stroke beyond its outer radius, in pixels.
constexpr double kStrokeMargin = 4;

bool MarkerDrawn(const CSkyChart* chart)
{
    return std::isfinite(chart->selectedScreenRadius()) && chart->selectedScreenRadius() >= 0;
}
}  // namespace

SelectionMarkerView::SelectionMarkerView()
{
    setUserInteractionEnabled(false);
    setHidden(true);
    setAlpha(0);
}

void SelectionMarkerView::drawRect(gfx::Context& context, const ui::Rect&)
{
    CSkyChart* chart = chartView_ ? chartView_->chart() : nullptr;
    CSkyObject* selected = chart ? chart->selectedObject() : nullptr;
    if (!selected || !MarkerDrawn(chart)) return;
    // The chart works in pixels: undo the points-to-pixels scale while it draws.
    const double s = chartView_->scaleFactor();
    context.save();
    context.scale(1 / s, 1 / s);
    chart->painter().pen.context = &context;
    chart->drawSelectedObjectMarker(selected, nullptr, chart->selectedScreenX(), chart->selectedScreenY(),
                                    chart->selectedScreenRadius());
    chart->painter().pen.context = nullptr;
    context.restore();
}

ui::Rect SelectionMarkerView::paintedRect() const
{
    CSkyChart* chart = chartView_ ? chartView_->chart() : nullptr;
    CSkyObject* selected = chart ? chart->selectedObject() : nullptr;
    if (!selected || !MarkerDrawn(chart)) return {};
    const int type = CSkyObject::getType(selected);
    if (type == kTypeConstellation || type == kTypeAsterism) return bounds();
    // The reticle reaches out to twice the symbol's half size beyond the radius (planetary
    // nebulae are marked at twice their radius).
    const double radius = chart->selectedScreenRadius() * (type == kTypePlanetaryNebula ? 2 : 1);
    const double reach = (chart->screen().symbolSize + radius + kStrokeMargin) / chartView_->scaleFactor();
    const double x = chart->selectedScreenX() / chartView_->scaleFactor();
    const double y = chart->selectedScreenY() / chartView_->scaleFactor();
    return {x - reach, y - reach, 2 * reach, 2 * reach};
}

}  // namespace app
