// The chart's side of the flat drawing, which its painter does (ChartPainterDrawing.cpp): the
// screen scale, the end-of-frame colour filters and the submission of a layer's recording.
#include "ChartLayers.h"
#include "CSkyChart.h"
#include "CTextAtlas.h"

#include <GLES3/gl3.h>

#include <algorithm>

bool PointInRect(const float* rect, float x, float y)
{
    return x > rect[0] && y > rect[1] && x < rect[0] + rect[2] && y < rect[1] + rect[3];
}

bool RectContainsPoint(const float* point, const float* rect) { return PointInRect(rect, point[0], point[1]); }

// ---- State

void CSkyChart::setScreenScale(float scale)
{
    if (scale == painter_.scale) return;
    painter_.scale = scale;
    screen_.symbolSize = 16.0f * scale;
    layers_->stars.state.textureDirty = true;
    noteChange(ChartRevision::kView);
}

// ---- GL submission

// ---- Paths

// ---- Polygons

// ---- Shapes

void CSkyChart::fillRect(float left, float top, float right, float bottom) { fillRect(true, left, top, right, bottom); }
