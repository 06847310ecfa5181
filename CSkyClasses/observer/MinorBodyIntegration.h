// Numerical integration of an asteroid's or comet's orbit under the Sun and six perturbing
// bodies into a table kept with the object, and the states and elements read back from it. The
// perturbers' places come from the SPK files the chart's mechanics load for a date.
#pragma once

#include "SkyMath.h"

class CPlanet;
class CSkyMechanics;

// The heliocentric acceleration (AU / day^2, J2000 equatorial) at a position at a dynamical date
// from the Sun, Moon, Venus, Earth, Mars, Jupiter and Saturn, whose places come from the SPK file
// of the date and are kept in a process-wide cache for the last date asked.
void PlanetaryAcceleration(CSkyMechanics* chart, Vector3* acceleration, const Vector3* position, double jd);
// One classical fourth-order Runge-Kutta step of h days on the state (in and out); returns t + h.
double RungeKutta4Step(CSkyMechanics* chart, Vector3* position, Vector3* velocity, double t, double h);
// Integrates the orbit of an asteroid or comet from its elements into count points spaced step
// days and centred on its element epoch, kept with the object. False, with the object left on
// two-body motion, without SPK data at both ends of the span or when the table cannot be made.
bool IntegrateMinorBody(CSkyMechanics* chart, CPlanet* body, int count, double step);
// The heliocentric J2000 state from the object's integrated table at a dynamical date; false,
// with the nearest end point written, outside the table.
bool InterpolateIntegratedState(CSkyMechanics* chart, CPlanet* body, Vector3* position, Vector3* velocity, double jd);
// The osculating elements (J2000 ecliptic) of the table state at the date, or of the nearest end
// point outside the table, with their epoch; returns what InterpolateIntegratedState returned.
bool OsculatingElementsFromTable(CSkyMechanics* chart, CPlanet* body, double* epoch, double* q, double* e, double* i,
                                 double* w, double* node, double jd, double* M, double* n);
