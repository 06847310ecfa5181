// Body-fixed frames of the Sun, the planets, the Moon, the moons and the minor planets that have a
// rotation model, for textures, surface features and an observer standing on another body.
#include "CSkyMechanics.h"
#include "SkyConstants.h"

#include "Calendars.h"
#include "PlanetSatellites.h"
#include "RotationModels.h"

#include <cmath>

namespace {

constexpr int kEarthBody = 3;
constexpr int kJupiterBody = 5;
constexpr int kTritonBody = 801;
constexpr int kNereidBody = 802;
// The body-frame longitude at which Jupiter's Great Red Spot is kept.
constexpr double kGreatRedSpotFrameLongitude = 130.0 * kDegToRad;

}  // namespace

void CSkyMechanics::planetRotation(int body, double* poleRA, double* poleDec, double* w, double* rate, double t)
{
    if (body >= 0 && body <= 9)
        PlanetRotationModel(body, kRotationSystemIII, poleRA, poleDec, w, rate, t);
    else
        satelliteRotation(body, poleRA, poleDec, w, rate, t);
}

void CSkyMechanics::satelliteRotation(int body, double* poleRA, double* poleDec, double* w, double* rate, double t)
{
    if (body == 301) {
        MoonRotationModel(poleRA, poleDec, w, rate, t);
        return;
    }
    // Nereid has no model of its own and turns with Triton's.
    if (!SatelliteRotationModel(body == kNereidBody ? kTritonBody : body, poleRA, poleDec, w, rate, t))
        *poleRA = *poleDec = *w = *rate = 0.0;
}

bool CSkyMechanics::bodyFrameMatrix(int type, int body, int32_t number, double distance, bool lightTime, Matrix3* M)
{
    const double tau = lightTime ? distance * kLightDaysPerAU : 0.0;
    const double t = dynamicalJulianDate_ - tau;
    MatrixIdentity(M);
    double ra = 0.0, dec = 0.0, w = 0.0, rate = 0.0;
    if (type == 30 || type == 31) {
        if (body == kEarthBody) {
            Matrix3 ofDate;
            MatrixTranspose(&dateToJ2000_, &ofDate);
            // Sidereal time runs on Universal Time: the retarded dynamical date less delta T.
            RotationMatrix(M, 1, 2, -GreenwichSiderealTime(t - deltaT_));
            MatrixPreMultiply(M, &ofDate);
            *M = ofDate;
            return true;
        }
        if (body == kJupiterBody) {
            // System II keeps the Great Red Spot, whose System II longitude drifts slowly, at one
            // longitude of the body frame.
            PlanetRotationModel(body, kRotationSystemII, &ra, &dec, &w, &rate, t);
            w = NormalizeAngle2Pi(w - (greatRedSpotLongitude() - kGreatRedSpotFrameLongitude));
        } else {
            planetRotation(body, &ra, &dec, &w, &rate, t);
        }
    } else if (type == 33) {
        if (!MinorBodyRotationModel(number, &ra, &dec, &w, &rate, t)) return false;
    } else {
        return false;
    }
    BodyFrameMatrix(M, 1, ra, dec, w);
    return true;
}

double CSkyMechanics::greatRedSpotLongitude()
{
    if (jupiterGRSLongitudeOverride_ != kNoGRSLongitudeOverride)
        return NormalizeDegrees360(jupiterGRSLongitudeOverride_) * kDegToRad;
    return JupiterGRSLongitude(julianDate_);
}
