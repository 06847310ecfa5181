// Drawing a body's 3-D model in the chart: the model stands at the body's apparent place, scaled
// so that its largest extent is the body's diameter, turned by the body's kind (moons and
// asteroids with the Earth-fixed frame, satellites toward the Earth, spacecraft toward their
// target or along their velocity), seen in perspective through the chart's view, lit by the Sun.
#pragma once

#include "SkyMath.h"

class CObjModel;
class CPlanet;
class CSkyChart;

// The entry of a spacecraft's model schedule in use: orientation mode (0 point at the target,
// 1 along the velocity, 2 and 4 fixed, 3 against the velocity), target (null: the Earth) and up
// vector of the model.
struct ModelOrientation {
    int mode;
    CPlanet* target;
    float up[3];
};

// Draws the loaded model of the body with the lighting program (current) and a depth test,
// which stays enabled. sunDirection is the Sun's apparent direction (unit vector from the
// observer); earth gives the Earth's heliocentric position for satellites and the default
// target of spacecraft; orientation is the schedule entry in use, null for none.
void DrawBodyModel(CSkyChart* chart, CPlanet* body, const CObjModel& model, const Vector3& sunDirection, CPlanet* earth,
                   const ModelOrientation* orientation);
