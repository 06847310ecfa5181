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
    mechanics_.setFieldOfView(angle);
    noteChange(ChartRevision::kView);
}

void CSkyChart::setProjection(int code)
{
    mechanics_.setProjection(code);
    noteChange(ChartRevision::kView);
}

void CSkyChart::setDisplayRotation(double rotation)
{
    mechanics_.setDisplayRotation(rotation);
    noteChange(ChartRevision::kView);
}

void CSkyChart::setDisplayCenterVector(const Vector3* direction)
{
    mechanics_.setDisplayCenterVector(direction);
    noteChange(ChartRevision::kView);
}

void CSkyChart::setFlippedHoriz(bool flag)
{
    mechanics_.setFlippedHoriz(flag);
    noteChange(ChartRevision::kView);
}

void CSkyChart::setFlippedVert(bool flag)
{
    mechanics_.setFlippedVert(flag);
    noteChange(ChartRevision::kView);
}

void CSkyChart::setViewport(float left, float top, float right, float bottom, float extra0, float extra1, float extra2,
                            float extra3)
{
    // The view sets its viewport before every frame: only a new rectangle is a change.
    const float before[8] = {mechanics_.getViewportLeft(),   mechanics_.getViewportTop(),
                             mechanics_.getViewportRight(),  mechanics_.getViewportBottom(),
                             mechanics_.getViewportExtra0(), mechanics_.getViewportExtra1(),
                             mechanics_.getViewportExtra2(), mechanics_.getViewportExtra3()};
    mechanics_.setViewport(left, top, right, bottom, extra0, extra1, extra2, extra3);
    const float after[8] = {mechanics_.getViewportLeft(),   mechanics_.getViewportTop(),
                            mechanics_.getViewportRight(),  mechanics_.getViewportBottom(),
                            mechanics_.getViewportExtra0(), mechanics_.getViewportExtra1(),
                            mechanics_.getViewportExtra2(), mechanics_.getViewportExtra3()};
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
    mechanics_.CSkyMechanics::setTimeZone(offsetDays);
    noteChange(ChartRevision::kTime);
}
