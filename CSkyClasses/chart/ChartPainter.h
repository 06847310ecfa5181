// The chart's painter: what a frame draws with. It holds the pen (colour, line width, the 2-D
// context of the export path, the tessellator of filled polygons), the label placer (fonts, glyph
// atlases and the rectangles the frame's labels occupy), the GL batches (the vertex buffers every
// pass fills and the draw list a layer records into) and the frame's projection from view pixels
// to clip space. The chart owns one painter; every frame begins it anew from the frame's viewport
// (beginFrame), and the frame's layers receive it in update() and draw(). The buffers and atlases
// are kept between frames, so that a frame allocates nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ChartDrawList.h"
#include "CTextAtlas.h"
#include "GLMatrix4.h"
#include "SkyMath.h"

class CTessellator;
namespace gfx {
class Context;
}

class ChartPainter {
public:
    static constexpr int kVertexCapacity = 65536;
    static constexpr int kPolygonCapacity = 256;
    static constexpr int kLabelRectCapacity = 1024;
    static constexpr int kMaxTextAtlases = 10;

    // Observes every GL draw of the flat drawing operations (primitive, vertex count, the
    // positions drawn, two floats per vertex), so that geometry can be checked without pixels.
    using DrawHook = void (*)(void* context, int primitive, int count, const float* positions);

    struct TessellatorDeleter {
        void operator()(CTessellator* t) const;
    };
    // The vertex buffers of every pass: positions (2 floats), texture coordinates (2) and colours
    // (4) of up to kVertexCapacity vertices, how many are queued, and the polygon points.
    struct VertexBuffers {
        std::unique_ptr<float[]> positions;
        std::unique_ptr<float[]> texCoords;
        std::unique_ptr<float[]> colors;
        int count = 0;
        std::unique_ptr<Vector3[]> polygon;
        int polygonCount = 0;
    };
    // The pen of the flat drawing: the 2-D context of the export path (null: GL), the line width
    // in points, wide lines as quads, the colour, down after a move, its last point and
    // direction; the tessellator of filled polygons and the primitive it is reporting.
    struct Pen {
        gfx::Context* context = nullptr;
        float lineWidth = 1.0f;
        bool thickLines = false;
        float color[4] = {0, 0, 0, 1};
        bool down = false;
        float point[2] = {0, 0};
        Vector3 lastVector = {0, 0, 0};
        std::unique_ptr<CTessellator, TessellatorDeleter> tessellator;
        int tessPrimitive = 0;
    };
    // The label placer: the font, the glyph atlases made for it, the placed-label rectangles
    // (centre x, centre y, half width, half height) and whether drawn labels record the
    // selection's.
    struct LabelState {
        char fontName[32] = "Arial";
        float fontSize = 12.0f;
        std::unique_ptr<CTextAtlas> atlases[kMaxTextAtlases];
        int atlasCount = 0;
        std::unique_ptr<float[]> rects;
        int rectCount = 0;
        bool recordRect = false;
        // Atlases the cache gave up while the pen recorded: texts recorded with them are drawn
        // before they go.
        std::vector<std::unique_ptr<CTextAtlas>> retired;
    };

    ChartPainter();
    ~ChartPainter();
    ChartPainter(const ChartPainter&) = delete;
    ChartPainter& operator=(const ChartPainter&) = delete;

    // Begins a frame over a view of width x height pixels (the viewport's right and bottom
    // edges): the projection of view pixels (top left origin, y down) onto clip space, loaded
    // into the lighting program, the largest texture size the frame may load, and no label
    // placed yet.
    void beginFrame(double width, double height, int maxTextureSize);

    // A layer's pass run with the pen recording: its GL submissions go to the draw list, which
    // the chart submits later with the same GL calls in the same order. Recording never applies
    // to a 2-D context, which draws at once.
    void beginRecording() { drawList.begin(pen.color, pen.lineWidth); }
    void endRecording() { drawList.end(); }
    bool recording() const { return drawList.recording() && !pen.context; }

    void clearLabelRects() { labels.rectCount = 0; }
    // Tells the draw hook about a GL draw.
    void noteDraw(int primitive, int count, const float* positions) const
    {
        if (drawHook) drawHook(drawContext, primitive, count, positions);
    }

    Pen pen;
    LabelState labels;
    VertexBuffers vertices;
    ChartDrawList drawList;
    DrawHook drawHook = nullptr;
    void* drawContext = nullptr;
    // View pixels to clip coordinates, set by beginFrame.
    GLMatrix4 projection = {};
    int32_t maxTextureSize = 0;
};
