// Orientation of the Sun, planets, the Moon, the major moons and some minor bodies in the form of
// the IAU working group on cartographic coordinates and rotational elements: pole right ascension
// and declination (J2000) and prime-meridian angle W, for a dynamical-time Julian date.
//
// Every model writes four values: pole right ascension and declination (radians), W (radians,
// reduced to [0, 2 pi); negated for the Sun, Venus, the Earth and the Moon, whose longitudes
// increase eastward; consumers take |W| for the rotation) and the rotation rate (radians per day).
#pragma once

#include "SkyMath.h"

#include <cstdint>

// Jupiter's and Saturn's longitude systems; any other value means System III.
enum RotationSystem {
    kRotationSystemIII = 0,
    kRotationSystemI = 1,
    kRotationSystemII = 2,
};

// Sun (0) and planets 1 to 9; system selects Jupiter's and Saturn's meridian. False, outputs
// untouched, for any other body.
bool PlanetRotationModel(int body, int system, double* poleRA, double* poleDec, double* w, double* rate, double jd);
void MoonRotationModel(double* poleRA, double* poleDec, double* w, double* rate, double jd);
// Moons 401, 402, 501 to 505, 601 to 609, 701 to 705, 801, 901. False, outputs untouched, for others.
bool SatelliteRotationModel(int moon, double* poleRA, double* poleDec, double* w, double* rate, double jd);
// Minor planets by number. False, outputs untouched, for a number without a model.
bool MinorBodyRotationModel(int32_t number, double* poleRA, double* poleDec, double* w, double* rate, double jd);

// direction >= 1: the J2000-to-body-fixed rotation; direction <= 0: its inverse.
void BodyFrameMatrix(Matrix3* m, int direction, double poleRA, double poleDec, double w);

// Planetographic longitude and latitude of the sub-observer point and the position angle of the
// body's north pole, for the unit vector v from the observer toward the body (J2000). Returns the
// position angle.
double PlanetographicLonLat(const Vector3* v, double* longitude, double* latitude, double* poleAngle, double poleRA,
                            double poleDec, double w);

// Nearer intersection of the ray P + t D with the spheroid of equatorial radius a and flattening f
// centred on C, its axis along z. The root is returned even when it lies behind P (t < 0).
bool RaySpheroidIntersection(const Vector3* p, const Vector3* d, const Vector3* c, double a, double f, double* t,
                             Vector3* hit);
