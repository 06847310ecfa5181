/*
 * Builds a model-view and a projection matrix for one body's 3-D model and draws it through the
 * shared lighting program. The model is centred, turned according to the body's type, pushed out
 * to its distance and carried through the chart's view into the GL eye frame. Lengths are in model
 * units throughout, so the real distance is rescaled first. The lighting program's matrices are
 * shared state: they are saved before the draw and put back after it.
 */
#include "BodyModelDrawing.h"

#include "BasicLighting.h"
#include "ChartMatrices.h"
#include "CObjModel.h"
#include "CPlanet.h"
#include "CSkyChart.h"
#include "SkyConstants.h"
#include "TGLSLProgram.h"

#include <cmath>

namespace {

// The rotation that turns the model's axes toward a direction: about axis 1 by the latitude
// (plus a quarter turn for satellites), then about axis 2 by the longitude.
void TowardDirection(Matrix3* r, Vector3 direction, double extraLatitude)
{
    // Only the two angles are used, so the direction need not have unit length.
    double lon = 0, lat = 0, radius = 0;
    CartesianToSpherical(&direction, &lon, &lat, &radius);
    RotationMatrix(r, 2, 1, lat + extraLatitude, 2, lon);
}

// Puts r in front of m, so it acts after the steps already in m. The result is written over the
// operand that is read.
void Premultiply(GLMatrix4* m, const Matrix3& r)
{
    GLMatrix4 g;
    MatrixToGL4x4(&r, g.m);
    GLMatrix4Multiply(m, g, *m);
}

// A null body gives the origin, which is the Sun's place in heliocentric coordinates.
Vector3 HeliocentricOf(CPlanet* body)
{
    double p[3] = {0, 0, 0};
    if (body) body->getHeliocentricPosition(p);
    return {p[0], p[1], p[2]};
}

}  // namespace

void DrawBodyModel(CSkyChart* chart, CPlanet* body, const CObjModel& model, const Vector3& sunDirection, CPlanet* earth,
                   const ModelOrientation* orientation)
{
    TGLSLProgram* lighting = BasicLightingProgram();
    if (!chart || !body || !lighting || model.size <= 0) return;
    // With the depth buffer emptied, the model's own faces hide one another but nothing drawn
    // earlier can hide the model.
    glEnable(GL_DEPTH_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);

    // The distance in model units: the model's largest extent stands for the body's diameter.
    const double S = model.size;
    // An unknown diameter counts as 1 km, which keeps the division below finite. A model of size 2
    // for a body of 1000 km seen from 10000 km stands at d = 20.
    double D = body->getDiameter();
    if (!std::isfinite(D) || D <= 0) D = 1;
    const double d = body->getDistance() * kKmPerAU * S / D;

    // The steps act on a vertex in the order written: the centre must go to the origin before any
    // turn, or the model would swing around its file origin.
    GLMatrix4 m;
    GLMatrix4Identity(&m);
    GLMatrix4Translate(&m, -model.center[0], -model.center[1], -model.center[2]);
    const int type = CSkyObject::getType(body);
    if (type == kTypeSatellite || type == kTypeSpacecraft) {
        Matrix3 r;
        const Vector3 here = HeliocentricOf(body);
        if (type == kTypeSatellite) {
            const Vector3 centre = HeliocentricOf(earth);
            Vector3 toEarth;
            VectorSubtract(&centre, &here, &toEarth);
            TowardDirection(&r, toEarth, kPiFull / 2);
        } else {
            GLMatrix4Rotate(&m, 90, 0, 1, 0);
            // Without a schedule entry, mode 0 with a null target ends in the last branch and
            // points at the Earth.
            const ModelOrientation fallback = {0, nullptr, {0, 0, 1}};
            const ModelOrientation& o = orientation ? *orientation : fallback;
            if (o.mode == 2 || o.mode == 4) {
                MatrixIdentity(&r);
            } else if (o.mode == 1 || o.mode == 3) {
                // Turns the model's up vector onto the y axis, about their cross product and by
                // the angle from their dot product. The dot product is clamped because rounding
                // could push it just past 1, where acos gives no number. Parallel vectors have no
                // cross product and are handled apart.
                Vector3 up = {o.up[0], o.up[1], o.up[2]};
                VectorNormalize(&up);
                const Vector3 y = {0, 1, 0};
                Vector3 axis;
                VectorCross(&up, &y, &axis);
                const double c = VectorDot(&up, &y);
                if (VectorNormalize(&axis) > 0)
                    GLMatrix4RotateAxis(&m, &axis, std::acos(std::fmax(-1.0, std::fmin(1.0, c))) * 180 / kPiFull);
                else if (c < 0)
                    GLMatrix4Rotate(&m, 180, 0, 0, 1);
                else
                    GLMatrix4Rotate(&m, 90, 0, 0, -1);
                double v[3] = {0, 0, 0};
                body->getHeliocentricVelocity(v);
                const double sign = o.mode == 3 ? -1 : 1;
                TowardDirection(&r, {sign * v[0], sign * v[1], sign * v[2]}, 0);
            } else {
                const Vector3 target = HeliocentricOf(o.target ? o.target : earth);
                Vector3 toTarget;
                VectorSubtract(&target, &here, &toTarget);
                TowardDirection(&r, toTarget, 0);
            }
        }
        Premultiply(&m, r);
    } else if (const Matrix3* fixed = chart->mechanics().frameMatrix(kCoordEarthFixed)) {
        Premultiply(&m, *fixed);
    }
    // The direction times d moves the turned model to its place, still in model units.
    double u[3];
    body->getPosition(u);
    GLMatrix4Translate(&m, u[0] * d, u[1] * d, u[2] * d);
    Premultiply(&m, chart->mechanics().viewMatrix());
    // The chart's view frame (x ahead, y left, z up) to the GL eye frame (-z ahead, y up).
    GLMatrix4Rotate(&m, 90, 0, 1, 0);
    GLMatrix4Rotate(&m, 90, 0, 0, 1);

    GLMatrix4 p;
    // The bounding box's corners lie at most 0.87 S from its centre, so planes at d - S and d + S
    // enclose the model at any turn. The near plane stays at 0.1 S or more: S = 2 and d = 1 give
    // 0.2 to 3.
    const double right = chart->mechanics().getViewportRight(), bottom = chart->mechanics().getViewportBottom();
    GLMatrix4Perspective(&p, chart->mechanics().getFieldHeight() * 180 / kPiFull, right / bottom,
                         std::fmax(d - S, 0.1 * S), d + S);
    GLMatrix4Scale(&p, chart->mechanics().isFlippedHoriz() ? -1 : 1, chart->mechanics().isFlippedVert() ? -1 : 1, 1);
    GLMatrix4Translate(&p, chart->mechanics().getViewportLeft() / right, chart->mechanics().getViewportTop() / bottom,
                       0);

    GLMatrix4 savedModelView, savedProjection;
    GetBasicLightingMatrices(&savedModelView, &savedProjection);
    SetBasicLightingMatrices(m, p);
    if (chart->document().showPlanetPhases > 0) {
        // The lighting program lights in the eye frame: the Sun's direction goes through the view
        // and the frame change, like the model's normals.
        Vector3 light = sunDirection;
        MatrixTransform(&chart->mechanics().viewMatrix(), &light);
        // The same axis change as the two quarter turns above: a Sun straight ahead, (1, 0, 0),
        // becomes (0, 0, -1).
        lighting->SetUniform3f("u_LightDir", float(-light.y), float(light.z), float(-light.x));
        lighting->SetAttrib4f("a_Color", 1, 1, 1, 1);
    } else {
        lighting->SetAttrib4f("a_Color", 0.8f, 0.8f, 0.8f, 1);
    }
    model.draw(lighting, chart->document().showPlanetSurfaces == 1);
    glDisable(GL_BLEND);
    // Flat drawing shares this program and needs a zero light direction and its own matrices back.
    lighting->SetUniform3f("u_LightDir", 0, 0, 0);
    SetBasicLightingMatrices(savedModelView, savedProjection);
}
