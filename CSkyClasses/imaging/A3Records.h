// The plain records of the on-device plate solver: the grey image with its observer, time and
// camera geometry, the objects found in it, the reference objects they may be, and the settings
// and results of star finding and matching. Angles are radians, times Julian dates (UT); an
// unknown angle, date or place is plus or minus infinity. The records are owned by the caller;
// the image owns its object, reference and pixel arrays and the workspace of the solver's stages,
// kept for the next frame by A3InitImage with new data and released by it with no data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "SkyMath.h"

struct A3Reference {
    double ra;  // J2000
    double dec;
    float magnitude;  // visual
    double vector[3];  // J2000 unit vector, computed when the reference is added
    char name[32];  // "Sun", "Alpha And" ...; empty for catalogue stars
};

struct A3Object {
    float x;  // centroid column, pixels
    float y;  // centroid row
    float majorAxis;  // full length, pixels
    float minorAxis;
    float angle;  // direction of the major axis
    float peak;  // highest pixel value above the background
    float background;  // mean of the annulus
    float flux;  // sum of the values above the background in the window about the peak
    float noise;  // standard deviation of the annulus
    int32_t annulusPixels;
    int32_t objectPixels;  // window pixels at or above the background
    double vector[3];  // direction in the image frame at the image's scale
    A3Reference* reference;  // matched reference (an element of the image's array), or null
    float matchError;  // angle between the object and its reference
};

struct A3Image {
    char name[1024];
    int32_t width;
    int32_t height;
    int32_t iso;  // 0 or less: unknown
    float exposure;  // seconds; 0 or less: unknown
    float centerX;  // column of the optical axis
    float centerY;  // row of the optical axis
    double scale;  // radians per pixel at the centre (tangent plane); 0: unknown
    double centerRA;  // J2000
    double centerDec;
    double positionAngle;  // of the image's up direction, from north through east
    double julianDate;
    double longitude;  // east
    double latitude;
    double siderealTime;  // local mean sidereal time
    Matrix3 precessionMatrix;  // J2000 to the equator of date
    Matrix3 horizonMatrix;  // equator of date to the local horizon
    Matrix3 imageMatrix;  // J2000 unit vectors to the image frame
    A3Object* objects;
    int32_t objectCount;
    A3Reference* references;
    int32_t referenceCount;
    uint8_t** pixels;  // height rows of width grey values (row pointers ending in a null one, then the rows)
    FILE* logFile;  // null: no log output
    // Room of the arrays above, kept from frame to frame.
    int32_t objectCapacity;
    int32_t referenceCapacity;
    size_t pixelCapacity;  // bytes of the pixels' block
    struct A3Workspace* workspace;  // A3Workspace.h; null until a stage needs it
};

struct A3Stats {
    int32_t count;
    float sum;
    float squaredDeviations;  // sum of squared deviations from the running mean
    float mean;
    float standardDeviation;
    float minimum;
    int32_t minimumRow;
    int32_t minimumColumn;
    float maximum;
    int32_t maximumRow;
    int32_t maximumColumn;
    float median;
    float mode;
    int32_t histogram[256];
};

struct A3FindParams {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    float minimumAltitude;  // infinite: no altitude test
    int32_t objectRadius;  // pixels
    int32_t annulusRadius;  // outer radius of the background annulus, pixels
    float minimumPeak;  // noise units
    float minimumMeanSignal;  // noise units
    float maximumMajorAxis;  // pixels; 0 or less: no limit
    float maximumElongation;  // major over minor axis; 0 or less: no limit
    // Bounds on the work: seconds (0 or less: none) and the number of peak candidates measured,
    // brightest first (0 or less: kA3DefaultMaximumCandidates).
    float timeLimit;
    int32_t maximumCandidates;
};

struct A3MatchParams {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    int32_t matchRadius;  // pixels
    float timeLimit;  // seconds; 0 or less: none
    int32_t matchedCount;  // result
    float meanMatchError;  // result, radians
    // How far the solved scale may lie from the image's scale when that was known before the
    // search (relative; 0 or less: kA3DefaultScaleTolerance).
    float scaleTolerance;
    double logOdds;  // result: the accepted solution's odds against a chance alignment (natural log)
};

// One entry of a reference's row of the distance table.
struct A3Separation {
    int32_t index;
    float separation;
};
