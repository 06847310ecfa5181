// The camera frame layer: the camera's picture over the viewport, under the telescope's and the
// diagram's overlays, uploaded as a texture for the frame and deleted after it.
#include "ChartFrameGL.h"
#include "ChartLayers.h"
#include "ChartPainter.h"
#include "CSkyChart.h"
#include "EngineBridge.h"

#include <cstdio>

void ChartLayers::CameraBackground::draw(CSkyChart& c, ChartPainter& p, const Frame&)
{
    c.noteFrameStep("drawCameraBackground");
    drawFrame(c, p);
}

bool ChartLayers::CameraBackground::drawFrame(CSkyChart& c, ChartPainter& p)
{
    const unsigned char* pixels = GetCameraImageData();
    if (!pixels) return false;
    const int width = GetCameraImageWidth(), height = GetCameraImageHeight();
    int error = 0;
    uint32_t texture = chartframegl::UploadBGRATexture(pixels, width, height, &error);
    if (!texture) {
        fprintf(stderr, "GImageToGLTexture(): error %d (%s)\n", error, chartframegl::ErrorText(error));
        return false;
    }
    p.setColor(1, 1, 1, 1);
    // Two triangles over the viewport; the frame's first pixel row lies along the top edge.
    const float l = c.mechanics_.getViewportLeft(), t = c.mechanics_.getViewportTop(),
                r = c.mechanics_.getViewportRight(), b = c.mechanics_.getViewportBottom();
    const float corners[6][4] = {{l, b, 0, 1}, {r, b, 1, 1}, {l, t, 0, 0}, {r, b, 1, 1}, {l, t, 0, 0}, {r, t, 1, 0}};
    float* positions = p.vertices.positions.get();
    float* texCoords = p.vertices.texCoords.get();
    for (int i = 0; i < 6; i++) {
        positions[2 * i] = corners[i][0];
        positions[2 * i + 1] = corners[i][1];
        texCoords[2 * i] = corners[i][2];
        texCoords[2 * i + 1] = corners[i][3];
    }
    p.vertices.count = 6;
    c.drawTexturedTriangles(texture);
    p.vertices.count = 0;
    chartframegl::DeleteTexture(texture);
    return true;
}

bool CSkyChart::drawCameraBackground() { return layers_->cameraBackground.drawFrame(*this, painter_); }
