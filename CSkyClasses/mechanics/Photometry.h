// Apparent sizes, phases and visual magnitudes. Angles are radians; r is the heliocentric and
// delta the observer distance (AU) unless stated; i is the phase angle. Magnitudes are doubles in
// which +inf means invisible and -inf infinitely bright.
#pragma once

struct Vector3;

// Geometry
double AngularDiameter(double diameter, double distance);
double AngularRadius(double radius, double distance);
double AngleBetween(const Vector3* u, const Vector3* v);
double IlluminatedFraction(double phaseAngle);
// Saturnicentric latitude of the viewpoint (ring tilt B, > 0 when the rings' north face is seen),
// from the vector viewpoint->Saturn in J2000 equatorial axes and its length.
double SaturnRingTilt(const Vector3* toSaturn, double length);

// Visual magnitudes
double SunMagnitude(double delta);
double MoonMagnitude(double r, double delta, double phaseAngle);
double MercuryMagnitude(double r, double delta, double phaseAngle);
double VenusMagnitude(double r, double delta, double phaseAngle);
double EarthMagnitude(double r, double delta);
double MarsMagnitude(double r, double delta, double phaseAngle);
double JupiterMagnitude(double r, double delta, double phaseAngle);
double SaturnMagnitude(double r, double delta, double phaseAngle, double ringTilt);
double UranusMagnitude(double r, double delta, double phaseAngle);
double NeptuneMagnitude(double r, double delta);
double PlutoMagnitude(double r, double delta, double phaseAngle);
// IAU (H, G) system; +inf when the phase function vanishes.
double AsteroidMagnitude(double r, double delta, double phaseAngle, double H, double G);
double CometMagnitude(double r, double delta, double H, double k);
// Range in km; m0 is the magnitude at 1000 km and half phase; +inf from phase angle pi on.
double SatelliteMagnitude(double rangeKm, double phaseAngle, double standardMagnitude);

// Magnitude conversions (distance in parsecs).
double AbsoluteMagnitude(double apparent, double parsecs);
double ApparentMagnitude(double absolute, double parsecs);
// Flux of a source of magnitude m1 relative to one of magnitude m2.
double MagnitudeToFluxRatio(double m1, double m2);
