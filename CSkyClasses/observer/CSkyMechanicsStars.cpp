// Apparent places of stars and deep-sky objects: proper motion, the parallax shift of an observer
// far from the Sun, the orbit of a binary companion, annual aberration and supernova light curves.
#include "CSkyMechanics.h"

#include "Calendars.h"
#include "CBinaryStar.h"
#include "CStar.h"
#include "CVariableStar.h"
#include "FourLanes.h"
#include "MinorBodyOrbits.h"
#include "Reductions.h"
#include "SkyObjects.h"
#include "StarBatch.h"

#include <cmath>
#include <limits>

namespace {

// 5 / ln 10: a magnitude change of 5 log10 x is this times ln x.
constexpr double kFiveOverLn10 = 2.17147240951625;

// False for a null pointer as well, which lets catalogApparentPlace be called without a motion.
bool IsFiniteVector(const Vector3* v) { return v && std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z); }

// ln x. Within 1e-4 of 1, where a catalogue direction's length stays under proper motion and the
// float rounding of its record, from the series of ln(1 + d): the terms left out are below 2e-21,
// under the rounding of the result, and the library's logarithm would cost several times more.
double LogNearOne(double x)
{
    const double d = x - 1.0;
    // Written as a negated comparison so that a NaN goes to log() too. For x = 1.00005, d is 5e-5
    // and the nested form d - d^2/2 + d^3/3 - d^4/4 gives 4.999875e-5.
    if (!(std::fabs(d) < 1e-4)) return log(x);
    return d * (1.0 - d * (0.5 - d * (1.0 / 3.0 - d * 0.25)));
}

// The vector helpers of the star path, inline: the same arithmetic as VectorDot, VectorScaleAdd and
// VectorScale, without a call for each of millions of stars.
inline double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// b is both the addend and the result; a is the vector that gets scaled.
inline void ScaleAdd(const Vector3& a, Vector3* b, double s) { *b = {s * a.x + b->x, s * a.y + b->y, s * a.z + b->z}; }
inline void Scale(Vector3* v, double s)
{
    v->x *= s;
    v->y *= s;
    v->z *= s;
}

}  // namespace

// Magnitudes to add to the peak brightness d days from the peak, linear on both sides. A type
// starting with "II" rises over 15 days and fades by 0.05 a day for 400; another starting with "I"
// rises over 20 days and fades by 0.1 a day for 200. Each branch starts and ends 20 magnitudes
// down: "II" at d = -7.5 gives 10, "Ia" at d = 30 gives 3. Outside these spans, or for other
// types, the result is infinite.
float SupernovaMagnitudeOffset(const char* type, float d)
{
    if (!type || type[0] != 'I') return static_cast<float>(kInfinity);
    if (type[1] == 'I') {
        if (d > -15.0f && d < 0.0f) return 20.0f * d / -15.0f;
        if (d >= 0.0f && d < 400.0f) return 0.05f * d;
    } else {
        if (d > -20.0f && d < 0.0f) return 20.0f * d / -20.0f;
        if (d >= 0.0f && d < 200.0f) return 0.1f * d;
    }
    return static_cast<float>(kInfinity);
}

// Works in units of the star's distance: u0 is the direction of about unit length, motion its
// change per Julian year, g the distance in parsecs. The orbit offset, proper motion and parallax
// shift are added to it, the length that results corrects distance and magnitude, and aberration
// comes last. On false the outputs are left untouched, so callers that use the flux test set them
// beforehand.
bool CSkyMechanics::catalogApparentPlace(const Vector3* u0, const Vector3* motion, double g, double m, double f,
                                         const Vector3* orbitOffset, bool fluxTest, Vector3* direction,
                                         double* distance, double* magnitude) const
{
    Vector3 u = *u0;
    if (orbitOffset) {
        VectorAdd(&u, orbitOffset, &u);
        // The length after adding the offset is the factor by which the distance changed, so it
        // goes into g before u is used as a unit direction again.
        g *= VectorNormalize(&u);
    }
    bool reduce = true;
    if (properMotionOn_) {
        if (IsFiniteVector(motion)) ScaleAdd(*motion, &u, (dynamicalJulianDate_ - kJ2000) / kDaysPerJulianYear);
    } else if (!observerFarFromSun_) {
        // With neither proper motion nor a shifted observer the direction keeps its catalogue
        // length, so the square root and the corrections are skipped, and with them the flux test.
        reduce = false;
    }
    if (reduce) {
        // The observer's place in AU, brought to the star's distance as unit. At 100 AU from the
        // Sun a star at 1 parsec shifts by about 4.85e-4. Without a finite distance there is no
        // shift.
        if (observerFarFromSun_ && std::isfinite(g)) ScaleAdd(observerPosition_, &u, -kParsecsPerAU / g);
        // The flux falls with the square of the length; one square root and one division for the rest.
        const double squared = Dot(u, u);
        // Compares f / squared with the floor without dividing. At half the catalogue distance
        // squared is 0.25, so a star of a quarter of the floor's flux still passes.
        if (fluxTest && f < starFluxFloor_ * squared) return false;
        const double length = sqrt(squared), root = 1.0 / length;
        Scale(&u, root);
        g *= length;
        // Adds 5 log10(length), written with the reciprocal. A length of 0.5 gives root = 2 and m
        // falls by 1.505, the star being brighter from half the distance.
        m -= kFiveOverLn10 * LogNearOne(root);
    }
    if (aberrationOn_) {
        // The short form requires unit length, which the reduction has just ensured. Without the
        // reduction u still has its rounded catalogue length, and the general form is used.
        if (reduce)
            aberrateUnitDirection(&u);
        else
            ApplyAberration(&u, &observerVelocity_, &u);
    }
    *direction = u;
    *distance = g;
    *magnitude = m;
    return true;
}

// ApplyAberration for a direction of unit length, with sqrt(1 - beta^2) and 1 / (1 + that) kept for
// the observer's velocity: the same formula without the direction's length, one division in all.
void CSkyMechanics::aberrateUnitDirection(Vector3* u) const
{
    refreshAberrationRoot();
    // beta is the velocity in units of the speed of light. With beta = 1e-4 at right angles to u,
    // h is 0 and both g2 and k are 1, so u moves by 1e-4 towards beta, about 20.6 arcseconds.
    const Vector3& beta = observerVelocity_;
    const double c = aberrationRoot_;
    const double h = Dot(*u, beta);
    const double g2 = 1.0 + h * aberrationRootFactor_;
    const double k = 1.0 / (1.0 + h);
    *u = {(c * u->x + g2 * beta.x) * k, (c * u->y + g2 * beta.y) * k, (c * u->z + g2 * beta.z) * k};
}

// Recomputes the two factors when the velocity differs from the one they were made for. The exact
// comparison suffices because aberrationBeta_ is a plain copy. The test on the root catches a
// value not yet computed, and its negated form a NaN.
void CSkyMechanics::refreshAberrationRoot() const
{
    const Vector3& beta = observerVelocity_;
    if (beta.x != aberrationBeta_.x || beta.y != aberrationBeta_.y || beta.z != aberrationBeta_.z ||
        !(aberrationRoot_ > 0.0)) {
        aberrationBeta_ = beta;
        aberrationRoot_ = sqrt(1.0 - Dot(beta, beta));
        aberrationRootFactor_ = 1.0 / (1.0 + aberrationRoot_);
    }
}

// The place and velocity at t without the observer's parallax or aberration. With a finite
// distance they are in AU and AU per day. Otherwise position is a unit direction, velocity stays
// in direction units per Julian year, and the result is what VectorNormalize returns, not a
// distance. An orbit offset changes the position but adds nothing to the velocity.
double CSkyMechanics::catalogState(const Vector3* u, const Vector3* motion, double g, const Vector3* orbitOffset,
                                   Vector3* position, Vector3* velocity, double t) const
{
    Vector3 p = *u, v = motion ? *motion : Vector3{0, 0, 0};
    if (orbitOffset) VectorAdd(&p, orbitOffset, &p);
    if (properMotionOn_ && std::isfinite(v.x)) VectorScaleAdd(&v, &p, &p, (t - kJ2000) / kDaysPerJulianYear);
    double result;
    if (std::isfinite(g)) {
        g *= kAUPerParsec;
        VectorScale(&p, g);
        // g is in AU by now. A motion of 4.848e-6 a year, one arcsecond, at 10 parsecs gives 10 AU
        // a year, or 0.0274 AU per day.
        VectorScale(&v, g / kDaysPerJulianYear);
        result = VectorLength(&p);
    } else {
        result = VectorNormalize(&p);
    }
    if (position) *position = p;
    if (velocity) *velocity = v;
    return result;
}

// Carries an orbit into another frame by turning two vectors and reading the angles back from
// them: P points to the periastron, Q along the orbit's normal. The angles are replaced in place.
void RotateOrbitalElements(const Matrix3* R, double* i, double* w, double* node)
{
    const double ci = cos(*i), si = sin(*i), cw = cos(*w), sw = sin(*w), cn = cos(*node), sn = sin(*node);
    Vector3 P = {cw * cn - ci * sw * sn, cw * sn + ci * sw * cn, sw * si};
    Vector3 Q = {si * sn, -si * cn, ci};
    MatrixTransform(R, &P);
    MatrixTransform(R, &Q);
    // h is the sine of the new inclination, and (a, b) the cosine and sine of the new node. When h
    // is 0 the orbit lies in the reference plane and has no node, so the x axis stands in for it.
    const double h = sqrt(Q.x * Q.x + Q.y * Q.y);
    double a = 1.0, b = 0.0;
    if (h != 0.0) {
        a = -Q.y / h;
        b = Q.x / h;
    }
    *i = Atan2Positive(h, Q.z);
    *node = Atan2Positive(b, a);
    // The sine of w from the part of P across the node line, which is foreshortened by cos i =
    // Q.z. For an unrotated orbit with i = 60, w = 30 and node = 0 degrees, P.y is 0.25 and Q.z
    // 0.5, giving 0.5. With Q.z = 0 the plane stands upright and P.z is that sine itself.
    const double t = Q.z != 0.0 ? (-P.x * b + a * P.y) / Q.z : P.z;
    *w = Atan2Positive(t, P.x * a + P.y * b);
}

// radius is the true distance between the stars, separation the one seen in projection, both in
// the unit of a. e has to be below 1 for an ellipse, and i, w and node must refer to the plane of
// the sky.
void VisualBinaryPosition(double* radius, double* separation, double* positionAngle, double M, double a, double e,
                          double i, double w, double node)
{
    double nu, r;
    SolveKepler(&nu, &r, M, e, (1.0 - e) * a);
    *radius = r;
    // u is the angle from the node along the orbit. Across the node line the projection shrinks by
    // cos i: with i = 60 and u = 90 degrees the separation is r / 2 and the position angle is the
    // node plus 90 degrees.
    const double u = nu + w, cu = cos(u), su = sin(u), ci = cos(i);
    *separation = r * sqrt(cu * cu + ci * ci * su * su);
    *positionAngle = NormalizeAngle2Pi(atan2(ci * su, cu) + node);
}

// ---------------------------------------------------------------------------------------------
// Sky objects

namespace {

Vector3 ToVector(const double* p) { return {p[0], p[1], p[2]}; }

}  // namespace

// Sends the object to the routine for its kind and ignores what is not a star. A companion whose
// primary cannot be found falls through and is computed as a single star from its own catalogue
// data.
void CSkyMechanics::computeStar(CSkyObject* object)
{
    const int type = CSkyObject::getType(object);
    if (IsDeepSkyType(type)) {
        if (CStar* dso = AsStar(object)) computeDeepSkyObject(dso);
        return;
    }
    CStar* star = AsStar(object);
    if (!star) return;
    if (IsBinaryStarType(type)) {
        if (CStar* primary = binaryPrimaryOf(AsBinaryStar(object))) {
            computeStarPosition(AsBinaryStar(object), primary);
            return;
        }
    }
    computeStarPosition(nullptr, star);
}

void CSkyMechanics::computeStarPosition(CBinaryStar* binary, CStar* star)
{
    CStar* target = binary ? static_cast<CStar*>(binary) : star;
    // These infinities remain when starApparentPlace rejects the star for its flux. They are
    // stored and stamped like a real place, so the star counts as computed for this state.
    Vector3 direction = {kInfinity, kInfinity, kInfinity};
    double distance = kInfinity, magnitude = kInfinity;
    starApparentPlace(binary, star, &direction, &distance, &magnitude);
    const double p[3] = {direction.x, direction.y, direction.z};
    target->setPosition(p);
    target->setDistance(distance);
    target->setMagnitude(static_cast<float>(magnitude));
    target->setComputeKey(stateStamp_);
}

bool CSkyMechanics::starApparentPlace(CBinaryStar* binary, CStar* star, Vector3* direction, double* distance,
                                      double* magnitude)
{
    CStar* source = star;
    Vector3 offset;
    const Vector3* orbit = nullptr;
    // With usable elements the companion is placed at its primary's catalogue position plus the
    // orbit offset; otherwise its own catalogue position, motion and distance serve.
    if (binary) {
        if (binaryOrbitOffset(binary, &offset))
            orbit = &offset;
        else
            source = binary;
    }
    // Magnitude and flux come from the companion itself in both cases, never from its primary.
    CStar* light = binary ? static_cast<CStar*>(binary) : star;
    double u[3], mu[3];
    source->getCatalogPosition(u);
    source->getMotion(mu);
    const Vector3 uv = ToVector(u), motion = ToVector(mu);
    double m = light->getStarMagnitude();
    if (!catalogApparentPlace(&uv, &motion, source->getStarDistance(), m, light->getFlux(), orbit, true, direction,
                              distance, &m))
        return false;
    // The offset is added after the flux test, which thus sees the catalogue flux. Outside the
    // light curve the magnitude becomes infinite while the direction stays valid.
    if (CSkyObject::getType(star) == kTypeSupernova) {
        if (CVariableStar* variable = AsVariableStar(star))
            m += SupernovaMagnitudeOffset(variable->getVariabilityType(),
                                          static_cast<float>(julianDate_ - variable->getEpoch()));
    }
    *magnitude = m;
    return true;
}

void CSkyMechanics::computeDeepSkyObject(CStar* object)
{
    double u[3], mu[3];
    object->getCatalogPosition(u);
    object->getMotion(mu);
    const Vector3 uv = ToVector(u), motion = ToVector(mu);
    Vector3 direction;
    double distance, magnitude;
    // With fluxTest false this call cannot return early, so the three locals are written in each
    // case and the flux of 0.0 is not looked at.
    catalogApparentPlace(&uv, &motion, object->getStarDistance(), object->getStarMagnitude(), 0.0, nullptr, false,
                         &direction, &distance, &magnitude);
    const double p[3] = {direction.x, direction.y, direction.z};
    object->setPosition(p);
    object->setMagnitude(static_cast<float>(magnitude));
    object->setDistance(distance);
    object->setComputeKey(stateStamp_);
}

#ifdef ZENITHARA_FOUR_LANES
namespace {

using namespace fourlanes;

// What catalogApparentPlace takes from the sky for a star whose direction it brings to unit length
// (proper motion on, or an observer far from the Sun): the same for every star of a pass.
struct StarPlaceTerms {
    // computeStarBatch fills this struct by position, so the order of the members has to match its
    // initialiser.
    bool properMotion;
    double years;  // of proper motion, since J2000
    bool far;  // the observer far from the Sun: the parallax shift
    Vector3 observer;
    double fluxFloor;
    bool aberration;
    Vector3 beta;  // the observer's velocity over c
    double root, rootFactor;  // sqrt(1 - beta^2) and 1 / (1 + that)
};

// catalogApparentPlace with the flux test for the entries [0, 4 blocks) of the arrays, four at a
// time: each lane takes that function's operations in its order, so that each place is the one
// it gives, to the last bit, and the lanes' choices are masks. Entries that are no array stars,
// or that hold a place when only the missing ones are asked for, keep what they hold.
ZENITHARA_FOUR_LANE_TARGET void FourStarPlaces(StarBatch& batch, size_t blocks, bool onlyMissing,
                                               const StarPlaceTerms& t)
{
    // Adding a scalar to zeroed lanes puts it into each of them.
    const Lanes infinity = Lanes{} + kInfinity;
    const FloatLanes floatInfinity = FloatLanes{} + float(kInfinity);
    for (size_t i = 0; i < 4 * blocks; i += 4) {
        const FloatLaneMask kinds = {batch.kind[i], batch.kind[i + 1], batch.kind[i + 2], batch.kind[i + 3]};
        const FloatLanes placeMagnitude = LoadFloats(&batch.placeMagnitude[i]);
        FloatLaneMask wanted = kinds == int(StarBatch::kArrayStar);
        // A place is missing when its magnitude is infinite with either sign, the same test as
        // std::isinf in the scalar loop of computeStarBatch.
        if (onlyMissing) wanted &= (placeMagnitude == floatInfinity) | (placeMagnitude == -floatInfinity);
        const LaneMask active = Widened(wanted);
        if (!Any(active)) continue;

        Lanes x = LoadWidened(&batch.ux[i]), y = LoadWidened(&batch.uy[i]), z = LoadWidened(&batch.uz[i]);
        Lanes g = LoadWidened(&batch.parsecs[i]);
        if (t.properMotion) {
            const Lanes mx = LoadWidened(&batch.mx[i]), my = LoadWidened(&batch.my[i]), mz = LoadWidened(&batch.mz[i]);
            // One component that is not finite stops the motion in all three, as IsFiniteVector
            // does.
            const LaneMask moves = Finite(mx) & Finite(my) & Finite(mz);
            x = moves ? t.years * mx + x : x;
            y = moves ? t.years * my + y : y;
            z = moves ? t.years * mz + z : z;
        }
        if (t.far) {
            const LaneMask known = Finite(g);
            // The division is done for each lane, whether its distance is finite or not; the
            // selection by known then drops the shifts that must not count.
            const Lanes shift = -kParsecsPerAU / g;
            x = known ? shift * t.observer.x + x : x;
            y = known ? shift * t.observer.y + y : y;
            z = known ? shift * t.observer.z + z : z;
        }
        const Lanes squared = x * x + y * y + z * z;
        // The negation of "less than" rather than "greater or equal": a NaN flux is kept, as it is
        // in catalogApparentPlace.
        const LaneMask kept = ~(LoadWidened(&batch.flux[i]) < t.fluxFloor * squared);
        const Lanes length = Sqrt(squared), root = 1.0 / length;
        x *= root;
        y *= root;
        z *= root;
        g *= length;
        // LogNearOne's series; the lanes beyond its reach take the library's logarithm.
        const Lanes d = root - 1.0;
        Lanes m =
            LoadWidened(&batch.magnitude[i]) - kFiveOverLn10 * (d * (1.0 - d * (0.5 - d * (1.0 / 3.0 - d * 0.25))));
        // Lanes that are rejected or not wanted are left out, so they cost no call of log(). The
        // negated comparison also sends a NaN there, as in LogNearOne.
        const LaneMask beyond = ~(Abs(d) < 1e-4) & kept & active;
        if (Any(beyond))
            for (int k = 0; k < 4; k++)
                if (beyond[k]) m[k] = double(batch.magnitude[i + k]) - kFiveOverLn10 * log(root[k]);
        if (t.aberration) {
            const Lanes h = x * t.beta.x + y * t.beta.y + z * t.beta.z;
            const Lanes g2 = 1.0 + h * t.rootFactor, k = 1.0 / (1.0 + h);
            x = (t.root * x + g2 * t.beta.x) * k;
            y = (t.root * y + g2 * t.beta.y) * k;
            z = (t.root * z + g2 * t.beta.z) * k;
        }
        // A star the flux floor rejects has no place: infinities, as computeStarBatch leaves it.
        x = kept ? x : infinity;
        y = kept ? y : infinity;
        z = kept ? z : infinity;
        g = kept ? g : infinity;
        const FloatLanes magnitudes = Narrowed(kept ? m : infinity);
        // With four wanted lanes the results are stored directly. Otherwise the old values are
        // loaded and blended in, since a store writes the whole block and would overwrite entries
        // that must keep theirs. The magnitudes are floats and take the narrow mask wanted, the
        // doubles the widened one.
        if (All(active)) {
            Store(&batch.px[i], x);
            Store(&batch.py[i], y);
            Store(&batch.pz[i], z);
            Store(&batch.distance[i], g);
            StoreFloats(&batch.placeMagnitude[i], magnitudes);
        } else {
            Store(&batch.px[i], active ? x : Load(&batch.px[i]));
            Store(&batch.py[i], active ? y : Load(&batch.py[i]));
            Store(&batch.pz[i], active ? z : Load(&batch.pz[i]));
            Store(&batch.distance[i], active ? g : Load(&batch.distance[i]));
            StoreFloats(&batch.placeMagnitude[i], wanted ? magnitudes : placeMagnitude);
        }
    }
}

}  // namespace
#endif

// Computes the places of the batch's array stars into its own arrays. With onlyMissing it takes
// those whose magnitude is infinite, which includes stars the flux floor rejected before, so these
// are tried again against the present floor.
void CSkyMechanics::computeStarBatch(StarBatch& batch, bool onlyMissing) const
{
    const size_t n = batch.size();
    size_t first = 0;
#ifdef ZENITHARA_FOUR_LANES
    // FourStarPlaces covers just the case in which catalogApparentPlace reduces the direction to
    // unit length. Without proper motion or a far observer the scalar loop does the whole batch.
    if ((properMotionOn_ || observerFarFromSun_) && fourlanes::Available()) {
        // Has to come before terms is filled, which copies the two factors; otherwise they could
        // belong to an earlier velocity.
        refreshAberrationRoot();
        const StarPlaceTerms terms = {properMotionOn_,      (dynamicalJulianDate_ - kJ2000) / kDaysPerJulianYear,
                                      observerFarFromSun_,  observerPosition_,
                                      starFluxFloor_,       aberrationOn_,
                                      observerVelocity_,    aberrationRoot_,
                                      aberrationRootFactor_};
        FourStarPlaces(batch, n / 4, onlyMissing, terms);
        // The lanes handle whole blocks and the loop below the rest: for n = 10 they do 8 entries
        // and leave 8 and 9.
        first = n / 4 * 4;
    }
#endif
    const StarBatch::Kind* kind = batch.kind.data();
    const float *ux = batch.ux.data(), *uy = batch.uy.data(), *uz = batch.uz.data();
    const float *mx = batch.mx.data(), *my = batch.my.data(), *mz = batch.mz.data();
    const float *parsecs = batch.parsecs.data(), *magnitude = batch.magnitude.data(), *flux = batch.flux.data();
    double *px = batch.px.data(), *py = batch.py.data(), *pz = batch.pz.data(), *distance = batch.distance.data();
    float* placeMagnitude = batch.placeMagnitude.data();
    for (size_t i = first; i < n; i++) {
        if (kind[i] != StarBatch::kArrayStar || (onlyMissing && !std::isinf(placeMagnitude[i]))) continue;
        const Vector3 u = {ux[i], uy[i], uz[i]}, motion = {mx[i], my[i], mz[i]};
        // Left as they are when the flux test fails, which marks the star as having no place.
        Vector3 direction = {kInfinity, kInfinity, kInfinity};
        double g = kInfinity, m = kInfinity;
        catalogApparentPlace(&u, &motion, parsecs[i], magnitude[i], flux[i], nullptr, true, &direction, &g, &m);
        px[i] = direction.x;
        py[i] = direction.y;
        pz[i] = direction.z;
        distance[i] = g;
        placeMagnitude[i] = static_cast<float>(m);
    }
    batch.placesComputed = true;
}

// Stamps the object with the present state, so the batch has to have been computed for that same
// state.
void CSkyMechanics::storeStarBatchPlace(const StarBatch& batch, size_t i, CSkyObject* object) const
{
    const double p[3] = {batch.px[i], batch.py[i], batch.pz[i]};
    object->storeComputedPlace(p, batch.distance[i], batch.placeMagnitude[i], stateStamp_);
}

// ---------------------------------------------------------------------------------------------
// Binary stars

namespace {

// The mean anomaly of a binary at a dynamical date, and whether its elements can be used.
bool BinaryMeanAnomaly(CBinaryStar* binary, double jdDynamical, double* M)
{
    // The phase since periastron: with T = 2000 and P = 50, the year 2012.5 gives a quarter turn,
    // pi / 2. M is set to 0 for a period that is not positive, avoiding the division, and the
    // return value then tells the caller not to use it. The orbit's angles are not checked.
    const double T = binary->getPeriastronYear(), P = binary->getOrbitPeriod();
    const double A = binary->getOrbitSemiMajorAxis(), E = binary->getOrbitEccentricity();
    *M = P > 0.0 ? NormalizeAngle2Pi((JulianDateToYear(jdDynamical) - T) * kTwoPi / P) : 0.0;
    return std::isfinite(A) && std::isfinite(T) && std::isfinite(P) && P > 0.0 && E < 1.0;
}

}  // namespace

bool CSkyMechanics::binaryOrbitOffset(CBinaryStar* binary, Vector3* offset)
{
    double M;
    if (!binary || !BinaryMeanAnomaly(binary, dynamicalJulianDate_, &M)) return false;
    const double A = binary->getOrbitSemiMajorAxis(), E = binary->getOrbitEccentricity();
    // KeplerPosition is given the periastron distance (1 - E) * A. The offset is later added to a
    // direction of unit length, so the semi-major axis has to be in radians.
    KeplerPosition(offset, (1.0 - E) * A, E, binary->getOrbitInclination(), binary->getPeriastronArgument(),
                   binary->getNodeAngle(), M);
    return true;
}

// The companion's place as seen on the sky relative to its primary, the separation being in the
// unit of the semi-major axis. Returns false with the outputs untouched when the elements cannot
// be used.
bool CSkyMechanics::binaryStarPosition(CBinaryStar* binary, double* positionAngle, double* separation, double* radius)
{
    double M;
    if (!binary || !BinaryMeanAnomaly(binary, dynamicalJulianDate_, &M)) return false;
    double u[3], ra, dec, r;
    binary->getCatalogPosition(u);
    CartesianToSphericalOut(&ra, &dec, &r, u[0], u[1], u[2]);
    Matrix3 R;
    // The stored elements refer to the catalogue's axes, which is how binaryOrbitOffset uses them.
    // This matrix, built from the star's own direction, turns them to the plane of the sky there,
    // as VisualBinaryPosition requires; the length r is not needed.
    RotationMatrix(&R, 2, 2, -ra, 1, -kHalfPi - dec);
    double i = binary->getOrbitInclination(), w = binary->getPeriastronArgument(), node = binary->getNodeAngle();
    RotateOrbitalElements(&R, &i, &w, &node);
    VisualBinaryPosition(radius, separation, positionAngle, M, binary->getOrbitSemiMajorAxis(),
                         binary->getOrbitEccentricity(), i, w, node);
    return true;
}

// For an object that is not a star the result is infinite and position and velocity stay
// untouched. A companion without a primary is treated as a single star.
double CSkyMechanics::starPosition(CSkyObject* object, Vector3* position, Vector3* velocity, double t)
{
    CStar* star = AsStar(object);
    if (!star) return kInfinity;
    CBinaryStar* binary = AsBinaryStar(object);
    if (binary) {
        if (CStar* primary = binaryPrimaryOf(binary)) return starState(binary, primary, position, velocity, t);
    }
    return starState(nullptr, star, position, velocity, t);
}

double CSkyMechanics::starState(CBinaryStar* binary, CStar* star, Vector3* position, Vector3* velocity, double t)
{
    double u[3], mu[3];
    star->getCatalogPosition(u);
    star->getMotion(mu);
    const Vector3 uv = {u[0], u[1], u[2]}, motion = {mu[0], mu[1], mu[2]};
    Vector3 offset;
    // offset is filled only when binaryOrbitOffset succeeds, so its address is passed on in that
    // case alone and null otherwise.
    const bool orbit = binary && binaryOrbitOffset(binary, &offset);
    return catalogState(&uv, &motion, star->getStarDistance(), orbit ? &offset : nullptr, position, velocity, t);
}
