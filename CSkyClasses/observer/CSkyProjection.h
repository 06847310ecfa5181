// The chart's projection: maps directions of the sky onto the screen rectangle and back through
// one of eight map projections, with a display coordinate system, a centre and a rotation about
// it, a field of view and left-right and top-bottom mirroring.
//
// View frame: x toward the centre of the screen, y toward the left edge, z toward the top edge.
// Screen coordinates are pixels, x to the right and y downward. Plane coordinates (P, Q) of a
// projection grow to the left and upward: screen x = centre x - P/scale x, screen y = centre y -
// Q/scale y. A direction that a projection cannot show gets infinite screen coordinates toward
// the side where it lies.
// Failure: +-infinity (a direction that does not project lands off screen); see README.md.
#pragma once

#include <cstddef>
#include <cstdint>

#include "CSkyCoordinates.h"
#include "SkyConstants.h"
#include "SkyMath.h"

// Projection codes.
enum ProjectionCode {
    kProjectionGnomonic = 1,
    kProjectionOrthographic = 2,
    kProjectionStereographic = 3,
    kProjectionEquirectangular = 4,
    kProjectionCentralCylindrical = 5,
    kProjectionSineLatitude = 6,  // pseudo-cylindrical: (lambda cos phi, (pi/2) sin phi)
    kProjectionSinusoidal = 7,
    kProjectionPerspective = 8,  // variable perspective, gnomonic to stereographic with the field
};

// A point on the screen, pixels.
struct ScreenPoint {
    float x, y;
};

class CSkyProjection : public CSkyCoordinates {
public:
    CSkyProjection();
    CSkyProjection(double julianDate, double timeZone, double longitude, double latitude, double altitude);

    virtual float getViewportLeft() const { return viewportLeft_; }
    virtual float getViewportTop() const { return viewportTop_; }
    virtual float getViewportRight() const { return viewportRight_; }
    virtual float getViewportBottom() const { return viewportBottom_; }
    virtual float getViewportExtra0() const { return viewportExtra_[0]; }
    virtual float getViewportExtra1() const { return viewportExtra_[1]; }
    virtual float getViewportExtra2() const { return viewportExtra_[2]; }
    virtual float getViewportExtra3() const { return viewportExtra_[3]; }
    virtual float getViewportWidth() const { return viewportWidth_; }
    virtual float getViewportHeight() const { return viewportHeight_; }
    virtual int getDisplayCoordSystem() const { return displayCoordSystem_; }
    virtual double getDisplayCenterLon() const { return displayCenterLon_; }
    virtual double getDisplayCenterLat() const { return displayCenterLat_; }
    virtual double getDisplayRotation() const { return displayRotation_; }
    virtual double getDisplayFOV() const { return fieldOfView_; }
    virtual double getFieldWidth() const { return fieldWidth_; }
    virtual double getFieldHeight() const { return fieldHeight_; }
    virtual double getFieldDiagonal() const { return fieldDiagonal_; }
    virtual float getViewportCenterX() const { return viewportCenterX_; }
    virtual double getScaleX() const { return scaleX_; }
    virtual int getDisplayProjection() const { return projection_; }
    virtual float getViewportCenterY() const { return viewportCenterY_; }
    virtual double getScaleY() const { return scaleY_; }
    virtual bool isFlippedHoriz() const { return flippedHoriz_; }
    virtual bool isFlippedVert() const { return flippedVert_; }
    // Converts the stored centre to the new system, keeping the rotation; codes above 5 are ignored.
    virtual void setDisplayCoordSystem(int code);

    // The frames follow the time, place and epoch, and the view follows its display frame.
    void setPrecession(bool current, bool nutation, double epoch) override;

    // Ignored when any of the first four is not finite or the rectangle is empty.
    void setViewport(float left, float top, float right, float bottom, float extra0, float extra1, float extra2,
                     float extra3);
    // Ignored for a code above 5 or a non-finite angle.
    void setDisplayCenter(int code, double lon, double lat, double rotation);
    void setDisplayCenterLonLat(double lon, double lat);
    void setDisplayRotation(double rotation);
    void setDisplayCenterVector(const Vector3* direction);
    // Codes 1 to 8; others are ignored.
    void setProjection(int code);
    // Clamped to one arcsecond up to the projection's largest field; a non-number is the largest.
    void setFieldOfView(double angle);
    void setFlippedHoriz(bool flag);
    void setFlippedVert(bool flag);

    void getDisplayCenterLonLat(double* lon, double* lat) const;
    void getDisplayCenter(int* code, double* lon, double* lat) const;
    void getDisplayCenterVector(Vector3* direction) const;
    double angleFromCenter(const Vector3* direction) const;
    // The view matrix: J2000 to the view frame (rows: centre, left axis, up axis).
    const Matrix3& viewMatrix() const { return viewMatrix_; }
    float perspectiveBlend() const { return perspectiveBlend_; }

    // Projection of one direction: true when the projection can show it. They run for every drawn
    // object and vertex and allocate nothing.
    bool projectViewVector(const Vector3* view, float* x, float* y) const;
    bool projectWithDepth(const Vector3* direction, float* x, float* y, float* depth) const;
    bool project(const Vector3* direction, float* x, float* y) const;
    // project over arrays: n directions (x[i], y[i], z[i]) to screen points (sx[i], sy[i]), with
    // shown[i] what project returns for each, to the last bit (the projections of one division or
    // none four directions at a time where the processor has the 256-bit vector instructions).
    void projectDirections(const double* x, const double* y, const double* z, size_t n, float* sx, float* sy,
                           uint8_t* shown) const;

    // Unprojection: true when the point lies inside the projection; outputs are left as they were
    // otherwise.
    bool screenToViewVector(Vector3* view, double x, double y) const;
    bool screenToFundamental(Vector3* direction, double x, double y) const;
    bool screenToLonLat(double* lon, double* lat, double x, double y) const;

    double screenDistanceToAngle(double pixels) const;
    float angleToScreenDistance(double angle) const;
    double screenRadius(const Vector3* direction, double angularRadius) const;
    // Screen angle toward the J2000 north pole at a direction.
    double screenNorthAngle(const Vector3* direction) const;
    double screenPositionAngle(const Vector3* a, const Vector3* b, double* lon, double* lat) const;

    bool isOnScreen(double x, double y) const;
    bool isOnScreenWithMargin(double x, double y, double margin) const;
    // Cohen-Sutherland clipping; the endpoints are replaced by the clipped ones when visible.
    bool clipLineToViewport(float* x1, float* y1, float* x2, float* y2) const;
    bool triangleTouchesViewport(const ScreenPoint* a, const ScreenPoint* b, const ScreenPoint* c) const;
    bool quadTouchesViewport(const Vector3* a, const Vector3* b, const Vector3* c, const Vector3* d) const;
    bool screenQuadTouchesViewport(const ScreenPoint* a, const ScreenPoint* b, const ScreenPoint* c,
                                   const ScreenPoint* d) const;

protected:
    // Rebuilds the view matrix from the centre, the rotation and the display frame.
    void rebuildViewMatrix();
    // Recomputes the scale, the blend and the field angles.
    void recomputeScale();
    double maximumFieldOfView() const;
    // The projection's failure coordinates: infinities toward the side of the view vector.
    void failureCoordinates(const Vector3* view, float* x, float* y) const;
    template <int Code>
    bool projectViewVectorAs(const Vector3* view, float* x, float* y) const;
    template <int Code>
    void projectDirectionsAs(const double* x, const double* y, const double* z, size_t n, float* sx, float* sy,
                             uint8_t* shown) const;
    enum class CornerTest { kMisses, kTouches, kUndecided };
    CornerTest cornerTest(const ScreenPoint* const* corners, int count) const;
    // Whether any edge of the screen polygon crosses the viewport.
    bool edgesTouchViewport(const ScreenPoint* const* corners, int count) const;

    float viewportLeft_ = 0, viewportTop_ = 0, viewportRight_ = 1, viewportBottom_ = 1;
    float viewportExtra_[4] = {0, 0, 0, 0};
    float viewportWidth_ = 1, viewportHeight_ = 1;
    float viewportCenterX_ = 0.5f, viewportCenterY_ = 0.5f;
    int32_t displayCoordSystem_ = kCoordHorizon;
    double displayCenterLon_ = 0.0;
    double displayCenterLat_ = 45.0 * kDegToRad;
    double displayRotation_ = 0.0;
    Matrix3 viewMatrix_ = {};
    int32_t projection_ = kProjectionStereographic;
    double fieldOfView_ = kHalfPi;
    double fieldWidth_ = 0.0, fieldHeight_ = 0.0, fieldDiagonal_ = 0.0;
    bool flippedHoriz_ = false, flippedVert_ = false;
    float scaleX_ = 1.0f, scaleY_ = 1.0f;
    float perspectiveBlend_ = 0.0f;
};

// Whether p lies inside the screen triangle abc (edges included).
bool PointInTriangle(const ScreenPoint* p, const ScreenPoint* a, const ScreenPoint* b, const ScreenPoint* c);
// Whether the direction v lies inside the spherical quadrilateral pqrs (corners in order).
bool PointInSphericalQuad(const Vector3* v, const Vector3* p, const Vector3* q, const Vector3* r, const Vector3* s);
