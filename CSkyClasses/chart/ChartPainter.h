// The chart's painter: what a frame draws with, and the flat drawing itself. It holds the view
// that places sky vectors on the screen (the chart's projection), the screen scale and colour
// style, the pen (colour, line width, the 2-D context of the export path, the tessellator of
// filled polygons), the label placer (fonts, glyph atlases and the rectangles the frame's labels
// occupy), the GL batches (the vertex buffers every pass fills and the draw list a layer records
// into) and the frame's projection from view pixels to clip space. Its drawing operations
// (ChartPainterDrawing.cpp) draw paths, polygons, shapes and markers with them. The chart owns one
// painter; every frame begins it anew from the frame's viewport (beginFrame), and the frame's
// layers receive it in update() and draw(). The buffers and atlases are kept between frames, so
// that a frame allocates nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ChartDrawList.h"
#include "ChartStyle.h"
#include "CTextAtlas.h"
#include "GLMatrix4.h"
#include "SkyMath.h"

class CSkyProjection;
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
    // Parts of the view covered by the screen's bars (pixels: left, top, width, height).
    struct ExcludedRect {
        float x, y, width, height;
        bool operator==(const ExcludedRect&) const = default;
    };
    // The label placer: the font, the glyph atlases made for it, the placed-label rectangles
    // (centre x, centre y, half width, half height), the parts of the view no label may cover,
    // whether drawn labels record the selection's and its rectangle (left, top, width, height;
    // -1 when none).
    struct LabelState {
        char fontName[32] = "Arial";
        float fontSize = 12.0f;
        std::unique_ptr<CTextAtlas> atlases[kMaxTextAtlases];
        int atlasCount = 0;
        std::unique_ptr<float[]> rects;
        int rectCount = 0;
        std::vector<ExcludedRect> exclusions;
        bool recordRect = false;
        float selectedRect[4] = {-1, -1, -1, -1};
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
    // Submits what was recorded with the same GL calls in the same order, the pen's colour and
    // width set again on the way, and lets go of the atlases retired meanwhile.
    void submitRecording();
    // The GL submission of textured triangles from the given arrays (count vertices).
    void submitTextureTriangles(uint32_t texture, const float* tint, uint16_t flags, int count, const float* positions,
                                const float* texCoords, const float* colors);
    bool recording() const { return drawList.recording() && !pen.context; }

    void clearLabelRects() { labels.rectCount = 0; }
    // Tells the draw hook about a GL draw.
    void noteDraw(int primitive, int count, const float* positions) const
    {
        if (drawHook) drawHook(drawContext, primitive, count, positions);
    }

    // ---- Flat drawing (ChartPainterDrawing.cpp). Screen values are pixels, y downwards. With a
    // 2-D context set (the export path) shapes and paths go there; otherwise through GL and the
    // lighting program, batched in the vertex buffers (into the draw list while recording).
    // A colour as the colour style shows it (grey or red styles take its luminance).
    void styleColor(const float* in, float* out) const;
    void setColor(float red, float green, float blue, float alpha);
    void setLineWidth(float width);
    // Blending and flat shading of the pen, recorded while the pen records.
    void penBlend(int source, int destination);
    void penBlendOff();
    void useFlatShading();
    // Draws count vertices of the position buffer (and colours when colored) with a primitive.
    void drawPositions(int primitive, int count, bool colored);
    // The GL submission of count vertices from the given arrays (colours when colored).
    void submitPositions(int primitive, int count, bool colored, const float* positions, const float* colors);

    // Paths: sky vectors placed by the view, or screen points; a great circle in steps of at
    // most 5 degrees; the stroke draws and empties the queued segments.
    bool moveTo(const Vector3* v, float* x = nullptr, float* y = nullptr);
    bool lineTo(const Vector3* v, float* x = nullptr, float* y = nullptr);
    void moveToXY(float x, float y);
    void lineToXY(float x, float y);
    int drawGreatCircle(const Vector3* from, const Vector3* to);
    int greatCircleTo(const Vector3* to);
    void strokePath();
    // A wide line as four triangles fading to transparent at its edges (halfWidth pixels).
    void addThickSegment(float x1, float y1, float x2, float y2, const float* color, float halfWidth);
    // The screen x of a point moved by one map width to the other side of the viewport centre.
    float wrapX(float x) const;
    // Queues one triangle of positions (3 x 2) and colours (3 x 4); false when the buffers are full.
    bool addColorTriangle(const float* positions, const float* colors);
    // Whether a triangle starting at vertex count would overflow the buffers (said on stderr).
    static bool queueFull(int count);

    // Polygons: points held, then filled through the tessellator (non-zero winding).
    bool beginPolygon(const Vector3* v);
    void beginPolygonXY(float x, float y);
    bool addPolygonPoint(const Vector3* v);
    void addPolygonPointXY(float x, float y);
    void fillPolygon(bool close);
    // The tessellator's reports while a polygon is filled.
    void tessBegin(int primitive);
    void tessVertex(const double* v);
    void tessEnd();
    const double* tessCombine(const double* coords);

    // Shapes and markers.
    void fillRect(bool fill, float x1, float y1, float x2, float y2);
    void drawSquare(float x, float y, float halfSide);
    void drawCircle(bool fill, float x, float y, float radius, float dash);
    void drawRotatedEllipse(bool fill, float x, float y, float rx, float ry, float rotation);
    void fillCircleOverlap(float x1, float y1, float r1, float x2, float y2, float r2);
    void drawReticle(float x, float y, float inner, float outer);
    void drawDiamond(float x, float y, float r);
    void drawPlus(float x, float y, float r);
    void strokeSegments(const float (*segments)[4], int count);
    void drawEllipseGL(bool mirrorX, bool mirrorY, bool fill, float left, float top, float width, float height,
                       float rotation);
    void strokeEllipseGL(float left, float top, float width, float height, float dash);
    void fillEllipseSegmentGL(bool mirrorX, bool mirrorY, float left, float top, float width, float height, float start,
                              float sweep);

    // ---- Labels (ChartPainterLabels.cpp). A Bayer designation ("$", the letter, a digit, the
    // rest) shows its Greek letter when greekLetters is set, else the letter's name spelled out.
    void releaseTextAtlases(bool deleteObjects);
    void setLabelFont(const char* name, float points);
    CTextAtlas* findOrCreateAtlas(bool glyphs);
    CTextAtlas* getTextAtlas();
    CTextAtlas* getGlyphAtlas();
    float measureText(const char* text, int length);
    float drawText(const char* text, int length, float x, float y);
    float drawGlyphs(const uint16_t* codes, int count, float x, float y);
    bool labelRectIsFree(float cx, float cy, float halfWidth, float halfHeight) const;
    bool labelClearOfExclusions(float cx, float cy, float halfWidth, float halfHeight) const;
    bool drawLabel(const char* text, int alignment, bool testOverlap, float x, float y, bool greekLetters);
    bool drawLabelAtPosition(const char* text, int position, float x, float y, float distance, bool greekLetters);
    bool drawLabelAround(const char* text, int first, int step, float x, float y, float distance, bool greekLetters);

    // The view that places sky vectors (the chart's projection, set by the chart once), pixels
    // per point and the colour style.
    const CSkyProjection* view = nullptr;
    float scale = 1.0f;
    ChartColorStyle colorStyle = ChartColorStyle::kFullColor;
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
