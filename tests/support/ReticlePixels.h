// The telescope reticle in a frame of a chart view drawn on a headless window: how many pixels of
// its colour lie near a sky direction's place.
#pragma once

#include "ChartView.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "Frame.h"
#include "SkyMath.h"
#include "Window.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

namespace reticletest {

// A new frame of the view, drawn at once and read back.
inline pgl::Frame DrawFrame(ui::Window& window, app::ChartView& view)
{
    view.layoutSubviews();  // ready to draw without running the loop (which would poll)
    view.drawImmediately(true);
    EXPECT_TRUE(window.surface().makeCurrent());
    return pgl::ReadFrame(window.surface());
}

// Pixels whose colour differs clearly between two frames of the same size.
inline int ChangedPixels(const pgl::Frame& a, const pgl::Frame& b)
{
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const uint8_t *p = a.pixel(x, y), *q = b.pixel(x, y);
            if (p && q && std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 90) ++n;
        }
    return n;
}

// Pixels within radius of (x, y) that pass the test.
inline int CountNear(const pgl::Frame& frame, float x, float y, int radius,
                     const std::function<bool(const uint8_t*)>& test)
{
    int n = 0;
    for (int py = int(y) - radius; py <= int(y) + radius; ++py)
        for (int px = int(x) - radius; px <= int(x) + radius; ++px)
            if (const uint8_t* p = frame.pixel(px, py); p && test(p)) ++n;
    return n;
}
// Pixels of the whole frame that pass the test.
inline int CountInFrame(const pgl::Frame& frame, const std::function<bool(const uint8_t*)>& test)
{
    return CountNear(frame, frame.width / 2.0f, frame.height / 2.0f, std::max(frame.width, frame.height) / 2, test);
}
// The phone dock's reticle colours and its guide arrow's orange.
inline bool IsRed(const uint8_t* p) { return p[0] > 150 && p[1] < 90 && p[2] < 90; }
inline bool IsGreen(const uint8_t* p) { return p[1] > 150 && p[0] < 90 && p[2] < 90; }
inline bool IsOrange(const uint8_t* p) { return p[0] > 180 && p[1] > 70 && p[1] < 180 && p[2] < 70; }

// Pixels of the reticle's colour (its violet, or the colour given) within radius of the J2000
// direction's place in a new frame of the view, which is also written as a PNG to the path to
// look at; -1 when there is no frame.
inline int ReticlePixelsNear(ui::Window& window, app::ChartView& view, CSkyDatabase* database, double ra, double dec,
                             const std::string& picture, int radius = 12, const float* colour = nullptr)
{
    CSkyChart* chart = view.chart();
    // The chart draws a frame only while an object is selected: the Sun, far from the reticle.
    if (!chart->selectedObject()) {
        SkyObjectID sun;
        database->fillSkyObjectID(&sun, kSolarSystemFile, 0, 0, 0, "", 0);
        chart->setSelectedObject(&sun);
    }
    const pgl::Frame frame = DrawFrame(window, view);
    if (frame.empty()) return -1;
    Vector3 aim;
    SphericalToCartesian(&aim, ra, dec, 1);
    float x = 0, y = 0;
    if (!chart->mechanics().project(&aim, &x, &y)) return -1;
    std::string error;
    EXPECT_TRUE(app::WriteFramePNG(frame, picture, &error)) << error;
    int count = 0;
    for (int py = int(y) - radius; py <= int(y) + radius; py++)
        for (int px = int(x) - radius; px <= int(x) + radius; px++) {
            if (px < 0 || py < 0 || px >= frame.width || py >= frame.height) continue;
            const uint8_t* p = frame.pixel(px, py);
            if (colour) {
                // A colour of full and empty channels (the phone dock's red, yellow or green).
                bool match = true;
                for (int i = 0; i < 3; i++) match = match && (colour[i] > 0.5f ? p[i] > 120 : p[i] < 100);
                if (match) count++;
            } else if (p[2] > 90 && p[2] > p[1] + 40 && p[0] > p[1]) {
                // The reticle's violet (0.45, 0.38, 0.82), blended over a dark sky.
                count++;
            }
        }
    return count;
}

}  // namespace reticletest
