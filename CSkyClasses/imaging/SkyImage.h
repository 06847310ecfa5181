// The phone camera's plate-solve front end: an A3Image made from a camera frame at the sky's place
// and time, its stars found with a brightness check, its objects identified against the Sun,
// Moon, planets and catalogue stars, and the conversions between the phone's motion-sensor
// attitude, the solved image and the horizon.
//
// Frames. The motion frame is the one the attitude matrix turns into the sensors' reference frame
// (an arbitrary horizontal x axis, y 90° to its left, z up); the calibration matrix turns the
// reference frame into the local horizon (north, east, zenith) as the last solved image saw it.
// The image frame (A3Image.h) meets the motion frame through the dock: the optical axis is the
// motion frame's x axis, and the image's left is the motion frame's -y (kMotionFromImage).
//
// Every function takes the sky first: it supplies the observer, the time and, for catalogue
// stars beyond the built-in table, the sky database.
#pragma once

#include <cstdio>

#include "A3Records.h"

class CSkyMechanics;
namespace skypatterns {
struct Index;
}

// The record and its pixels, or null when the record cannot be allocated (a frame whose pixels
// cannot be made gives an image without pixels). fov is the field across the larger side
// (radians); a prediction (azimuth, altitude, roll) with any infinite member is no prediction. With
// a save path the grey pixels are written there (PNG for ".png", the only type written) and the
// outcome logged; the path stays the image's name.
A3Image* SkyImageCreate(CSkyMechanics& sky, int width, int height, int bytesPerPixel, const void* data,
                        bool mirrorColumns, bool mirrorRows, bool transpose, double fov, double azimuth,
                        double altitude, double roll, double exposure, FILE* log, const char* savePath, int iso);
// Releases the image's arrays and the record; null is ignored.
void SkyImageFree(CSkyMechanics& sky, A3Image* image);

// The frame's objects, the 20 brightest at most, found above the bottom eighth of the frame and
// (when minimumAltitude is positive) above that altitude for a camera at cameraAltitude and
// cameraRoll. With a statistics record, a frame whose median is above 192 or whose range is below
// 2 grey levels is rejected: -1.
// The star finder's settings for the image: the whole width and the top seven eighths, radius
// 0.5% and annulus 1% of the larger side, peaks of 10 noise units, elongation at most 1.5.
A3FindParams SkyImageFindSettings(const A3Image* image, double minimumAltitude);
int SkyImageFindStars(CSkyMechanics& sky, A3Image* image, A3Stats* stats, double minimumAltitude, double cameraAltitude,
                      double cameraRoll);
// The all-sky pattern index in the sky database's data folder, loaded on first use and shared by
// every caller (safe from any thread); null when the database has no folder or the file is missing
// or refused.
constexpr char kSkyImagePatternFile[] = "SkyPatterns.dat";
const skypatterns::Index* SkyImagePatternIndex(CSkyMechanics& sky);
// Identifies the image's objects. Without a predicted centre and with the pattern index, the index
// is searched first (within params->scaleTolerance of the image's scale when that is known; its
// solution collects no references and pairs no object with one). Otherwise, or when the index
// finds nothing, collects the references above the altitude floor (Sun, Moon, planets, catalogue stars to the magnitude limit) and
// searches for the solution within the time limit (params->timeLimit when positive, else
// kSkyImageTimeLimit seconds). A solution sets the image's scale, centre, position angle and
// matrix. The matched count, 0 on failure (matches cleared).
constexpr float kSkyImageTimeLimit = 10.0f;
int SkyImageIdentify(CSkyMechanics& sky, A3Image* image, A3MatchParams* params, double altitudeFloor,
                     float magnitudeLimit);

// The image frame seen from the motion frame: the optical axis is motion x, the image's left
// motion -y, its up motion z.
extern const Matrix3 kMotionFromImage;

// Where the optical axis points now: the last solved image's calibration carried by the current
// attitude gives azimuth and altitude, the roll is the attitude's negated, and the field angle
// that of the last image's larger side.
void SkyImagePredictCenter(CSkyMechanics& sky, const A3Image* lastImage, const Matrix3& calibration,
                           const Matrix3& attitude, double* azimuth, double* altitude, double* roll, double* fieldAngle,
                           double attitudeAzimuth, double attitudeAltitude, double attitudeRoll);
// Turns a motion-frame vector into the horizon (in place) by calibration x attitude; returns the
// azimuth.
double SkyImageGyroToHorizon(CSkyMechanics& sky, double vector[3], const Matrix3& attitude, const Matrix3& calibration,
                             double* azimuth, double* altitude);
// After a solve: the telescope's image-frame vector for its pixel, its horizon position at the
// image's time, and the calibration from this attitude to that horizon.
void SkyImageTelescopePosition(CSkyMechanics& sky, const A3Image* image, double telescopeVector[3],
                               const Matrix3& attitude, Matrix3* calibration, double* azimuth, double* altitude,
                               double telescopeX, double telescopeY);
