// The transparent overlay of the chart view on which the selection circle is repainted from the
// place, and with the radius, that the last GL frame saved, so that pulsing and showing the
// marker need no chart frame. It never takes touches. Its alpha is 0.6 while the marker pulses
// and 0 when the pulse stops.
#pragma once

#include "View.h"

namespace app {

class ChartView;

class SelectionMarkerView : public ui::View {
public:
    SelectionMarkerView();
    void setChartView(ChartView* view) { chartView_ = view; }
    ChartView* chartView() const { return chartView_; }

    // The selected object's marker through the chart's 2-D drawing; nothing without a chart, a
    // selection or a marker drawn by the last frame.
    void drawRect(gfx::Context& context, const ui::Rect& rect) override;
    // Around the marker; the whole view for figures (constellations, asterisms).
    ui::Rect paintedRect() const override;

private:
    ChartView* chartView_ = nullptr;
};

}  // namespace app
