// One plate solve of a grey frame the way the phone-camera caller drives the solver: frame
// statistics (a frame too bright or without contrast is refused), star finding with settings
// scaled to the frame, the Sun, Moon and planets and the catalogue stars as references, and the
// distance-table search (the brute-force one when the table cannot be made). One time limit
// covers every stage. With a predicted centre the references are the database's stars around it
// down to the depth the frame shows: the brightest, three in the frame for every object found.
// Without a predicted centre and with patterns asked for, the engine's own solve (SkyImageIdentify)
// identifies the objects as the program's camera alignment does: through the all-sky pattern index
// of the chart's data folder (within the field's tolerance when the field is known).
#pragma once

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "A3Detection.h"
#include "A3Image.h"
#include "A3Matching.h"
#include "A3References.h"
#include "SkyImage.h"

namespace phonesolve {

struct Setup {
    double fov = 0;  // across the larger side, radians; 0: unknown
    double julianDate = 2461056.4167;  // 2026 January 15, 22:00 UT
    double longitude = INFINITY, latitude = INFINITY;
    double centerRA = INFINITY, centerDec = INFINITY;  // a predicted centre, or unknown
    double altitudeFloor = -INFINITY;
    // 4.5 or less: the built-in table. Not a number: the built-in table without a predicted
    // centre, with one the database's stars to as deep as the frame needs (to magnitude 12).
    float magnitudeLimit = NAN;
    double fovTolerance = 0.05;  // relative
    CSkyMechanics* chart = nullptr;  // for catalogue stars beyond the built-in table
    float timeLimit = 10;
    int maxObjects = 20;
    bool patterns = false;  // frames without a predicted centre: the engine's solve (needs the chart)
};

// Failure codes: -1 the frame was refused, 0 it was not identified.
struct Result {
    int code = 0;  // -1, 0 or the matched count
    int objects = 0;
    int references = 0;
    double ra = 0, dec = 0, positionAngle = 0, scale = 0;
    double seconds = 0;  // processor time of the solve (its thread)
};

// Owns the image so that a test can look at its objects after the solve. One Solve may solve
// frame after frame: the image's arrays and workspace are reused, so that once they have grown to
// the frames' needs a solve allocates nothing.
struct Solve {
    A3Image image = {};
    Result result;
    Solve() = default;
    Solve(const Solve&) = delete;
    Solve& operator=(const Solve&) = delete;
    ~Solve() { A3InitImage(&image, nullptr, 0, 0, 0, 0, nullptr, false, 0, 0, 0, 0, 0, 0, 0, false, false); }

    Solve(const uint8_t* pixels, int width, int height, const Setup& setup) { solve(pixels, width, height, setup); }

    const Result& solve(const uint8_t* pixels, int width, int height, const Setup& setup)
    {
        result = {};
        const double start = ThreadSeconds();
        result.code = run(pixels, width, height, setup);
        result.seconds = ThreadSeconds() - start;
        return result;
    }

private:
    static double ThreadSeconds()
    {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
    }

    static double Seconds()
    {
        timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
    }

    // What is left of the time limit (a small positive number once it has passed: 0 means none).
    static float remaining(double start, const Setup& setup)
    {
        if (!(setup.timeLimit > 0)) return 0;
        return std::max(float(setup.timeLimit - (Seconds() - start)), 1e-6f);
    }

    int run(const uint8_t* pixels, int width, int height, const Setup& setup)
    {
        const double start = Seconds();
        A3InitImage(&image, nullptr, 0, width, height, 1, pixels, false, 0, setup.longitude, setup.latitude,
                    setup.julianDate, setup.centerRA, setup.centerDec, setup.fov, false, false);
        if (!image.pixels) return -1;
        A3Stats stats;
        A3ImageStatistics(&image, &stats, 0, 0, image.width, image.height);
        if (stats.median > 192 || stats.maximum - stats.minimum < 2) return -1;
        const int side = std::max(image.width, image.height);
        const int radius = int(0.005 * side), outer = int(0.01 * side);
        // Peaks of 5 noise units: the brightest objects count, and faint fields keep enough of them.
        const A3FindParams find = {0,    0,    image.width,     image.height, float(-INFINITY),        radius, outer,
                                   5.0f, 0.1f, float(INFINITY), 1.5f,         remaining(start, setup), 0};
        A3FindObjects(&image, &find);
        if (image.objectCount > setup.maxObjects) image.objectCount = setup.maxObjects;
        result.objects = image.objectCount;

        const bool predicted = std::isfinite(setup.centerRA) && std::isfinite(setup.centerDec) && setup.chart;
        if (!predicted && setup.patterns && setup.chart) return identify(setup, start);
        const bool automatic = std::isnan(setup.magnitudeLimit) && predicted;
        float limit = std::isnan(setup.magnitudeLimit) ? 4.5f : setup.magnitudeLimit;
        // Three references in the frame for every object: the references fill the frame's circle,
        // of pi (diagonal / 2)^2 over width x height times the frame's area.
        const double circle = M_PI * (double(image.width) * image.width + double(image.height) * image.height) / 4 /
                              (double(image.width) * image.height);
        const int wanted = std::max(int(3 * image.objectCount * circle), 30);
        if (automatic) {
            // The depth at which the circle holds the wanted stars where the sky is sparse (stars
            // brighter than m number about 10^(0.45 m - 3.35) a square degree), a magnitude
            // deeper; deeper still while it holds fewer, down to magnitude 12.
            limit = 12;
            if (image.scale > 0) {
                const double radius = std::atan(image.scale * std::hypot(image.width, image.height) / 2);
                const double squareDegrees = 2 * M_PI * (1 - std::cos(radius)) * (180 / M_PI) * (180 / M_PI);
                limit = float(std::clamp((std::log10(wanted / squareDegrees) + 3.35) / 0.45 + 1, 5.0, 12.0));
            }
        }
        for (;;) {
            A3ClearReferences(&image);
            A3AddSolarSystemReferences(&image, 1.0 / 1440, setup.altitudeFloor);
            const int offered = SkyImageAddCatalogReferences(setup.chart, &image, float(setup.altitudeFloor), limit);
            if (!automatic || offered >= wanted || limit >= 12) break;
            limit = std::min(limit + 1, 12.0f);
        }
        A3SortReferences(&image);
        if (predicted && limit > 4.5f) image.referenceCount = std::min(image.referenceCount, wanted);
        result.references = image.referenceCount;

        A3MatchParams match = {0,
                               0,
                               image.width,
                               image.height,
                               int(0.005 * side),
                               remaining(start, setup),
                               0,
                               0,
                               float(setup.fovTolerance),
                               0};
        if (setup.timeLimit > 0 && Seconds() - start > setup.timeLimit) return 0;
        bool solved;
        if (A3Separation** table = A3ReferenceDistanceTable(&image))
            solved = A3SolveWithDistanceTable(&image, &match, table);
        else
            solved = A3SolveBruteForce(&image, &match);
        if (!solved) return 0;
        result.ra = image.centerRA;
        result.dec = image.centerDec;
        result.positionAngle = image.positionAngle;
        result.scale = image.scale;
        return match.matchedCount;
    }

    int identify(const Setup& setup, double start)
    {
        A3MatchParams match = {};
        match.timeLimit = remaining(start, setup);
        match.scaleTolerance = float(setup.fovTolerance);
        const float limit = std::isnan(setup.magnitudeLimit) ? 4.5f : setup.magnitudeLimit;
        const int matched = SkyImageIdentify(*setup.chart, &image, &match, setup.altitudeFloor, limit);
        result.references = image.referenceCount;
        if (matched <= 0) return 0;
        result.ra = image.centerRA;
        result.dec = image.centerDec;
        result.positionAngle = image.positionAngle;
        result.scale = image.scale;
        return matched;
    }
};

}  // namespace phonesolve
