// The painter's flat drawing: colour and line state, paths of projected sky vectors and of
// screen points, great circles, polygons filled through the tessellator, circles, ellipses and
// markers. GL drawing goes through the lighting program and the painter's preallocated vertex
// buffers (into the draw list while the pen records); with a 2-D context set (the export path)
// the same operations draw into that context. Sky vectors are placed by the frame's view.
#include "BasicLighting.h"
#include "ChartPainter.h"
#include "Context.h"
#include "CSkyProjection.h"
#include "CTessellator.h"
#include "CTextAtlas.h"
#include "FrameFingerprint.h"
#include "SkyConstants.h"
#include "TextureBatch.h"
#include "TGLSLProgram.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Great circles are drawn in steps of at most 5 degrees.
constexpr double kGreatCircleStep = 5.0 * kDegToRad;
// A full turn is cut into at most this many chords, 5 degrees each at the limit. Solid outlines
// and filled ellipses use fewer when they are small, a dashed outline takes its count from the
// dash length instead, and an ellipse segment gets a share of this number in proportion to its
// sweep.
constexpr int kMaxEllipseSegments = 72;
// The last vertex at which a whole triangle still fits in the buffers.
constexpr int kLastTriangleStart = ChartPainter::kVertexCapacity - 4;

// The lighting program when it can draw; null otherwise (no GL drawing then).
TGLSLProgram* FlatProgram()
{
    // The program is asked for at each call instead of being kept, so callers must be ready for
    // null every time and skip their GL work then.
    TGLSLProgram* program = BasicLightingProgram();
    return program && program->IsUsable() ? program : nullptr;
}

gfx::Color ContextColor(const float* c) { return {c[0], c[1], c[2], c[3]}; }

}  // namespace

bool ChartPainter::queueFull(int count)
{
    if (count <= kLastTriangleStart) return false;
    fputs("CSkyChart::addTextureTriangle() adding more points than buffer allocation; ignoring triangle.\n", stderr);
    return true;
}

// A refused triangle leaves the queue and its count as they were, so what is already queued can
// still be drawn. Positions and colours go in at the same vertex index to keep the two arrays in
// step: with 3 vertices queued, the triangle starts at float 6 of the positions and float 12 of
// the colours.
bool ChartPainter::addColorTriangle(const float* positions, const float* colors)
{
    if (queueFull(vertices.count)) return false;
    memcpy(vertices.positions.get() + 2 * vertices.count, positions, 6 * sizeof(float));
    memcpy(vertices.colors.get() + 4 * vertices.count, colors, 12 * sizeof(float));
    vertices.count += 3;
    return true;
}

void ChartPainter::styleColor(const float* in, float* out) const
{
    if (colorStyle == ChartColorStyle::kFullColor) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        return;
    }
    // The luminance is worked out before anything is written, so in and out may be the same array.
    // For (1, 0.5, 0) it is 0.3 + 0.3 = 0.6, which becomes (0.6, 0, 0) in the red style and (0.6,
    // 0.6, 0.6) in grey. Only three floats are written; alpha stays with the caller.
    const float l = static_cast<float>(0.3 * double(in[0]) + 0.6 * double(in[1]) + 0.1 * double(in[2]));
    out[0] = l;
    out[1] = colorStyle == ChartColorStyle::kRed ? 0.0f : l;
    out[2] = colorStyle == ChartColorStyle::kRed ? 0.0f : l;
}

// The colour is stored in the pen whichever way it is sent on, because wide lines copy it into
// their vertices, fills look at its alpha to decide on blending, and submitPositions puts it back
// after a coloured draw.
void ChartPainter::setColor(float red, float green, float blue, float alpha)
{
    pen.color[0] = red;
    pen.color[1] = green;
    pen.color[2] = blue;
    pen.color[3] = alpha;
    if (recording()) {
        drawList.addColor(pen.color);
    } else if (pen.context) {
        pen.context->setFillColor(ContextColor(pen.color));
        pen.context->setStrokeColor(ContextColor(pen.color));
    } else if (TGLSLProgram* program = FlatProgram()) {
        program->SetAttrib4f("a_Color", red, green, blue, alpha);
    }
}

void ChartPainter::setLineWidth(float width)
{
    // A width that is not a number would spread into the corners of wide segments, so it becomes
    // 1.
    if (std::isnan(width)) width = 1.0f;
    // The pen and the draw list hold the width in points. The scale is applied only where the
    // width reaches GL or the context, so a recorded width is scaled once, when submitRecording
    // passes it through here again.
    pen.lineWidth = width;
    if (recording())
        drawList.addLineWidth(width);
    else if (pen.context)
        pen.context->setLineWidth(width * scale);
    else if (FlatProgram())
        glLineWidth(width * scale);
}

void ChartPainter::penBlend(int source, int destination)
{
    if (recording()) {
        drawList.addBlend(source, destination);
        return;
    }
    glEnable(GL_BLEND);
    glBlendFunc(static_cast<GLenum>(source), static_cast<GLenum>(destination));
}

void ChartPainter::penBlendOff()
{
    if (recording()) {
        drawList.addBlendOff();
        return;
    }
    glDisable(GL_BLEND);
}

void ChartPainter::useFlatShading()
{
    if (recording()) {
        drawList.addFlatShading();
        return;
    }
    // Flat drawing takes its colour from a_Color alone, so both texture and material are switched
    // off.
    if (TGLSLProgram* program = FlatProgram()) {
        program->SetUniform1i("u_UseTexture", 0);
        program->SetUniform1i("u_UseMaterial", 0);
    }
}

void ChartPainter::drawPositions(int primitive, int count, bool colored)
{
    // An empty batch is dropped here, before it can reach the draw list, the draw hook or GL.
    if (count <= 0) return;
    if (recording()) {
        drawList.addPositions(primitive, count, colored, vertices.positions.get(), vertices.colors.get());
        return;
    }
    submitPositions(primitive, count, colored, vertices.positions.get(), vertices.colors.get());
}

void ChartPainter::submitPositions(int primitive, int count, bool colored, const float* positions, const float* colors)
{
    // The hook is told before the program is looked up, so geometry can be observed even when
    // there is nothing to draw with.
    if (drawHook) drawHook(drawContext, primitive, count, positions);
    TGLSLProgram* program = FlatProgram();
    if (!program) return;
    // The vertices and the pen's colour describe the draw.
    const FrameFingerprint::Described described;
    if (FrameFingerprint::active()) {
        FrameFingerprint::addValue(pen.color);
        FrameFingerprint::add(positions, sizeof(float) * 2 * size_t(count));
        if (colored) FrameFingerprint::add(colors, sizeof(float) * 4 * size_t(count));
    }
    // Client-side arrays need the default vertex array and no bound array buffer.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    program->SetAttribPointer("a_Position", 2, GL_FLOAT, false, 0, positions);
    if (colored) program->SetAttribPointer("a_Color", 4, GL_FLOAT, false, 0, colors);
    DrawBasicLightingArrays(static_cast<GLenum>(primitive), 0, count);
    // The attribute arrays are switched off again because they point at the caller's memory, which
    // a later draw must not read by accident.
    program->DisableAttrib("a_Position");
    if (colored) {
        program->DisableAttrib("a_Color");
        // The constant colour of the attribute was overwritten by nothing, but restore it so
        // that later flat drawing keeps the current colour.
        program->SetAttrib4f("a_Color", pen.color[0], pen.color[1], pen.color[2], pen.color[3]);
    }
}

// The map repeats every full turn, and the view's x scale is in pixels per radian, so one map
// width is a full turn times that scale; fabs is there because a mirrored view has a negative
// scale. With a width of 1000 and the centre at 500, x = 40 becomes 1040 and x = 950 becomes -50.
// A point exactly on the centre moves right.
float ChartPainter::wrapX(float x) const
{
    const float width = static_cast<float>(kTwoPiFull / fabs(view->getScaleX()));
    return x > view->getViewportCenterX() ? x - width : x + width;
}

// Starts a new piece of path at a sky vector. In a 2-D context the pending path is stroked first;
// with GL the queued segments stay until strokePath. A point that can't be seen lifts the pen, so
// the next lineTo only moves there unless the projection is cylindrical. The vector is remembered
// either way, as the start of a following greatCircleTo.
bool ChartPainter::moveTo(const Vector3* v, float* outX, float* outY)
{
    float x = 0, y = 0;
    const bool visible = view->project(v, &x, &y);
    pen.down = visible;
    if (pen.context) {
        pen.context->stroke();
        pen.context->moveTo(x, y);
    } else if (visible) {
        pen.point[0] = x;
        pen.point[1] = y;
    }
    pen.lastVector = *v;
    if (outX) *outX = x;
    if (outY) *outY = y;
    return visible;
}

// Outside the two cylindrical projections a segment is drawn only when both its ends are visible;
// otherwise the pen just moves to the new point. The cylindrical ones draw without asking for
// visibility, but split a segment that runs over the edge of the map. In each case the point, the
// vector and the visibility become the start of the next segment.
bool ChartPainter::lineTo(const Vector3* v, float* outX, float* outY)
{
    float x = 0, y = 0, depth = 0;
    const bool visible = view->projectWithDepth(v, &x, &y, &depth);
    const int projection = view->getDisplayProjection();
    if (projection == kProjectionEquirectangular || projection == kProjectionCentralCylindrical) {
        const float cx = view->getViewportCenterX();
        const bool crosses = (pen.point[0] < cx && x > cx) || (pen.point[0] > cx && x < cx);
        // The ends lie on either side of the viewport centre and the depth is not positive, so the
        // short way between them runs over the map's edge and not through the middle. Joined
        // directly, they would give a streak across the whole view.
        if (!(depth > 0) && crosses) {
            const float penX = pen.point[0], penY = pen.point[1];
            if (pen.context) {
                pen.context->lineTo(wrapX(x), y);
                pen.context->stroke();
                pen.context->moveTo(wrapX(penX), penY);
            } else {
                // The segment is drawn twice, each time with one end moved by a map width. With a
                // width of 1000 and the centre at 500, a line from 950 to 40 is drawn from 950 to
                // 1040 here, and then from -50 to 40 by the common code below, so both edges get
                // their part.
                lineToXY(wrapX(x), y);
                moveToXY(wrapX(penX), penY);
            }
        }
        if (pen.context) {
            pen.context->lineTo(x, y);
            pen.point[0] = x;
            pen.point[1] = y;
        } else {
            lineToXY(x, y);
        }
    } else if (!visible || !pen.down) {
        if (pen.context) {
            pen.context->stroke();
            pen.context->moveTo(x, y);
        }
        pen.point[0] = x;
        pen.point[1] = y;
    } else if (pen.context) {
        pen.context->lineTo(x, y);
        pen.point[0] = x;
        pen.point[1] = y;
    } else {
        lineToXY(x, y);
    }
    pen.down = visible;
    pen.lastVector = *v;
    if (outX) *outX = x;
    if (outY) *outY = y;
    return visible;
}

// Nothing is queued by a move; lineToXY stores the start point of its segment itself.
void ChartPainter::moveToXY(float x, float y)
{
    pen.point[0] = x;
    pen.point[1] = y;
}

void ChartPainter::lineToXY(float x, float y)
{
    if (pen.thickLines) {
        addThickSegment(pen.point[0], pen.point[1], x, y, pen.color, pen.lineWidth * scale);
    } else {
        // Thin lines are separate GL_LINES pairs, so a corner shared by two segments is stored
        // twice and moves need no marker. The buffer holds 32768 such segments; further ones are
        // dropped, while the pen still moves on.
        float* positions = vertices.positions.get();
        if (vertices.count < kVertexCapacity) {
            positions[2 * vertices.count] = pen.point[0];
            positions[2 * vertices.count + 1] = pen.point[1];
            vertices.count++;
            if (vertices.count < kVertexCapacity) {
                positions[2 * vertices.count] = x;
                positions[2 * vertices.count + 1] = y;
                vertices.count++;
            }
        }
    }
    pen.point[0] = x;
    pen.point[1] = y;
}

int ChartPainter::drawGreatCircle(const Vector3* from, const Vector3* to)
{
    moveTo(from);
    return greatCircleTo(to);
}

// Draws from the last vector given to moveTo or lineTo, so one of them must have run since the
// last strokePath, which clears that vector. A short arc is a single lineTo and returns its
// visibility; a longer one returns 1 whether or not its points could be seen.
int ChartPainter::greatCircleTo(const Vector3* to)
{
    const Vector3 from = pen.lastVector;
    const double angle = AngularSeparation(&from, to);
    // The negated test also sends an angle that is not a number to the single straight segment.
    if (!(angle >= kGreatCircleStep)) return lineTo(to) ? 1 : 0;
    Vector3 axis;
    VectorCross(&from, to, &axis);
    VectorNormalize(&axis);
    // Rounding up keeps each step within the limit, and dividing the angle by the count makes the
    // steps equal: an arc of 12 degrees gives 3 steps of 4 degrees.
    const int steps = static_cast<int>(ceil(angle / kGreatCircleStep));
    const double step = angle / steps;
    // Rodrigues' rotation about the axis (perpendicular to from) by step, applied repeatedly.
    const double c = cos(step), s = sin(step);
    Vector3 p = from;
    for (int i = 0; i < steps; i++) {
        Vector3 cross;
        VectorCross(&axis, &p, &cross);
        const double d = VectorDot(&axis, &p);
        Vector3 next = {p.x * c + cross.x * s + axis.x * d * (1 - c), p.y * c + cross.y * s + axis.y * d * (1 - c),
                        p.z * c + cross.z * s + axis.z * d * (1 - c)};
        p = next;
        // The last step uses the given end point and not the rotated one, so rounding gathered
        // over the rotations can't leave a gap there.
        lineTo(i == steps - 1 ? to : &p);
    }
    return 1;
}

// Ends a path: the queued segments become one draw, and the queue is emptied even if it held too
// little to draw. Wide lines need blending for their transparent edges and bring their own vertex
// colours; thin lines use the pen's constant colour and whatever blend state is in force.
void ChartPainter::strokePath()
{
    if (pen.context) {
        pen.context->stroke();
    } else if (vertices.count > 1) {
        if (pen.thickLines) {
            penBlend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            useFlatShading();
            drawPositions(GL_TRIANGLES, vertices.count, true);
            penBlendOff();
        } else {
            drawPositions(GL_LINES, vertices.count, false);
        }
    }
    vertices.count = 0;
    pen.lastVector = {0, 0, 0};
}

// The pen's colour is opaque along the centre line, as far as its alpha goes, and falls to zero
// alpha at distance w on both sides. lineToXY passes the full line width as w: the band is twice
// as wide as the line, but with the fade it carries about the ink of a solid line of that width.
// Each segment queues 12 vertices.
void ChartPainter::addThickSegment(float x1, float y1, float x2, float y2, const float* color, float w)
{
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A segment without length has no direction, and dividing by its length would give corners
    // that are not numbers.
    if (!(length >= 1e-5f)) return;
    // This is the segment's normal, stretched to w. From (0, 0) to (10, 0) with w = 2 it is (0,
    // 2), so the band's edges run at y = 2 and y = -2.
    const float px = -dy / length * w, py = dx / length * w;
    const float fromP[2] = {x1 + px, y1 + py}, toP[2] = {x2 + px, y2 + py};
    const float fromM[2] = {x1 - px, y1 - py}, toM[2] = {x2 - px, y2 - py};
    const float from[2] = {x1, y1}, to[2] = {x2, y2};
    const float in[4] = {color[0], color[1], color[2], color[3]};
    const float out[4] = {color[0], color[1], color[2], 0.0f};
    auto triangle = [&](const float* a, const float* ca, const float* b, const float* cb, const float* c,
                        const float* cc) {
        const float positions[6] = {a[0], a[1], b[0], b[1], c[0], c[1]};
        float colors[12];
        for (int k = 0; k < 4; k++) {
            colors[k] = ca[k];
            colors[4 + k] = cb[k];
            colors[8 + k] = cc[k];
        }
        addColorTriangle(positions, colors);
    };
    triangle(fromP, out, toP, out, from, in);
    triangle(toP, out, from, in, to, in);
    triangle(from, in, to, in, fromM, out);
    triangle(to, in, fromM, out, toM, out);
}

bool ChartPainter::beginPolygon(const Vector3* v)
{
    vertices.polygonCount = 0;
    return v && addPolygonPoint(v);
}

void ChartPainter::beginPolygonXY(float x, float y)
{
    vertices.polygon[0] = {x, y, 0};
    vertices.polygonCount = 1;
}

// A null vector ends the polygon and fills it if it has at least three points. A point that can't
// be projected throws away those held so far and returns false; the caller should stop there,
// since further points would begin a different polygon.
bool ChartPainter::addPolygonPoint(const Vector3* v)
{
    if (!v) {
        if (vertices.polygonCount > 2) fillPolygon(true);
        return true;
    }
    float x = 0, y = 0;
    if (!view->project(v, &x, &y)) {
        vertices.polygonCount = 0;
        return false;
    }
    addPolygonPointXY(x, y);
    return true;
}

void ChartPainter::addPolygonPointXY(float x, float y)
{
    // Points beyond the capacity are dropped without a report, and the polygon is filled from
    // those that fit.
    if (vertices.polygonCount < kPolygonCapacity) vertices.polygon[vertices.polygonCount++] = {x, y, 0};
}

// Hands the held points to the tessellator, which reports back through tessBegin, tessVertex,
// tessCombine and tessEnd; the drawing happens in tessEnd. Those calls use the shared vertex
// buffer, so segments queued but not yet stroked are lost: stroke a path before filling.
void ChartPainter::fillPolygon(bool close)
{
    if (close && vertices.polygonCount < kPolygonCapacity) {
        const Vector3& first = vertices.polygon[0];
        vertices.polygon[vertices.polygonCount++] = {double(float(first.x)), double(float(first.y)), 0};
    }
    if (vertices.polygonCount < 3 || pen.context) return;
    const bool blend = pen.color[3] < 1.0f;
    // Blending must stay on across the whole tessellation, because each primitive is drawn while
    // it runs.
    if (blend) penBlend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!pen.tessellator) pen.tessellator.reset(CTessellator::create());
    vertices.count = 0;
    // The crossing points the tessellator adds are stored after the held points; they must
    // not be counted as held once the fill is over.
    const int held = vertices.polygonCount;
    if (pen.tessellator) pen.tessellator->tessellate(this, vertices.polygon.get(), held);
    vertices.polygonCount = held;
    vertices.count = 0;
    if (blend) penBlendOff();
}

void ChartPainter::tessBegin(int primitive) { pen.tessPrimitive = primitive; }

void ChartPainter::tessVertex(const double* v)
{
    if (vertices.count >= kVertexCapacity) return;
    vertices.positions[2 * vertices.count] = static_cast<float>(v[0]);
    vertices.positions[2 * vertices.count + 1] = static_cast<float>(v[1]);
    vertices.count++;
}

void ChartPainter::tessEnd()
{
    // One polygon may be reported as several primitives. Each is drawn as soon as it ends, and the
    // count goes back to zero so that the next starts at the head of the buffer.
    drawPositions(pen.tessPrimitive, vertices.count, false);
    vertices.count = 0;
}

const double* ChartPainter::tessCombine(const double* coords)
{
    // Crossing points go after the held points while room remains; then into a scratch vertex
    // (the rim of such a polygon is then slightly off at that crossing, but it still fills).
    static Vector3 scratch;
    Vector3 point = {double(float(coords[0])), double(float(coords[1])), 0};
    if (vertices.polygonCount < kPolygonCapacity) {
        vertices.polygon[vertices.polygonCount] = point;
        // The tessellator gets a pointer into the polygon buffer, which has a fixed size and is
        // not reallocated, so the address still holds when the point comes back through
        // tessVertex.
        return &vertices.polygon[vertices.polygonCount++].x;
    }
    scratch = point;
    return &scratch.x;
}

void ChartPainter::fillRect(bool fill, float x1, float y1, float x2, float y2)
{
    if (pen.context) {
        const gfx::Rect r{x1, y1, x2 - x1, y2 - y1};
        if (fill)
            pen.context->fillRect(r);
        else
            pen.context->strokeRect(r);
        return;
    }
    if (fill) {
        useFlatShading();
        float* p = vertices.positions.get();
        // The corners go top left, top right, bottom left, bottom right, the order in which a
        // strip's two triangles cover the rectangle.
        const float strip[8] = {x1, y1, x2, y1, x1, y2, x2, y2};
        for (int i = 0; i < 8; i++) p[i] = strip[i];
        drawPositions(GL_TRIANGLE_STRIP, 4, false);
        vertices.count = 0;
        return;
    }
    // The outline uses the same queue as paths; without this reset, strokePath would also draw
    // segments left there.
    vertices.count = 0;
    moveToXY(x1, y1);
    lineToXY(x1, y2);
    lineToXY(x2, y2);
    lineToXY(x2, y1);
    lineToXY(x1, y1);
    strokePath();
}

void ChartPainter::drawSquare(float x, float y, float h) { fillRect(false, x - h, y - h, x + h, y + h); }

void ChartPainter::drawCircle(bool fill, float x, float y, float r, float dash)
{
    if (pen.context) {
        const gfx::Rect box{x - r, y - r, 2 * r, 2 * r};
        if (fill) {
            pen.context->fillEllipse(box);
        } else if (dash > 0) {
            const double lengths[2] = {dash, dash};
            pen.context->setLineDash(0, lengths);
            pen.context->strokeEllipse(box);
            // The dash is state of the context, so it is cleared again for later strokes to be
            // solid.
            pen.context->setLineDash(0, {});
        } else {
            pen.context->strokeEllipse(box);
        }
        return;
    }
    if (fill)
        drawEllipseGL(false, false, true, x - r, y - r, 2 * r, 2 * r, 0);
    else
        strokeEllipseGL(x - r, y - r, 2 * r, 2 * r, dash);
}

void ChartPainter::drawRotatedEllipse(bool fill, float x, float y, float rx, float ry, float rotation)
{
    const bool mirrorX = view->getScaleX() < 0, mirrorY = view->getScaleY() < 0;
    if (pen.context) {
        pen.context->save();
        // The context applies the last transform to the points first: the ellipse is rotated, then
        // mirrored, then moved to its centre. drawEllipseGL works in the same order.
        pen.context->translate(x, y);
        pen.context->scale(mirrorX ? -1 : 1, mirrorY ? -1 : 1);
        pen.context->rotate(rotation);
        const gfx::Rect box{-rx, -ry, 2 * rx, 2 * ry};
        if (fill)
            pen.context->fillEllipse(box);
        else
            pen.context->strokeEllipse(box);
        pen.context->restore();
        return;
    }
    drawEllipseGL(mirrorX, mirrorY, false, x - rx, y - ry, 2 * rx, 2 * ry, rotation);
}

// Separate segments (x1, y1, x2, y2 each): one stroke each in a 2-D context, one GL stroke.
void ChartPainter::strokeSegments(const float (*segments)[4], int count)
{
    for (int i = 0; i < count; i++) {
        const float* s = segments[i];
        if (pen.context) {
            pen.context->moveTo(s[0], s[1]);
            pen.context->lineTo(s[2], s[3]);
            pen.context->stroke();
        } else {
            moveToXY(s[0], s[1]);
            lineToXY(s[2], s[3]);
        }
    }
    if (!pen.context) strokePath();
}

void ChartPainter::drawReticle(float x, float y, float inner, float outer)
{
    // Four arms point away from the centre and leave a gap of radius inner around the point being
    // marked.
    const float segments[4][4] = {{x - inner, y, x - outer, y},
                                  {x + inner, y, x + outer, y},
                                  {x, y - inner, x, y - outer},
                                  {x, y + inner, x, y + outer}};
    strokeSegments(segments, 4);
}

void ChartPainter::drawDiamond(float x, float y, float r)
{
    const float segments[4][4] = {
        {x, y - r, x + r, y}, {x + r, y, x, y + r}, {x, y + r, x - r, y}, {x - r, y, x, y - r}};
    if (pen.context) {
        pen.context->moveTo(x, y - r);
        // Each segment starts where the one before it ended, so their end points alone trace the
        // diamond as one connected path, back to the top.
        for (const auto& s : segments) pen.context->lineTo(s[2], s[3]);
        pen.context->stroke();
        return;
    }
    strokeSegments(segments, 4);
}

void ChartPainter::drawPlus(float x, float y, float r)
{
    const float segments[2][4] = {{x - r, y, x + r, y}, {x, y - r, x, y + r}};
    strokeSegments(segments, 2);
}

void ChartPainter::drawEllipseGL(bool mirrorX, bool mirrorY, bool fill, float left, float top, float width,
                                 float height, float rotation)
{
    if (!std::isfinite(width) || !std::isfinite(height)) return;
    // The number of chords grows with the width: 10.7 pixels give 20, and from 36 pixels on the
    // limit of 72 holds. At least one is kept, so that the step below doesn't divide by zero.
    int n = 2 * static_cast<int>(width);
    if (n > kMaxEllipseSegments) n = kMaxEllipseSegments;
    if (n < 1) n = 1;
    const double step = kTwoPiFull / n, cs = cos(step), sn = sin(step);
    const double cr = cos(rotation), sr = sin(rotation);
    const double cx = left + width / 2.0, cy = top + height / 2.0;
    const bool thick = pen.thickLines;
    // A fill needs the bare rim points in the position buffer. With wide lines on, lineToXY would
    // queue fading triangles instead, so the setting is put aside and restored after the loop.
    if (fill) pen.thickLines = false;
    vertices.count = 0;
    double c = 1, s = 0;
    for (int i = 0; i <= n; i++) {
        const double u = width / 2.0 * c, v = height / 2.0 * s;
        double ox = u * cr - v * sr, oy = u * sr + v * cr;
        if (mirrorX) ox = -ox;
        if (mirrorY) oy = -oy;
        const float x = static_cast<float>(cx + ox), y = static_cast<float>(cy + oy);
        if (i == 0)
            moveToXY(x, y);
        else
            lineToXY(x, y);
        // The next angle comes from the sum formulas for cosine and sine, so the loop calls
        // neither function. Both new values need the old c, hence the temporary.
        const double nc = c * cs - s * sn;
        s = s * cs + c * sn;
        c = nc;
    }
    if (fill) {
        pen.thickLines = thick;
        const bool blend = pen.color[3] < 1.0f;
        if (blend) penBlend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // The rim was queued as line pairs, so inner points occur twice. In a fan around the first
        // rim point, the repeats only add triangles without area, and since an ellipse is convex
        // the fan covers it exactly.
        drawPositions(GL_TRIANGLE_FAN, vertices.count, false);
        if (blend) penBlendOff();
    } else {
        strokePath();
    }
    vertices.count = 0;
}

void ChartPainter::strokeEllipseGL(float left, float top, float width, float height, float dash)
{
    if (std::isinf(width)) return;
    int count;
    if (dash > 0)
        count = static_cast<int>(std::fmin(3.0 * width / dash, 32767.0));
    else
        count = std::min(2 * static_cast<int>(width), kMaxEllipseSegments);
    // Dashes and gaps alternate, so the number of pieces must be even for the pattern to close
    // where it began.
    if (count % 2) count++;
    if (count < 2) count = 2;
    const double step = kTwoPiFull / count;
    const double cx = left + width / 2.0, cy = top + height / 2.0;
    vertices.count = 0;
    for (int i = 0; i <= count; i++) {
        const float x = static_cast<float>(cx + width / 2.0 * cos(i * step));
        const float y = static_cast<float>(cy + height / 2.0 * sin(i * step));
        // With a dash, even points move and odd ones draw, which leaves out every second piece;
        // without one, only the first point moves.
        const bool move = dash > 0 ? i % 2 == 0 : i == 0;
        if (move)
            moveToXY(x, y);
        else
            lineToXY(x, y);
    }
    strokePath();
}

// Fills the area between an arc and its chord: the fan starts at the arc's first point, not at the
// ellipse's centre. The arc begins at angle start and runs on by sweep, both in radians. A sweep
// of 1 gives ceil(11.46) = 12 pieces; a zero or negative one draws nothing. The points overwrite
// the head of the position buffer, so a queued path must be stroked first.
void ChartPainter::fillEllipseSegmentGL(bool mirrorX, bool mirrorY, float left, float top, float width, float height,
                                        float start, float sweep)
{
    int k = static_cast<int>(ceil(sweep * kMaxEllipseSegments / kTwoPiFull));
    if (k < 1) return;
    if (k + 1 > kVertexCapacity) k = kVertexCapacity - 1;
    const double step = sweep / k, cr = cos(start), sr = sin(start);
    const double cx = left + width / 2.0, cy = top + height / 2.0;
    float* p = vertices.positions.get();
    for (int i = 0; i <= k; i++) {
        const double u = width / 2.0 * cos(i * step), v = height / 2.0 * sin(i * step);
        double ox = u * cr - v * sr, oy = u * sr + v * cr;
        if (mirrorX) ox = -ox;
        if (mirrorY) oy = -oy;
        p[2 * i] = static_cast<float>(cx + ox);
        p[2 * i + 1] = static_cast<float>(cy + oy);
    }
    penBlend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawPositions(GL_TRIANGLE_FAN, k + 1, false);
    penBlendOff();
    vertices.count = 0;
}

void ChartPainter::fillCircleOverlap(float x1, float y1, float r1, float x2, float y2, float r2)
{
    // From here on the first circle is the smaller one, which the containment case and the choice
    // of arcs at the end rely on.
    if (r1 > r2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        std::swap(r1, r2);
    }
    const double dx = x2 - x1, dy = y2 - y1;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d > r1 + r2) return;
    // The smaller circle lies wholly inside the larger, so it is itself the overlap.
    if (d < std::fabs(r1 - r2)) {
        drawEllipseGL(false, false, true, x1 - r1, y1 - r1, 2 * r1, 2 * r1, 0);
        return;
    }
    if (!(d > 0)) return;
    // The chord's foot on the line of centres, and the two intersection points.
    const double a = (double(r1) * r1 - double(r2) * r2 + d * d) / (2 * d);
    // Where the circles barely touch, rounding can push the value slightly below zero, and its
    // root would not be a number. Example: radii 5 and 5 with centres (0, 0) and (6, 0) give a =
    // 3, h = 4 and the points (3, -4) and (3, 4).
    const double h = std::sqrt(std::fmax(0.0, double(r1) * r1 - a * a));
    const double fx = x1 + a * dx / d, fy = y1 + a * dy / d;
    const double px[2] = {fx + h * dy / d, fx - h * dy / d};
    const double py[2] = {fy - h * dx / d, fy + h * dx / d};
    auto segment = [&](double cx, double cy, double r, int first) {
        const double a0 = Atan2Positive(py[first] - cy, px[first] - cx);
        const double a1 = Atan2Positive(py[1 - first] - cy, px[1 - first] - cx);
        // The difference is wrapped because an arc may pass through angle zero. In the example
        // above, the first circle's arc goes from about 306.87 to 53.13 degrees, and the wrapped
        // sweep is 106.26.
        const double sweep = NormalizeAngle2Pi(a1 - a0);
        fillEllipseSegmentGL(false, false, float(cx - r), float(cy - r), float(2 * r), float(2 * r), float(a0),
                             float(sweep));
    };
    // Each circle's arc that lies inside the other, the one facing the other centre: counter-
    // clockwise from the first intersection point on the smaller circle, from the second on the
    // larger one.
    segment(x1, y1, r1, 0);
    segment(x2, y2, r2, 1);
}

void ChartPainter::submitTextureTriangles(uint32_t texture, const float* tint, uint16_t flags, int count,
                                          const float* positions, const float* texCoords, const float* colors)
{
    TGLSLProgram* program = FlatProgram();
    if (count >= 3 && program) {
        // The texture, its tint and the vertices describe the draw.
        const FrameFingerprint::Described described;
        if (FrameFingerprint::active()) {
            FrameFingerprint::addValue(texture);
            FrameFingerprint::addValue(flags);
            FrameFingerprint::add(tint, sizeof(float) * 3);
            FrameFingerprint::add(positions, sizeof(float) * 2 * size_t(count));
            FrameFingerprint::add(texCoords, sizeof(float) * 2 * size_t(count));
            if (flags & kBatchVertexColor) FrameFingerprint::add(colors, sizeof(float) * 4 * size_t(count));
        }
        glEnable(GL_BLEND);
        // Additive wins if both flags are set. With neither, ONE and ZERO replace what is already
        // there, so blending can stay enabled in all three cases.
        if (flags & kBatchAdditive)
            glBlendFunc(GL_ONE, GL_ONE);
        else if (flags & kBatchAlpha)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        else
            glBlendFunc(GL_ONE, GL_ZERO);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        if (flags & kBatchVertexColor)
            program->SetAttribPointer("a_Color", 4, GL_FLOAT, false, 0, colors);
        else
            setColor(tint[0], tint[1], tint[2], 1);
        program->SetTexture("texture", 0, texture);
        program->SetUniform1i("u_UseTexture", 1);
        program->SetUniform1i("u_UseMaterial", 0);
        program->SetAttribPointer("a_Position", 2, GL_FLOAT, false, 0, positions);
        program->SetAttribPointer("a_TexCoord", 2, GL_FLOAT, false, 0, texCoords);
        if (drawHook) drawHook(drawContext, GL_TRIANGLES, count, positions);
        DrawBasicLightingArrays(GL_TRIANGLES, 0, count);
        program->DisableAttrib("a_Position");
        program->DisableAttrib("a_TexCoord");
        program->DisableAttrib("a_Color");
        program->SetUniform1i("u_UseTexture", 0);
        glDisable(GL_BLEND);
    } else if (count >= 3 && drawHook) {
        drawHook(drawContext, GL_TRIANGLES, count, positions);
    }
}

// ---- Recording for the layers

void ChartPainter::submitRecording()
{
    if (drawList.commands().empty()) {
        labels.retired.clear();
        return;
    }
    // The pen's colour and width go back to where the recording started and end where it
    // ended; the commands set them again on the way, with their GL calls.
    float endColor[4];
    std::copy(pen.color, pen.color + 4, endColor);
    const float endWidth = pen.lineWidth;
    std::copy(drawList.startColor(), drawList.startColor() + 4, pen.color);
    pen.lineWidth = drawList.startLineWidth();
    for (const ChartDrawList::Command& c : drawList.commands()) {
        switch (c.op) {
        case ChartDrawList::Op::kColor: setColor(c.value[0], c.value[1], c.value[2], c.value[3]); break;
        case ChartDrawList::Op::kLineWidth: setLineWidth(c.value[0]); break;
        // A blend command keeps its source factor in primitive and its destination factor in
        // factor.
        case ChartDrawList::Op::kBlend: penBlend(c.primitive, c.factor); break;
        case ChartDrawList::Op::kBlendOff: penBlendOff(); break;
        case ChartDrawList::Op::kFlatShading: useFlatShading(); break;
        case ChartDrawList::Op::kPositions:
            submitPositions(c.primitive, c.count, c.colored, drawList.positions(c), drawList.colors(c));
            break;
        case ChartDrawList::Op::kTextureTriangles:
            submitTextureTriangles(c.texture, c.value, c.flags, c.count, drawList.positions(c), drawList.texCoords(c),
                                   drawList.colors(c));
            break;
        case ChartDrawList::Op::kText:
            glEnable(GL_BLEND);
            // This blend suits colours already multiplied by their alpha: the source is added as
            // it is, and only the background is weakened.
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            c.atlas->drawText(drawList.text(c), c.count, c.value[0], c.value[1]);
            glDisable(GL_BLEND);
            break;
        case ChartDrawList::Op::kGlyph: {
            const auto code = static_cast<uint16_t>(c.factor);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            c.atlas->drawGlyphs(&code, 1, c.value[0], c.value[1]);
            glDisable(GL_BLEND);
            break;
        }
        }
    }
    std::copy(endColor, endColor + 4, pen.color);
    pen.lineWidth = endWidth;
    // The text and glyph commands point at their atlases, so retired ones may go only after the
    // loop has drawn them.
    labels.retired.clear();
}
