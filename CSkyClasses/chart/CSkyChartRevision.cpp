// The chart's revisions: the view setters of the projection and the clock's zone, counted as
// changes, and the one place where a change marks the sky changed for the next frame.
#include "CSkyChart.h"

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

void CSkyChart::setTimeZone(double offsetDays)
{
    CSkyMechanics::setTimeZone(offsetDays);
    noteChange(ChartRevision::kTime);
}
