/*
 * Maps directions of the sky to points of a viewport and back, in one of eight projections. A
 * direction is turned by viewMatrix_ into a view frame whose x axis points at the display centre,
 * laid on a plane, divided by the scales and measured from the viewport's centre; the inverse
 * undoes these steps in reverse. Setters store their values and then rebuild the matrix or the
 * scales, so the queries depend on those derived fields being current. Single points and batches
 * share the same arithmetic. The last part clips lines and decides whether triangles and
 * quadrilaterals reach the viewport.
 */
#include "CSkyProjection.h"
#include "FourLanes.h"
#include "SkyConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Longitude in the view frame for the cylindrical projections.
double ViewLongitude(const Vector3* v)
{
    // A zero x gives a quarter turn by the sign of y. A pole of the view frame, where y is zero
    // too, falls on the negative side.
    if (v->x == 0.0) return v->y > 0.0 ? kHalfPi : -kHalfPi;
    return atan2(v->y, v->x);
}

void FromLonLat(Vector3* v, double lon, double lat)
{
    const double c = cos(lat);
    *v = {c * cos(lon), c * sin(lon), sin(lat)};
}

// Two-dimensional cross product of (p - a) and (q - a), as an area.
double DoubledArea(const ScreenPoint* p, const ScreenPoint* q, const ScreenPoint* a)
{
    // Dropping the sign makes the result independent of the order in which the corners are listed.
    return fabs(double(p->x - a->x) * double(q->y - a->y) - double(p->y - a->y) * double(q->x - a->x));
}

// The sign tells on which side of the plane through the origin, a and b the vector v lies; zero
// means on it.
double TripleProduct(const Vector3* v, const Vector3* a, const Vector3* b)
{
    Vector3 n;
    VectorCross(a, b, &n);
    return VectorDot(v, &n);
}

}  // namespace

// The three triangles that p forms with the edges add up to the whole just when p is inside. For
// corners (0,0), (4,0), (0,4) the whole is 16: the point (1,1) gives 4 + 4 + 8 = 16, while (4,4)
// gives 48. The small factor lets points on an edge survive rounding.
bool PointInTriangle(const ScreenPoint* p, const ScreenPoint* a, const ScreenPoint* b, const ScreenPoint* c)
{
    const double a1 = DoubledArea(p, c, a);
    const double a2 = DoubledArea(p, a, b);
    const double a3 = DoubledArea(p, b, c);
    const double whole = DoubledArea(a, b, c);
    return a1 + a2 + a3 <= whole * 1.000001;
}

// The corners must run round the quad in the sense that makes the triple products positive for
// inner points; the opposite order rejects them. A point on an edge counts as inside.
bool PointInSphericalQuad(const Vector3* v, const Vector3* p, const Vector3* q, const Vector3* r, const Vector3* s)
{
    return TripleProduct(v, p, q) >= 0.0 && TripleProduct(v, q, r) >= 0.0 && TripleProduct(v, r, s) >= 0.0 &&
           TripleProduct(v, s, p) >= 0.0;
}

// ---- Construction and state ----

CSkyProjection::CSkyProjection() : CSkyProjection(2451545.0, 0.0, 0.0, 0.0, 0.0) {}

// The base class is built first because the view matrix takes its frame from it. Both derived
// states are filled here, so queries work before any setter is called.
CSkyProjection::CSkyProjection(double julianDate, double timeZone, double longitude, double latitude, double altitude)
    : CSkyCoordinates(julianDate, timeZone, longitude, latitude, altitude)
{
    rebuildViewMatrix();
    recomputeScale();
}

void CSkyProjection::setPrecession(bool current, bool nutation, double epoch)
{
    CSkyCoordinates::setPrecession(current, nutation, epoch);
    // The view matrix contains a frame of the base class, so it is rebuilt after the base has
    // taken the new settings.
    rebuildViewMatrix();
}

void CSkyProjection::setViewport(float left, float top, float right, float bottom, float extra0, float extra1,
                                 float extra2, float extra3)
{
    // A rectangle that is not finite or has no area leaves the former one in force. Width and
    // height thus stay positive, which recomputeScale needs for its divisions.
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)) return;
    if (left >= right || top >= bottom) return;
    viewportLeft_ = left;
    viewportTop_ = top;
    viewportRight_ = right;
    viewportBottom_ = bottom;
    viewportExtra_[0] = extra0;
    viewportExtra_[1] = extra1;
    viewportExtra_[2] = extra2;
    viewportExtra_[3] = extra3;
    viewportWidth_ = right - left;
    viewportHeight_ = bottom - top;
    viewportCenterX_ = (left + right) / 2;
    viewportCenterY_ = (top + bottom) / 2;
    recomputeScale();
}

void CSkyProjection::setDisplayCenter(int code, double lon, double lat, double rotation)
{
    // The cast turns a negative code into a huge one, so a single comparison checks both ends of
    // the range.
    if (static_cast<unsigned>(code) > kCoordEarthFixed) return;
    if (!std::isfinite(lon) || !std::isfinite(lat) || !std::isfinite(rotation)) return;
    displayCoordSystem_ = code;
    displayCenterLon_ = lon;
    displayCenterLat_ = lat;
    displayRotation_ = rotation;
    rebuildViewMatrix();
}

void CSkyProjection::setDisplayCenterLonLat(double lon, double lat)
{
    setDisplayCenter(displayCoordSystem_, lon, lat, displayRotation_);
}

void CSkyProjection::setDisplayRotation(double rotation)
{
    setDisplayCenter(displayCoordSystem_, displayCenterLon_, displayCenterLat_, rotation);
}

// Takes a direction in the fundamental frame and stores it as longitude and latitude of the
// current display system; the rotation is kept.
void CSkyProjection::setDisplayCenterVector(const Vector3* direction)
{
    double lon, lat;
    Vector3 v;
    convertVector(kCoordFundamental, displayCoordSystem_, direction, &v);
    double radius;
    CartesianToSpherical(&v, &lon, &lat, &radius);
    // Written as a negated comparison so that a NaN radius is refused along with a zero one.
    if (!(radius > 0.0) || !std::isfinite(lon) || !std::isfinite(lat)) return;  // no direction
    displayCenterLon_ = lon;
    displayCenterLat_ = lat;
    rebuildViewMatrix();
}

void CSkyProjection::setDisplayCoordSystem(int code)
{
    if (static_cast<unsigned>(code) > kCoordEarthFixed) return;
    // The centre is carried over to the new system so that the view stays on the same place in the
    // sky. This has to happen while displayCoordSystem_ still names the old system.
    convertLonLat(displayCoordSystem_, code, &displayCenterLon_, &displayCenterLat_, displayCenterLon_,
                  displayCenterLat_);
    displayCoordSystem_ = code;
    rebuildViewMatrix();
}

void CSkyProjection::setProjection(int code)
{
    if (code < kProjectionGnomonic || code > kProjectionPerspective) return;
    projection_ = code;
    recomputeScale();
}

// The widest angle accepted for each projection. The gnomonic limit stays well short of 180
// degrees, where the tangent of half the field has no finite value.
double CSkyProjection::maximumFieldOfView() const
{
    switch (projection_) {
    case kProjectionGnomonic: return (120.0 * kDegToRad);
    case kProjectionOrthographic: return kPi;
    case kProjectionStereographic: return kThreeHalfPi13;
    default: return kTwoPi;
    }
}

void CSkyProjection::setFieldOfView(double angle)
{
    const double largest = maximumFieldOfView();
    // A NaN would pass through clamp unchanged, because its comparisons are all false.
    if (std::isnan(angle)) angle = largest;
    // The lower limit of one arcsecond keeps the scales away from zero, since points are divided
    // by them.
    fieldOfView_ = std::clamp(angle, kArcsecToRad, largest);
    recomputeScale();
}

void CSkyProjection::setFlippedHoriz(bool flag)
{
    flippedHoriz_ = flag;
    recomputeScale();
}

void CSkyProjection::setFlippedVert(bool flag)
{
    flippedVert_ = flag;
    recomputeScale();
}

void CSkyProjection::rebuildViewMatrix()
{
    Matrix3 frame;
    // A null frame stands for the fundamental system itself, for which no turn is needed.
    if (const Matrix3* m = frameMatrix(displayCoordSystem_))
        frame = *m;
    else
        MatrixIdentity(&frame);
    // Azimuth grows eastward, the other longitudes turn the other way on the sky: the horizon
    // frame is mirrored so that the view turns the right way.
    const bool horizon = displayCoordSystem_ == kCoordHorizon;
    if (horizon)
        for (int c = 0; c < 3; c++) frame.m[1][c] = -frame.m[1][c];
    Matrix3 turn;
    // The turns about axes 2 and 1 bring the display centre onto the view's x axis; the roll about
    // axis 0 then leaves it there. The longitude changes sign for the horizon to match the
    // mirrored row.
    RotationMatrix(&turn, 3, 2, horizon ? displayCenterLon_ : -displayCenterLon_, 1, -displayCenterLat_, 0,
                   -displayRotation_);
    viewMatrix_ = frame;
    // The frame has to act on a direction before the turn does, hence the multiplication from the
    // left.
    MatrixPreMultiply(&turn, &viewMatrix_);
}

// Derives the plane units per pixel from the field of view, then the angles the viewport really
// covers. The field of view spans the shorter side in the projections that use m, and the full
// width in the cylindrical kinds that use w.
void CSkyProjection::recomputeScale()
{
    const double w = viewportWidth_ / 2.0, h = viewportHeight_ / 2.0, m = std::min(w, h);
    const double f = fieldOfView_ / 2.0;
    // Zero up to a field of 90 degrees and one from 180 degrees on; 135 degrees gives (135 - 90) /
    // 90 = 0.5.
    const double b = std::clamp((fieldOfView_ - kHalfPi) / kHalfPi, 0.0, 1.0);
    perspectiveBlend_ = static_cast<float>(b);
    double s = 1.0, halfWidth = 0.0, halfHeight = 0.0;
    switch (projection_) {
    case kProjectionGnomonic:
        // For a field of 90 degrees on 800 by 600 pixels, s = tan(45°) / 300 = 1/300. The half
        // width is then atan(400/300), about 53.1 degrees, so the longer side covers about 106.3
        // degrees.
        s = tan(f) / m;
        halfWidth = atan(w * s);
        halfHeight = atan(h * s);
        break;
    case kProjectionOrthographic:
        s = sin(f) / m;
        // The longer side can reach past the edge of the disc, where asin has no value; the limit
        // reads as a quarter turn.
        halfWidth = asin(std::min(1.0, w * s));
        halfHeight = asin(std::min(1.0, h * s));
        break;
    case kProjectionStereographic:
        s = tan(f / 2.0) / m;
        halfWidth = 2.0 * atan(w * s);
        halfHeight = 2.0 * atan(h * s);
        break;
    case kProjectionEquirectangular:
    case kProjectionSinusoidal:
        s = f / w;
        halfWidth = f;
        // Latitude ends at the poles however tall the viewport is.
        halfHeight = std::min(h * s, kHalfPi);
        break;
    case kProjectionCentralCylindrical:
        s = f / w;
        halfWidth = f;
        halfHeight = atan(h * s);
        break;
    case kProjectionSineLatitude:
        s = f / w;
        halfWidth = f;
        // Undoes the plane height kHalfPi * sin(latitude) used when projecting.
        halfHeight = asin(std::min(1.0, h * s / kHalfPi));
        break;
    case kProjectionPerspective:
        // With b = 0 this is the gnomonic rule and with b = 1 the stereographic one.
        s = tan(f / (1.0 + b)) / m;
        halfWidth = (1.0 + b) * atan(w * s);
        halfHeight = (1.0 + b) * atan(h * s);
        break;
    }
    // A flip lives in the sign of the scale alone. Code that needs a size takes the absolute
    // value, and projecting and its inverse both follow the sign.
    scaleX_ = static_cast<float>(flippedHoriz_ ? -s : s);
    scaleY_ = static_cast<float>(flippedVert_ ? -s : s);
    fieldWidth_ = 2.0 * halfWidth;
    fieldHeight_ = 2.0 * halfHeight;
    // In the other projections the map is no taller than half a turn; these two can show sky
    // beyond the poles of the view.
    if (projection_ != kProjectionStereographic && projection_ != kProjectionPerspective)
        fieldHeight_ = std::min(fieldHeight_, kPi);

    Vector3 corner;
    // Must come after the scales and the blend are set, because the inverse projection reads them.
    // The diagonal is twice the angle from the centre to the top left corner; a corner off the map
    // means that the whole hemisphere or sky is taken.
    if (screenToViewVector(&corner, viewportLeft_, viewportTop_))
        fieldDiagonal_ = std::min(2.0 * acos(std::clamp(corner.x / VectorLength(&corner), -1.0, 1.0)), kTwoPi);
    else
        fieldDiagonal_ = projection_ == kProjectionOrthographic ? kPi : kTwoPi;
}

// ---- Queries ----

void CSkyProjection::getDisplayCenterLonLat(double* lon, double* lat) const
{
    *lon = displayCenterLon_;
    *lat = displayCenterLat_;
}

void CSkyProjection::getDisplayCenter(int* code, double* lon, double* lat) const
{
    *code = displayCoordSystem_;
    getDisplayCenterLonLat(lon, lat);
}

void CSkyProjection::getDisplayCenterVector(Vector3* direction) const
{
    *direction = {viewMatrix_.m[0][0], viewMatrix_.m[0][1], viewMatrix_.m[0][2]};
}

double CSkyProjection::angleFromCenter(const Vector3* direction) const
{
    // The angle is measured on the sky, so neither the projection nor the scale affects it.
    Vector3 centre;
    getDisplayCenterVector(&centre);
    return AngularSeparation(&centre, direction);
}

// ---- Projection ----

void CSkyProjection::failureCoordinates(const Vector3* view, float* x, float* y) const
{
    *x = view->y / scaleX_ > 0.0f ? -kInfinityF : kInfinityF;
    *y = view->z / scaleY_ > 0.0f ? -kInfinityF : kInfinityF;
}

// One projection's plane coordinates of a view vector, then its screen point. The code is a
// template argument so that a loop over many directions (projectDirections) keeps one projection's
// arithmetic with no switch per direction; every other code is the sinusoidal projection.
template <int Code>
inline bool CSkyProjection::projectViewVectorAs(const Vector3* v, float* x, float* y) const
{
    double p, q;
    // Says whether the point belongs to the visible side, apart from whether it has coordinates.
    bool shown = true;
    if constexpr (Code == kProjectionGnomonic) {
        // The plane touches the sphere at the centre, so directions 90 degrees away or more have
        // no image. The negated test catches NaN as well.
        if (!(v->x > 0.0)) {
            failureCoordinates(v, x, y);
            return false;
        }
        p = v->y / v->x;
        q = v->z / v->x;
    } else if constexpr (Code == kProjectionOrthographic) {
        p = v->y;
        q = v->z;
        // The far hemisphere still gets finite coordinates, but is reported as not shown.
        shown = v->x > 0.0;
    } else if constexpr (Code == kProjectionStereographic) {
        // The denominator vanishes opposite the centre. The cut at -0.9 stops about 154 degrees
        // from the centre, before the coordinates grow without bound.
        if (!(v->x > -0.9)) {
            failureCoordinates(v, x, y);
            return false;
        }
        p = v->y / (1.0 + v->x);
        q = v->z / (1.0 + v->x);
    } else if constexpr (Code == kProjectionPerspective) {
        const double b = perspectiveBlend_;
        // The limit slides with the blend, from the gnomonic x > 0 at b = 0 to the stereographic x
        // > -0.9 at b = 1.
        if (!(v->x > -0.9 * b)) {
            failureCoordinates(v, x, y);
            return false;
        }
        p = v->y / (v->x + b);
        q = v->z / (v->x + b);
    } else {
        const double lambda = ViewLongitude(v);
        // Rounding can push z of a unit vector slightly beyond 1, where asin would give NaN.
        const double phi = asin(std::clamp(v->z, -1.0, 1.0));
        if constexpr (Code == kProjectionEquirectangular) {
            p = lambda;
            q = phi;
        } else if constexpr (Code == kProjectionCentralCylindrical) {
            p = lambda;
            q = tan(phi);
        } else if constexpr (Code == kProjectionSineLatitude) {
            p = lambda * cos(phi);
            // The factor puts the poles at a quarter turn, the same height as in the
            // equirectangular map.
            q = kHalfPi * sin(phi);
        } else {
            // Each parallel shrinks with the cosine of its latitude, so the map narrows to a point
            // at the poles.
            p = lambda * cos(phi);
            q = phi;
        }
    }
    *x = static_cast<float>(viewportCenterX_ - p / scaleX_);
    *y = static_cast<float>(viewportCenterY_ - q / scaleY_);
    // The narrowing to float can overflow, for instance from the tangent near a pole. Such points
    // get signed infinities, never NaN, so that the later bounding box tests can compare them.
    if (!std::isfinite(*x) || !std::isfinite(*y)) {
        failureCoordinates(v, x, y);
        return false;
    }
    return shown;
}

// Chooses the projection once for one point. A change in the arithmetic it leads to must also be
// made in FourProjectionsAs, whose results have to agree to the last bit.
bool CSkyProjection::projectViewVector(const Vector3* v, float* x, float* y) const
{
    switch (projection_) {
    case kProjectionGnomonic: return projectViewVectorAs<kProjectionGnomonic>(v, x, y);
    case kProjectionOrthographic: return projectViewVectorAs<kProjectionOrthographic>(v, x, y);
    case kProjectionStereographic: return projectViewVectorAs<kProjectionStereographic>(v, x, y);
    case kProjectionPerspective: return projectViewVectorAs<kProjectionPerspective>(v, x, y);
    case kProjectionEquirectangular: return projectViewVectorAs<kProjectionEquirectangular>(v, x, y);
    case kProjectionCentralCylindrical: return projectViewVectorAs<kProjectionCentralCylindrical>(v, x, y);
    case kProjectionSineLatitude: return projectViewVectorAs<kProjectionSineLatitude>(v, x, y);
    default: return projectViewVectorAs<kProjectionSinusoidal>(v, x, y);
    }
}

template <int Code>
void CSkyProjection::projectDirectionsAs(const double* dx, const double* dy, const double* dz, size_t n, float* sx,
                                         float* sy, uint8_t* shown) const
{
    // MatrixTransform's arithmetic, in line, with the matrix held in registers.
    const double(*a)[3] = viewMatrix_.m;
    // Local copies matter because shown is a byte pointer, which may alias anything: a write
    // through it could force the members to be read again on each turn.
    const double a00 = a[0][0], a01 = a[0][1], a02 = a[0][2], a10 = a[1][0], a11 = a[1][1], a12 = a[1][2];
    const double a20 = a[2][0], a21 = a[2][1], a22 = a[2][2];
    for (size_t i = 0; i < n; i++) {
        const double x = dx[i], y = dy[i], z = dz[i];
        const Vector3 view = {a00 * x + a01 * y + a02 * z, a10 * x + a11 * y + a12 * z, a20 * x + a21 * y + a22 * z};
        // The coordinates are stored for hidden directions too, so sx, sy and shown each need room
        // for n entries.
        shown[i] = projectViewVectorAs<Code>(&view, &sx[i], &sy[i]);
    }
}

#ifdef ZENITHARA_FOUR_LANES
namespace {

using namespace fourlanes;

// What projectViewVectorAs takes from the projection, widened to doubles as its arithmetic widens them.
struct ViewTerms {
    double a[3][3];  // the view matrix
    double centerX, centerY, scaleX, scaleY, blend;
};

// projectDirectionsAs for the entries [0, 4 blocks), four at a time, for the projections of one
// division or none: each lane takes MatrixTransform's and projectViewVectorAs's operations in
// their order, so that each point and flag is the one project gives, to the last bit.
template <int Code>
ZENITHARA_FOUR_LANE_TARGET inline void FourProjectionsAs(const ViewTerms& t, const double* dx, const double* dy,
                                                         const double* dz, size_t blocks, float* sx, float* sy,
                                                         uint8_t* shown)
{
    const FloatLanes infinity = FloatLanes{} + kInfinityF;
    for (size_t i = 0; i < 4 * blocks; i += 4) {
        const Lanes x = Load(dx + i), y = Load(dy + i), z = Load(dz + i);
        const Lanes vx = t.a[0][0] * x + t.a[0][1] * y + t.a[0][2] * z;
        const Lanes vy = t.a[1][0] * x + t.a[1][1] * y + t.a[1][2] * z;
        const Lanes vz = t.a[2][0] * x + t.a[2][1] * y + t.a[2][2] * z;
        // Starts with all lanes on; a projection with a limit replaces the mask.
        LaneMask projects = ~LaneMask{};
        Lanes p, q;
        if constexpr (Code == kProjectionGnomonic) {
            // Unlike the single path, which returns early, the division below runs in each lane.
            // Quotients of refused lanes are thrown away through the mask.
            projects = vx > 0.0;
            p = vy / vx;
            q = vz / vx;
        } else if constexpr (Code == kProjectionOrthographic) {
            p = vy;
            q = vz;
        } else if constexpr (Code == kProjectionStereographic) {
            projects = vx > -0.9;
            p = vy / (1.0 + vx);
            q = vz / (1.0 + vx);
        } else {
            projects = vx > -0.9 * t.blend;
            p = vy / (vx + t.blend);
            q = vz / (vx + t.blend);
        }
        FloatLanes px = Narrowed(t.centerX - p / t.scaleX), py = Narrowed(t.centerY - q / t.scaleY);
        // Finiteness is tested on the narrowed values because the overflow may arise in the
        // narrowing itself. The result is widened again to combine with the mask of doubles.
        const LaneMask placed = projects & Widened(Finite(px) & Finite(py));
        LaneMask on = placed;
        // A far side lane loses its flag but keeps its coordinates, which is why on and placed are
        // separate masks.
        if constexpr (Code == kProjectionOrthographic) on &= vx > 0.0;
        // Blocks in which each lane is placed skip the choice of infinities.
        if (!All(placed)) {
            // failureCoordinates: infinities toward the side of the view vector.
            const FloatLaneMask kept = __builtin_convertvector(placed, FloatLaneMask);
            const FloatLaneMask left = __builtin_convertvector(vy / t.scaleX > 0.0, FloatLaneMask);
            const FloatLaneMask up = __builtin_convertvector(vz / t.scaleY > 0.0, FloatLaneMask);
            px = kept ? px : (left ? -infinity : infinity);
            py = kept ? py : (up ? -infinity : infinity);
        }
        StoreFloats(sx + i, px);
        StoreFloats(sy + i, py);
        // A lane of the mask that is on has all its bits set, so it is reduced to the 0 or 1 that
        // the single path stores.
        for (int k = 0; k < 4; k++) shown[i + k] = on[k] != 0;
    }
}

// Takes perspective for any code it does not list, so the caller must let in just these four. The
// processor's support has to be checked before the call.
ZENITHARA_FOUR_LANE_TARGET void FourProjections(int code, const ViewTerms& t, const double* x, const double* y,
                                                const double* z, size_t blocks, float* sx, float* sy, uint8_t* shown)
{
    switch (code) {
    case kProjectionGnomonic: return FourProjectionsAs<kProjectionGnomonic>(t, x, y, z, blocks, sx, sy, shown);
    case kProjectionOrthographic: return FourProjectionsAs<kProjectionOrthographic>(t, x, y, z, blocks, sx, sy, shown);
    case kProjectionStereographic:
        return FourProjectionsAs<kProjectionStereographic>(t, x, y, z, blocks, sx, sy, shown);
    default: return FourProjectionsAs<kProjectionPerspective>(t, x, y, z, blocks, sx, sy, shown);
    }
}

}  // namespace
#endif

void CSkyProjection::projectDirections(const double* x, const double* y, const double* z, size_t n, float* sx,
                                       float* sy, uint8_t* shown) const
{
#ifdef ZENITHARA_FOUR_LANES
    // The cylindrical kinds need atan2, asin and other functions per direction, so they go through
    // the plain loop below.
    if ((projection_ == kProjectionGnomonic || projection_ == kProjectionOrthographic ||
         projection_ == kProjectionStereographic || projection_ == kProjectionPerspective) &&
        fourlanes::Available()) {
        ViewTerms terms;
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) terms.a[r][c] = viewMatrix_.m[r][c];
        terms.centerX = viewportCenterX_;
        terms.centerY = viewportCenterY_;
        terms.scaleX = scaleX_;
        terms.scaleY = scaleY_;
        terms.blend = perspectiveBlend_;
        // Whole blocks go four at a time and the remainder goes to the switch below: n = 10 gives
        // 2 blocks, 8 entries done and 2 left.
        const size_t blocks = n / 4, done = 4 * blocks;
        FourProjections(projection_, terms, x, y, z, blocks, sx, sy, shown);
        // After this the pointers and n describe just the tail, so the switch serves both a
        // remainder and a run without lanes. A tail of zero entries does nothing.
        x += done;
        y += done;
        z += done;
        sx += done;
        sy += done;
        shown += done;
        n -= done;
    }
#endif
    switch (projection_) {
    case kProjectionGnomonic: return projectDirectionsAs<kProjectionGnomonic>(x, y, z, n, sx, sy, shown);
    case kProjectionOrthographic: return projectDirectionsAs<kProjectionOrthographic>(x, y, z, n, sx, sy, shown);
    case kProjectionStereographic: return projectDirectionsAs<kProjectionStereographic>(x, y, z, n, sx, sy, shown);
    case kProjectionPerspective: return projectDirectionsAs<kProjectionPerspective>(x, y, z, n, sx, sy, shown);
    case kProjectionEquirectangular: return projectDirectionsAs<kProjectionEquirectangular>(x, y, z, n, sx, sy, shown);
    case kProjectionCentralCylindrical:
        return projectDirectionsAs<kProjectionCentralCylindrical>(x, y, z, n, sx, sy, shown);
    case kProjectionSineLatitude: return projectDirectionsAs<kProjectionSineLatitude>(x, y, z, n, sx, sy, shown);
    default: return projectDirectionsAs<kProjectionSinusoidal>(x, y, z, n, sx, sy, shown);
    }
}

// For a unit direction the depth is the cosine of its angle from the display centre: 1 at the
// centre, negative behind the observer. It is set even when the projection fails.
bool CSkyProjection::projectWithDepth(const Vector3* direction, float* x, float* y, float* depth) const
{
    Vector3 view = *direction;
    MatrixTransform(&viewMatrix_, &view);
    *depth = static_cast<float>(view.x);
    return projectViewVector(&view, x, y);
}

bool CSkyProjection::project(const Vector3* direction, float* x, float* y) const
{
    float depth;
    return projectWithDepth(direction, x, y, &depth);
}

// Inverse of projectViewVector. It returns false for a pixel that lies off the map, and then
// leaves view unset.
bool CSkyProjection::screenToViewVector(Vector3* view, double x, double y) const
{
    // The subtraction runs from the centre to the pixel because view y grows to the left and view
    // z upward when nothing is flipped.
    const double u = (viewportCenterX_ - x) * scaleX_;
    const double v = (viewportCenterY_ - y) * scaleY_;
    const double rho2 = u * u + v * v;
    switch (projection_) {
    case kProjectionGnomonic: {
        // The plane point (1, u, v) is scaled back to the unit sphere.
        const double n = sqrt(1.0 + rho2);
        *view = {1.0 / n, u / n, v / n};
        return true;
    }
    case kProjectionOrthographic: {
        const double q = 1.0 - rho2;
        // The disc has radius 1 in plane units; its rim and all beyond it have no direction.
        if (q <= 0.0) return false;
        *view = {sqrt(q), u, v};
        return true;
    }
    case kProjectionStereographic: {
        // At rho2 = 1, k is 1 and x is 0, a direction 90 degrees from the centre. The result has
        // unit length without further scaling.
        const double k = (1.0 + rho2) / 2.0;
        *view = {1.0 / k - 1.0, u / k, v / k};
        return true;
    }
    case kProjectionEquirectangular:
        if (fabs(v) > kHalfPi) return false;
        FromLonLat(view, u, v);
        return true;
    // The arctangent keeps any height between the poles, so this projection has no upper or lower
    // edge.
    case kProjectionCentralCylindrical: FromLonLat(view, u, atan(v)); return true;
    case kProjectionSineLatitude: {
        if (fabs(v / kHalfPi) > 1.0) return false;
        const double phi = asin(v / kHalfPi);
        const double lambda = u / cos(phi);
        // Beyond half a turn the pixel is outside the curved outline of the map, even if its
        // latitude is valid.
        if (fabs(lambda) > kPi) return false;
        FromLonLat(view, lambda, phi);
        return true;
    }
    case kProjectionSinusoidal: {
        if (fabs(v) > kHalfPi) return false;
        // At a latitude of 60 degrees the cosine is 0.5, so a plane offset of 100 degrees means a
        // longitude of 200 degrees and is refused below.
        const double lambda = u / cos(v);
        if (fabs(lambda) > kPi) return false;
        FromLonLat(view, lambda, v);
        return true;
    }
    case kProjectionPerspective: {
        // The point of the unit sphere seen from (-b, 0, 0) through the plane point (u, v): the
        // near root of |(x, u (x + b), v (x + b))| = 1.
        const double b = perspectiveBlend_;
        // Since b lies between 0 and 1, the value under the root is at least 1. The formula
        // reduces to the gnomonic inverse at b = 0 and to the stereographic one at b = 1.
        const double vx = (sqrt(1.0 + rho2 * (1.0 - b * b)) - b * rho2) / (1.0 + rho2);
        *view = {vx, u * (vx + b), v * (vx + b)};
        VectorNormalize(view);
        return true;
    }
    default: return false;
    }
}

bool CSkyProjection::screenToFundamental(Vector3* direction, double x, double y) const
{
    Vector3 view;
    if (!screenToViewVector(&view, x, y)) return false;
    // The transpose serves as the inverse, which holds as long as the matrix is orthogonal; the
    // mirrored row of the horizon frame keeps that property.
    MatrixTransformTransposed(&viewMatrix_, &view);
    *direction = view;
    return true;
}

bool CSkyProjection::screenToLonLat(double* lon, double* lat, double x, double y) const
{
    Vector3 direction;
    if (!screenToFundamental(&direction, x, y)) return false;
    // The longitude and latitude come out in the current display system, so they can be handed to
    // setDisplayCenterLonLat as they are.
    convertVector(kCoordFundamental, displayCoordSystem_, &direction, &direction);
    double radius;
    CartesianToSpherical(&direction, lon, lat, &radius);
    return true;
}

// Takes the distance as measured from the viewport's centre. Elsewhere on the map the same number
// of pixels can span a different angle.
double CSkyProjection::screenDistanceToAngle(double pixels) const
{
    const double s = fabs(scaleX_);
    const double a = fabs(pixels * s);
    switch (projection_) {
    case kProjectionGnomonic: return atan(a);
    // Distances beyond the rim of the disc count as a quarter turn.
    case kProjectionOrthographic: return asin(std::min(a, 1.0));
    case kProjectionStereographic: return 2.0 * atan(a);
    case kProjectionEquirectangular:
    case kProjectionCentralCylindrical:
    case kProjectionSineLatitude:
    case kProjectionSinusoidal: return std::min(pixels * s, kPi);
    case kProjectionPerspective: return (1.0 + perspectiveBlend_) * atan(a);
    default: return kInfinity;
    }
}

// Inverse of screenDistanceToAngle, again from the centre outward. Infinity means that the
// projection has no point at that angle, so callers must test for it.
float CSkyProjection::angleToScreenDistance(double angle) const
{
    if (angle == 0.0) return 0.0f;
    const double s = fabs(scaleX_);
    double d = kInfinity;
    switch (projection_) {
    case kProjectionGnomonic:
        if (angle < kHalfPi) d = tan(angle) / s;
        break;
    // Past 90 degrees the distance stays at the rim, 1 / s pixels from the centre.
    case kProjectionOrthographic: d = angle < kHalfPi ? sin(angle) / s : 1.0 / s; break;
    case kProjectionStereographic:
        if (angle < kPi) d = tan(angle / 2.0) / s;
        break;
    case kProjectionPerspective: {
        const double b = perspectiveBlend_;
        // The limit is where the tangent's argument reaches a quarter turn: 90 degrees at b = 0
        // and 180 degrees at b = 1.
        if (angle < (1.0 + b) * kHalfPi) d = tan(angle / (1.0 + b)) / s;
        break;
    }
    default: d = std::min(angle, kPi) / s; break;
    }
    return static_cast<float>(d);
}

double CSkyProjection::screenRadius(const Vector3* direction, double angularRadius) const
{
    const double d = angleFromCenter(direction);
    const double outer = angleToScreenDistance(d);
    // The radius is measured from the object toward the display centre. When the disc covers the
    // centre the angle is negative and so is the distance: 1 degree out with a radius of 3 gives
    // the distance for 1 degree plus that for 2.
    const double inner = angleToScreenDistance(d - angularRadius);
    if (std::isinf(outer) || std::isinf(inner)) return kInfinity;
    return outer - inner;
}

double CSkyProjection::screenNorthAngle(const Vector3* u) const
{
    // At a pole there is no direction toward north, so zero is returned.
    if (fabs(u->z) == 1.0) return 0.0;
    float x1, y1, x2, y2;
    project(u, &x1, &y1);
    // Raising z and rescaling gives a second point a little nearer the north pole; the angle is
    // taken between the two images.
    Vector3 north = {u->x, u->y, u->z + 0.1};
    VectorNormalize(&north);
    project(&north, &x2, &y2);
    // Exchanging the ends undoes a flip, so the angle refers to the unflipped map.
    if (scaleX_ < 0.0f) std::swap(x1, x2);
    if (scaleY_ < 0.0f) std::swap(y1, y2);
    // Screen y grows downward, so y1 - y2 is positive when north lies above. North straight up
    // gives a quarter turn.
    return Atan2Positive(double(y1) - y2, double(x1) - x2);
}

double CSkyProjection::screenPositionAngle(const Vector3* a, const Vector3* b, double* lon, double* lat) const
{
    // In the fundamental system lon and lat are left as the caller had them.
    if (displayCoordSystem_ != kCoordFundamental) {
        Vector3 place = *a;
        // Undoes the sense of azimuth, as the mirrored row does in rebuildViewMatrix.
        if (displayCoordSystem_ == kCoordHorizon) place.y = -place.y;
        double radius;
        CartesianToSpherical(&place, lon, lat, &radius);
    }
    return kTwoPi - PositionAngle(a, b);
}

// ---- Viewport tests ----

bool CSkyProjection::isOnScreen(double x, double y) const
{
    // The left and top edges belong to the viewport and the right and bottom ones do not, so
    // viewports side by side never share a point.
    return viewportLeft_ <= x && x < viewportRight_ && viewportTop_ <= y && y < viewportBottom_;
}

bool CSkyProjection::isOnScreenWithMargin(double x, double y, double margin) const
{
    return viewportLeft_ - margin <= x && x < viewportRight_ + margin && viewportTop_ - margin <= y &&
           y < viewportBottom_ + margin;
}

// Cuts a line to the viewport by moving an outer end to an edge until both ends are inside or both
// lie beyond one edge. The caller's points change just when some part is visible.
bool CSkyProjection::clipLineToViewport(float* x1, float* y1, float* x2, float* y2) const
{
    // The infinities of a failed projection cannot be interpolated, so such a line counts as not
    // visible.
    if (!std::isfinite(*x1) || !std::isfinite(*y1) || !std::isfinite(*x2) || !std::isfinite(*y2)) return false;
    enum { kAbove = 1, kBelow = 2, kRight = 4, kLeft = 8 };
    const double width = viewportWidth_, height = viewportHeight_;
    // A frame with its zero at the bottom-left corner and y upward.
    double ax = *x1 - viewportLeft_, ay = viewportBottom_ - *y1;
    double bx = *x2 - viewportLeft_, by = viewportBottom_ - *y2;
    // Zero means inside, with all four edges included. A corner region sets two bits.
    auto outcode = [&](double x, double y) {
        int code = 0;
        if (y > height)
            code |= kAbove;
        else if (y < 0.0)
            code |= kBelow;
        if (x > width)
            code |= kRight;
        else if (x < 0.0)
            code |= kLeft;
        return code;
    };
    int codeA = outcode(ax, ay), codeB = outcode(bx, by);
    bool visible = false;
    while (true) {
        if ((codeA | codeB) == 0) {
            visible = true;
            break;
        }
        // A shared bit puts both ends beyond the same edge, so nothing between them can be seen.
        if (codeA & codeB) break;
        const int out = codeA ? codeA : codeB;
        double x, y;
        if (out & kAbove) {
            // The ends differ in this bit, so by - ay is not zero. In a 100 by 100 frame, the line
            // from (0, 150) to (100, 50) is cut at x = 0 + 100 * (-50) / (-100) = 50.
            x = ax + (bx - ax) * (height - ay) / (by - ay);
            // Set to the edge exactly rather than computed, so that this bit is certain to clear
            // and the loop moves on.
            y = height;
        } else if (out & kBelow) {
            x = ax + (bx - ax) * (0.0 - ay) / (by - ay);
            y = 0.0;
        } else if (out & kRight) {
            y = ay + (by - ay) * (width - ax) / (bx - ax);
            x = width;
        } else {
            y = ay + (by - ay) * (0.0 - ax) / (bx - ax);
            x = 0.0;
        }
        // Equal codes for both ends have left the loop above, so this comparison names the end
        // that was cut.
        if (out == codeA) {
            ax = x;
            ay = y;
            codeA = outcode(ax, ay);
        } else {
            bx = x;
            by = y;
            codeB = outcode(bx, by);
        }
    }
    if (visible) {
        *x1 = static_cast<float>(ax + viewportLeft_);
        *y1 = static_cast<float>(viewportBottom_ - ay);
        *x2 = static_cast<float>(bx + viewportLeft_);
        *y2 = static_cast<float>(viewportBottom_ - by);
    }
    return visible;
}

bool CSkyProjection::edgesTouchViewport(const ScreenPoint* const* corners, int count) const
{
    for (int i = 0; i < count; i++) {
        // Copies, because the clipping overwrites visible ends and each corner is needed again for
        // the next edge.
        float x1 = corners[i]->x, y1 = corners[i]->y;
        // The remainder joins the last corner back to the first.
        float x2 = corners[(i + 1) % count]->x, y2 = corners[(i + 1) % count]->y;
        if (clipLineToViewport(&x1, &y1, &x2, &y2)) return true;
    }
    return false;
}

// Steps shared by the triangle and quadrilateral tests: the bounding box of the corners, then
// the corners themselves (edges of the viewport included).
CSkyProjection::CornerTest CSkyProjection::cornerTest(const ScreenPoint* const* corners, int count) const
{
    float minX = corners[0]->x, maxX = minX, minY = corners[0]->y, maxY = minY;
    for (int i = 1; i < count; i++) {
        minX = std::min(minX, corners[i]->x);
        maxX = std::max(maxX, corners[i]->x);
        minY = std::min(minY, corners[i]->y);
        maxY = std::max(maxY, corners[i]->y);
    }
    // With no finite bound at all the box says nothing about position, and the shape is dropped.
    if (std::isinf(minX) && std::isinf(maxX) && std::isinf(minY) && std::isinf(maxY)) return CornerTest::kMisses;
    if (maxX < viewportLeft_ || minX > viewportRight_ || maxY < viewportTop_ || minY > viewportBottom_)
        return CornerTest::kMisses;
    // A shape that runs off to infinity on some side and whose box overlaps the viewport is
    // accepted without further proof.
    if (std::isinf(minX) || std::isinf(maxX) || std::isinf(minY) || std::isinf(maxY)) return CornerTest::kTouches;
    // Past this point the bounds are finite and the boxes overlap, which alone does not prove
    // contact. That is why the result can stay undecided.
    for (int i = 0; i < count; i++) {
        const ScreenPoint* p = corners[i];
        if (viewportLeft_ <= p->x && p->x <= viewportRight_ && viewportTop_ <= p->y && p->y <= viewportBottom_)
            return CornerTest::kTouches;
    }
    return CornerTest::kUndecided;
}

bool CSkyProjection::triangleTouchesViewport(const ScreenPoint* a, const ScreenPoint* b, const ScreenPoint* c) const
{
    const ScreenPoint* corners[] = {a, b, c};
    const CornerTest quick = cornerTest(corners, 3);
    if (quick != CornerTest::kUndecided) return quick == CornerTest::kTouches;
    const ScreenPoint viewport[] = {{viewportLeft_, viewportTop_},
                                    {viewportRight_, viewportTop_},
                                    {viewportRight_, viewportBottom_},
                                    {viewportLeft_, viewportBottom_}};
    // Catches a triangle large enough to hold a corner of the viewport while its own corners all
    // lie outside.
    for (const ScreenPoint& p : viewport)
        if (PointInTriangle(&p, a, b, c)) return true;
    // What remains is a triangle that crosses the viewport without either one holding a corner of
    // the other.
    return edgesTouchViewport(corners, 3);
}

bool CSkyProjection::screenQuadTouchesViewport(const ScreenPoint* a, const ScreenPoint* b, const ScreenPoint* c,
                                               const ScreenPoint* d) const
{
    const ScreenPoint* corners[] = {a, b, c, d};
    const CornerTest quick = cornerTest(corners, 4);
    if (quick != CornerTest::kUndecided) return quick == CornerTest::kTouches;
    const ScreenPoint centre = {viewportCenterX_, viewportCenterY_};
    // The quad is split along the diagonal from a to c. One point is enough here: if no edge
    // crosses the viewport, it lies wholly inside or wholly outside, and the edge test settles the
    // rest.
    if (PointInTriangle(&centre, a, b, c) || PointInTriangle(&centre, c, d, a)) return true;
    return edgesTouchViewport(corners, 4);
}

bool CSkyProjection::quadTouchesViewport(const Vector3* a, const Vector3* b, const Vector3* c, const Vector3* d) const
{
    ScreenPoint points[4];
    const Vector3* corners[] = {a, b, c, d};
    // When no corner ends the loop early, all four points are filled, with infinities for those
    // that failed, as the last test needs.
    for (int i = 0; i < 4; i++)
        if (project(corners[i], &points[i].x, &points[i].y) && isOnScreen(points[i].x, points[i].y)) return true;
    Vector3 centre;
    getDisplayCenterVector(&centre);
    // Catches a quad around the display centre whose corners may have no usable image. The corners
    // must follow the order that PointInSphericalQuad expects.
    if (PointInSphericalQuad(&centre, a, b, c, d)) return true;
    return screenQuadTouchesViewport(&points[0], &points[1], &points[2], &points[3]);
}
