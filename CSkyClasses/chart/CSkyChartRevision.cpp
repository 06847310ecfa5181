// The chart's revisions: the view setters of the projection (the viewport among them), the
// labels' excluded rectangles and the clock's zone, counted as changes, and the one place where a
// change marks the sky changed for the next frame.
#include "CSkyChart.h"

#include <algorithm>
#include <iterator>

void CSkyChart::noteChange(unsigned changes)
{
    frame_.skyChanged = true;
    revision_.bump(changes);
}

void CSkyChart::setFieldOfView(double angle)
{
    CSkyProjection::setFieldOfView(angle);
    noteChange(ChartRevision::kView);
}

void CSkyChart::setProjection(int code)
{
    CSkyProjection::setProjection(code);
    noteChange(ChartRevision::kView);
}

void CSkyChart::setDisplayRotation(double rotation)
{
    CSkyProjection::setDisplayRotation(rotation);
    noteChange(ChartRevision::kView);
}

void CSkyChart::setDisplayCenterVector(const Vector3* direction)
{
    CSkyProjection::setDisplayCenterVector(direction);
    noteChange(ChartRevision::kView);
}

void CSkyChart::setFlippedHoriz(bool flag)
{
    CSkyProjection::setFlippedHoriz(flag);
    noteChange(ChartRevision::kView);
}

void CSkyChart::setFlippedVert(bool flag)
{
    CSkyProjection::setFlippedVert(flag);
    noteChange(ChartRevision::kView);
}

void CSkyChart::setViewport(float left, float top, float right, float bottom, float extra0, float extra1, float extra2,
                            float extra3)
{
    // The view sets its viewport before every frame: only a new rectangle is a change.
    const float before[8] = {getViewportLeft(),   getViewportTop(),    getViewportRight(),  getViewportBottom(),
                             getViewportExtra0(), getViewportExtra1(), getViewportExtra2(), getViewportExtra3()};
    CSkyProjection::setViewport(left, top, right, bottom, extra0, extra1, extra2, extra3);
    const float after[8] = {getViewportLeft(),   getViewportTop(),    getViewportRight(),  getViewportBottom(),
                            getViewportExtra0(), getViewportExtra1(), getViewportExtra2(), getViewportExtra3()};
    if (!std::equal(std::begin(before), std::end(before), std::begin(after))) noteChange(ChartRevision::kView);
}

void CSkyChart::setLabelExclusionRects(std::vector<ExcludedRect> rects)
{
    if (rects == painter_.labels.exclusions) return;
    painter_.labels.exclusions = std::move(rects);
    noteChange(ChartRevision::kView);
}

void CSkyChart::setTimeZone(double offsetDays)
{
    CSkyMechanics::setTimeZone(offsetDays);
    noteChange(ChartRevision::kTime);
}
