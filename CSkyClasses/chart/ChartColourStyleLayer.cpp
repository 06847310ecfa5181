// The colour style layer: the finished picture inverted, then made red for night vision, as the
// chart's colour style asks.
#include "ChartLayers.h"
#include "ChartPainter.h"
#include "CSkyChart.h"

#include <GLES3/gl3.h>

void ChartLayers::ColourStyle::draw(CSkyChart& c, ChartPainter& p, const Frame&)
{
    const float left = c.mechanics_.getViewportLeft(), top = c.mechanics_.getViewportTop();
    const float right = c.mechanics_.getViewportRight(), bottom = c.mechanics_.getViewportBottom();
    const auto style = static_cast<ChartColorStyle>(c.colorStyle());
    if (IsInverted(style)) {
        c.noteFrameStep("invertChartColors");
        invert(p, left, top, right, bottom);
    }
    if (IsRed(style)) {
        c.noteFrameStep("applyNightVisionFilter");
        redden(p, left, top, right, bottom);
    }
}

namespace {

// The two colour filters rewrite the colour channels only: the frame's alpha stays as drawn
// (opaque), or the inverted sky would come out transparent and the window behind would show.
void FillBlended(ChartPainter& p, const float* rgb, GLenum source, GLenum destination, float left, float top,
                 float right, float bottom)
{
    p.setColor(rgb[0], rgb[1], rgb[2], 1);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(source, destination, GL_ZERO, GL_ONE);
    p.fillRect(true, left, top, right, bottom);
    glDisable(GL_BLEND);
}

}  // namespace

void ChartLayers::ColourStyle::invert(ChartPainter& p, float left, float top, float right, float bottom)
{
    const float white[3] = {1, 1, 1};
    FillBlended(p, white, GL_ONE_MINUS_DST_COLOR, GL_ZERO, left, top, right, bottom);
}

void ChartLayers::ColourStyle::redden(ChartPainter& p, float left, float top, float right, float bottom)
{
    const float red[3] = {1, 0, 0};
    FillBlended(p, red, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, left, top, right, bottom);
}

// ---- The chart's colour filters

void CSkyChart::invertChartColors(float left, float top, float right, float bottom)
{
    ChartLayers::ColourStyle::invert(painter_, left, top, right, bottom);
}

void CSkyChart::applyNightVisionFilter(float left, float top, float right, float bottom)
{
    ChartLayers::ColourStyle::redden(painter_, left, top, right, bottom);
}
