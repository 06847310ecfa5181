// Frames of a phone in its telescope dock, as its camera and motion sensors give them: a night-sky
// field rendered upright (720 x 1280, the stacked image's shape) with faint stars, noise and a
// Moon glow, turned into the camera's raw 1280 x 720 BGRA frame as the dock's mirror shows it
// (reflected about the anti-diagonal), and the motion sensors' rotation matrix of a phone whose
// camera sees that field.
//
// The truth comes from ERFA (sidereal time, precession, hour angle to horizon), never from the
// solver under test. Horizon vectors run north, east, zenith. The phone's motion frame meets the
// image frame through the dock: the optical axis is motion x, the image's left motion -y, its up
// motion z. The sensors' reference frame has a horizontal x axis at referenceAzimuth, y 90° to
// its left and z up; the rotation matrix's rows are the device's x, y and z axes in it, the
// device's y axis being motion x and its x axis motion y.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "SyntheticStarField.h"

namespace dockframes {

constexpr int kFrameWidth = 1280, kFrameHeight = 720;

struct Site {
    double julianDate = 2461056.4167;  // UT: 2026 January 15, 22:00
    double longitude = -105 * M_PI / 180;  // east, radians
    double latitude = 40 * M_PI / 180;
};

using Matrix = std::array<std::array<double, 3>, 3>;

// J2000 unit vectors to the horizon of the site at its date.
Matrix J2000ToHorizon(const Site& site);
// Azimuth (north through east) and altitude of a J2000 direction.
void Horizon(const Site& site, double ra, double dec, double* azimuth, double* altitude);
// The J2000 direction at a horizon position.
void J2000(const Site& site, double azimuth, double altitude, double* ra, double* dec);

// The upright field of a plan (its width and height are set to 720 x 1280) with the dock's
// defaults: faint stars to magnitude 7, noise, background 24 and a Moon glow in a corner.
starfield::FieldPlan DockPlan(double centerRA, double centerDec, double positionAngle, double fieldAcross);
starfield::Field RenderUpright(const starfield::FieldPlan& plan, const std::vector<starfield::CatalogStar>& catalog);
// The raw camera frame (1280 x 720, BGRA, rows 1280 x 4 bytes) of an upright field.
std::vector<uint8_t> CameraFrame(const starfield::Field& field);

// The sensors' rotation matrix (m11..m33, row by row) of the phone whose camera sees the plan's
// field at the site and date.
std::array<double, 9> SensorMatrix(const Site& site, const starfield::FieldPlan& plan, double referenceAzimuth);

// Writes the frames as raw BGRA to ffmpeg, which encodes them losslessly (FFV1 in AVI) at the
// frame rate; false when ffmpeg fails.
bool EncodeVideo(const std::vector<std::vector<uint8_t>>& frames, double framesPerSecond, const std::string& path);

}  // namespace dockframes
