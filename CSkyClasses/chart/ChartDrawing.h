// Small helpers of the chart's flat drawing that need no chart.
#pragma once

// Rectangles are four floats: left, top, width, height. A point is inside when it lies strictly
// within the edges.
bool PointInRect(const float* rect, float x, float y);
bool RectContainsPoint(const float* point, const float* rect);
