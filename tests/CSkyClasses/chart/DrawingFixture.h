// Shared set-up of the drawing tests: a chart over the small sky, the lighting program current
// in the shared headless context, every flat draw recorded (primitive, vertices), and an
// offscreen framebuffer of any size for pictures.
#pragma once

#include "BasicLighting.h"
#include "ChartFixtures.h"
#include "ChartGL.h"
#include "ChartLayers.h"
#include "CSkyChart.h"
#include "Frame.h"
#include "FrameImage.h"
#include "GImage.h"
#include "MissingPeer.h"
#include "TestChart.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace drawing {

struct Draw {
    int primitive;
    std::vector<float> xy;  // two floats per vertex
    int count() const { return int(xy.size() / 2); }
};

struct DrawLog {
    std::vector<Draw> draws;
    static void Record(void* context, int primitive, int count, const float* positions)
    {
        static_cast<DrawLog*>(context)->draws.push_back(
            {primitive, std::vector<float>(positions, positions + 2 * count)});
    }
};

// A framebuffer object with an RGBA8 colour buffer, bound while it lives.
class Offscreen {
public:
    Offscreen(int width, int height) : width_(width), height_(height)
    {
        glGenFramebuffers(1, &framebuffer_);
        glGenRenderbuffers(1, &color_);
        glBindRenderbuffer(GL_RENDERBUFFER, color_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
        glViewport(0, 0, width, height);
    }
    ~Offscreen()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(1, &color_);
        chartgl::MakeCurrent();
    }
    bool complete() const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }
    pgl::Frame read() const { return pgl::ReadFrame(0, 0, width_, height_, height_); }

private:
    int width_, height_;
    GLuint framebuffer_ = 0, color_ = 0;
};

// Writes a read-back frame as a PNG into its own scratch folder, for looking at, and says where.
inline std::string SavePicture(const pgl::Frame& frame, const std::string& name)
{
    GImage* image = GImageFromRGBAFrame(frame.width, frame.height, frame.rgba.data());
    const std::string path = chartgl::ScratchFolder("picture-" + name) + "/" + name + ".png";
    GImageWriteFile(image, path.c_str());
    GImageFree(image);
    printf("picture: %s\n", path.c_str());
    return path;
}

// Draws into a black offscreen picture of the size, checks that GL reported no error, saves the
// picture under the name and returns it.
template <typename DrawFunction>
pgl::Frame DrawPicture(int width, int height, const std::string& name, DrawFunction draw)
{
    Offscreen target(width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << name;
    pgl::Frame frame = target.read();
    SavePicture(frame, name);
    return frame;
}

// The chart with the operations the frame calls reachable for the tests.
struct ExposedChart : TestChart {
    using TestChart::applyNightVisionFilter;
    using TestChart::invertChartColors;
    using TestChart::releaseTextAtlases;
    using TestChart::TestChart;
};

// The chart with the background and horizon passes reachable and their frame inputs settable.
struct BackgroundChart : ExposedChart {
    using ExposedChart::ExposedChart;
    using TestChart::drawHorizonPanorama;
    using TestChart::drawSkyBackground;
    using TestChart::fillSkyBackground;
    void setObscuration(double e) { layers().eclipses.state.obscuration = e; }
    void setMaxTextureSize(int size) { painter().maxTextureSize = size; }
    void setDaylight(float d) { layers().sky.state.daylight = d; }
    void setSkyColor(float r, float g, float b) { SetColorRGB(layers().sky.state.color, r, g, b); }
    void setSunAltitude(float degrees) { layers().sky.state.sunAltitude = degrees; }
};

class ChartDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!chartgl::MakeCurrent()) SKIP_MISSING_PEER() << "no OpenGL ES context";
        ASSERT_NE(InitBasicLightingProgram(chartgl::SourceShaderFolder().c_str(), false), 0u);
        ASSERT_TRUE(sky.ok());
        chart = std::make_unique<ExposedChart>(sky.database(), "");
        setViewport(chartgl::kSurfaceSize, chartgl::kSurfaceSize);
        chart->setDrawHook(&DrawLog::Record, &log);
        while (glGetError() != GL_NO_ERROR) {}
    }
    void TearDown() override
    {
        if (chart) chart->setDrawHook(nullptr, nullptr);
    }
    // The chart's viewport and the lighting program's pixel projection for a picture of that size.
    void setViewport(int width, int height)
    {
        chart->setViewport(0, 0, float(width), float(height), 0, 0, 0, 0);
        GLMatrix4 modelView, projection;
        GLMatrix4Identity(&modelView);
        GLMatrix4Ortho(&projection, 0, width, height, 0, -1, 1);
        GLMatrix4RefreshFloats(&projection);
        SetBasicLightingTransforms(modelView, projection);
    }

    chartfixtures::SkyFolder sky;
    std::unique_ptr<ExposedChart> chart;
    DrawLog log;
};

// Signed area of a polygon given as pairs.
inline double ShoelaceArea(const std::vector<float>& xy)
{
    double a = 0;
    const size_t n = xy.size() / 2;
    for (size_t i = 0; i < n; i++) {
        const size_t j = (i + 1) % n;
        a += double(xy[2 * i]) * xy[2 * j + 1] - double(xy[2 * j]) * xy[2 * i + 1];
    }
    return a / 2;
}

// Total unsigned area of the triangles a draw covers (triangles, strips and fans).
inline double TriangleArea(const Draw& d)
{
    auto area = [&](int i, int j, int k) {
        const float* p = d.xy.data();
        return std::fabs(ShoelaceArea({p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1], p[2 * k], p[2 * k + 1]}));
    };
    double sum = 0;
    const int n = d.count();
    if (d.primitive == GL_TRIANGLES)
        for (int i = 0; i + 2 < n; i += 3) sum += area(i, i + 1, i + 2);
    else if (d.primitive == GL_TRIANGLE_STRIP)
        for (int i = 0; i + 2 < n; i++) sum += area(i, i + 1, i + 2);
    else if (d.primitive == GL_TRIANGLE_FAN)
        for (int i = 1; i + 1 < n; i++) sum += area(0, i, i + 1);
    return sum;
}

}  // namespace drawing
