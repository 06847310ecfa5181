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

// ---- End-of-frame filters

// The two colour filters rewrite the colour channels only: the frame's alpha stays as drawn
// (opaque), or the inverted sky would come out transparent and the window behind would show.
void CSkyChart::invertChartColors(float left, float top, float right, float bottom)
{
    setColor(1, 1, 1, 1);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE_MINUS_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
    fillRect(true, left, top, right, bottom);
    glDisable(GL_BLEND);
}

void CSkyChart::applyNightVisionFilter(float left, float top, float right, float bottom)
{
    setColor(1, 0, 0, 1);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    fillRect(true, left, top, right, bottom);
    glDisable(GL_BLEND);
}
