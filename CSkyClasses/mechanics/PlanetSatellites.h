// Theories of the natural satellites of Mars, Jupiter, Saturn, Uranus, Neptune and Pluto, the
// constant frames they refer to, and the longitude of Jupiter's Great Red Spot.
//
// Every routine takes a Julian date in dynamical time. Element routines return seven values:
// a (AU), e, i (radians), the longitude of pericentre, the ascending node and the mean anomaly
// (radians) and the mean motion (radians per day); CharonElements alone returns the argument of
// pericentre in the fourth place. Each is false, with nothing written, for a body number outside
// its theory. Stateless; nothing allocates.
// Failure: false, outputs untouched (a body without a theory); see README.md.
#pragma once

#include "SkyMath.h"

// Position of moon 501 to 504 relative to Jupiter, AU, in the frame of the Galilean theory
// (JupiterEquatorFrame carries it to the B1950 equator).
bool GalileanMoonPosition(int moon, double jd, Vector3* position);

// Jupiter's equatorial frame of the Galilean theory to the B1950 equator.
void JupiterEquatorFrame(Matrix3* m);
// Uranus's equator of GUST86 to the B1950 equator.
void UranusEquatorFrame(Matrix3* m);
// Nereid's reference plane to the B1950 equator.
void NereidOrbitFrame(Matrix3* m);

// Phobos (401) and Deimos (402), elements on the Laplace plane of the date; MarsMoonFrame carries
// that plane to the J2000 equator.
bool MarsMoonElements(int moon, double jd, double* a, double* e, double* i, double* peri, double* node, double* M,
                      double* n);
bool MarsMoonFrame(int moon, double jd, Matrix3* m);

// Mimas to Iapetus (601 to 608): 601 to 604 on Saturn's B1950 equator, 605 to 608 on the B1950
// ecliptic.
bool SaturnMoonElements(int moon, double jd, double* a, double* e, double* i, double* peri, double* node, double* M,
                        double* n);

// Ariel to Miranda (701 to 705) on Uranus's equator of GUST86.
bool UranusMoonElements(int moon, double jd, double* a, double* e, double* i, double* peri, double* node, double* M,
                        double* n);

// Triton on the plane that TritonOrbitFrame carries to the J2000 equator.
void TritonElements(double jd, double* a, double* e, double* i, double* peri, double* node, double* M, double* n);
void TritonOrbitFrame(double jd, Matrix3* m);
// Nereid on the plane of NereidOrbitFrame.
void NereidElements(double jd, double* a, double* e, double* i, double* peri, double* node, double* M, double* n);
// Charon on the B1950 equator; the fourth output is the argument of pericentre.
void CharonElements(double jd, double* a, double* e, double* i, double* w, double* node, double* M, double* n);

// Mean elements of any body with a record in the body table, by number: (a, e, i, argument of
// pericentre, node, M, n), from the moon's theory where it has one (the Moon's from the lunar
// theory, on the ecliptic of date) and otherwise from the table's mean elements carried to the
// date. False, with nothing written, for a number without a record
// or a record without usable elements.
bool SatelliteMeanElements(int number, double jd, double* a, double* e, double* i, double* w, double* node, double* M,
                           double* n);

// The matrix that carries the moon's orbital frame to the J2000 equator: the Moon's ecliptic of
// date, the Laplace planes of the Martian moons and Triton's plane of the date, the reference
// planes of the other theories carried from B1950, and otherwise the plane whose pole the body
// table gives. False for the Sun and the planets, a number without a record, or a record whose
// pole is not known.
bool SatelliteOrbitFrame(int number, double jd, Matrix3* m);

// System II longitude of the Great Red Spot, radians in [0, 2 pi).
double JupiterGRSLongitude(double jd);
