/*
 * Splits a contour into GL primitives with libGLU and hands them to a ChartPainter. tessellate
 * registers the callbacks and feeds the contour; GLU then calls back with the painter as user
 * data, and each callback casts it and forwards to the painter's tess methods. Errors alone bypass
 * the painter and go to stderr.
 */
#include "CTessellator.h"

#include "ChartPainter.h"

#include <GL/glu.h>

#include <cstdio>

#ifndef CALLBACK
#define CALLBACK
#endif

namespace {

void CALLBACK OnBegin(GLenum primitive, void* data) { static_cast<ChartPainter*>(data)->tessBegin(int(primitive)); }
void CALLBACK OnVertex(void* vertex, void* data)
{
    static_cast<ChartPainter*>(data)->tessVertex(static_cast<const double*>(vertex));
}
void CALLBACK OnEnd(void* data) { static_cast<ChartPainter*>(data)->tessEnd(); }
// GLU keeps the pointer stored in out and passes it to OnVertex later, so the memory tessCombine
// returns must last until gluTessEndPolygon.
void CALLBACK OnCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data)
{
    *out = const_cast<double*>(static_cast<ChartPainter*>(data)->tessCombine(coords));
}
void CALLBACK OnError(GLenum code)
{
    fprintf(stderr, "Tessellation Error: %s\n", reinterpret_cast<const char*>(gluErrorString(code)));
}

using Callback = void(CALLBACK*)();

}  // namespace

CTessellator* CTessellator::create()
{
    GLUtesselator* tess = gluNewTess();
    if (!tess) return nullptr;
    auto* t = new CTessellator;
    t->tess_ = tess;
    return t;
}

CTessellator::~CTessellator()
{
    if (tess_) gluDeleteTess(static_cast<GLUtesselator*>(tess_));
}

void CTessellator::tessellate(ChartPainter* painter, Vector3* points, int count)
{
    auto* tess = static_cast<GLUtesselator*>(tess_);
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(OnBegin));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(OnEnd));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(OnVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(OnCombine));
    gluTessCallback(tess, GLU_TESS_ERROR, reinterpret_cast<Callback>(OnError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessBeginPolygon(tess, painter);
    gluTessBeginContour(tess);
    // The first pointer gives the coordinates, the second is what OnVertex gets back. Both need x,
    // y and z to lie consecutively in Vector3.
    for (int i = 0; i < count; i++) gluTessVertex(tess, &points[i].x, &points[i].x);
    gluTessEndContour(tess);
    gluTessEndPolygon(tess);
}
