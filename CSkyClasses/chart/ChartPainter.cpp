// The chart's painter: its buffers, made once, and the beginning of each frame.
#include "ChartPainter.h"

#include "BasicLighting.h"
#include "CTessellator.h"

void ChartPainter::TessellatorDeleter::operator()(CTessellator* t) const { delete t; }

ChartPainter::ChartPainter()
{
    vertices.positions.reset(new float[2 * kVertexCapacity]);
    vertices.texCoords.reset(new float[2 * kVertexCapacity]);
    vertices.colors.reset(new float[4 * kVertexCapacity]);
    vertices.polygon.reset(new Vector3[kPolygonCapacity]);
    labels.rects.reset(new float[4 * kLabelRectCapacity]());
}

ChartPainter::~ChartPainter() = default;

void ChartPainter::beginFrame(double width, double height, int maxTextureSizeOfFrame)
{
    // View pixels, (0, 0) at the top left, onto the clip square with y pointing down.
    GLMatrix4 modelView;
    GLMatrix4Identity(&modelView);
    GLMatrix4Ortho(&projection, -1, 1, -1, 1, -1, 1);
    GLMatrix4Translate(&projection, -width / 2, -height / 2, 0);
    GLMatrix4Scale(&projection, 2 / width, -2 / height, 1);
    GLMatrix4RefreshFloats(&projection);
    SetBasicLightingTransforms(modelView, projection);
    maxTextureSize = maxTextureSizeOfFrame;
    clearLabelRects();
}
