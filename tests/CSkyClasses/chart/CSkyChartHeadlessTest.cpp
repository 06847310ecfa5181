// A whole frame with a real OpenGL ES context: a sky of only the background draws without a GL
// error, loads the lighting program's pixel projection, reads the texture size limit, uploads a
// camera frame, and leaves the framebuffer readable.
#include "BasicLighting.h"
#include "ChartFixtures.h"
#include "ChartGL.h"
#include "CSkyChart.h"
#include "Frame.h"
#include "MissingPeer.h"
#include "TestBridge.h"
#include "TestChart.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

namespace {

class HeadlessFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!chartgl::MakeCurrent()) SKIP_MISSING_PEER() << "no OpenGL ES context";
        ASSERT_NE(InitBasicLightingProgram(chartgl::SourceShaderFolder().c_str(), false), 0u);
        ASSERT_TRUE(sky.ok());
        chart = std::make_unique<TestChart>(sky.database(), "");
        chart->setViewport(0, 0, chartgl::kSurfaceSize, chartgl::kSurfaceSize, 0, 0, 0, 0);
        SkyObjectID sun;
        MakeSunSkyObjectID(&sun);
        chart->setSelectedObject(&sun);
        chart->changeDocument([&](ChartDocument& d) { d.showZenith = false; });  // a sky of the background alone
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        while (glGetError() != GL_NO_ERROR) {}
    }
    void TearDown() override { testbridge::SetCameraFrame(0, 0, 0, nullptr); }

    chartfixtures::SkyFolder sky;
    std::unique_ptr<TestChart> chart;
};

TEST_F(HeadlessFrame, EmptySkyDrawsAndReadsBack)
{
    chart->drawSkyChart();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_GT(chart->maxTextureSize(), 0);
    EXPECT_LE(chart->maxTextureSize(), TestChart::kMaxTextureSizeCap);
    EXPECT_TRUE(chart->glObjectsExist());
    EXPECT_FALSE(chart->reloadTextures());
    GLboolean depth = GL_TRUE;
    glGetBooleanv(GL_DEPTH_TEST, &depth);
    EXPECT_EQ(depth, GL_FALSE);

    // The lighting program holds the frame's projection.
    GLMatrix4 modelView, projection;
    GetBasicLightingMatrices(&modelView, &projection);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(projection.m[i], chart->frameProjection().m[i]) << i;
        EXPECT_EQ(modelView.m[i], i % 5 == 0 ? 1.0 : 0.0) << i;
    }

    // The sky background covers the whole viewport: the top edge (45 degrees up and more) is in
    // the frame's sky colour, and nothing of the cleared framebuffer is left.
    pgl::Frame frame = pgl::ReadFrame(0, 0, chartgl::kSurfaceSize, chartgl::kSurfaceSize, chartgl::kSurfaceSize);
    ASSERT_FALSE(frame.empty());
    const float* sky = chart->skyColor();
    for (int i = 0; i < 3; i++) EXPECT_NEAR(frame.pixel(32, 0)[i], sky[i] * 255, 1) << i;
    for (auto [x, y] : {std::pair{0, 0}, {32, 32}, {63, 63}}) {
        const uint8_t* p = frame.pixel(x, y);
        EXPECT_FALSE(std::abs(p[0] - 51) <= 1 && std::abs(p[1] - 102) <= 1 && std::abs(p[2] - 153) <= 1) << x;
    }
}

TEST_F(HeadlessFrame, CameraFrameUploadsAndIsReleased)
{
    // Two BGRA pixels: blue, then red.
    static const unsigned char pixels[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    testbridge::SetCameraFrame(60, 2, 1, pixels);
    EXPECT_TRUE(chart->drawCameraBackground());
    EXPECT_EQ(chart->bufferCount(), 0);
    chart->drawSkyChart();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The camera's 60 degrees across the longer side of a 2:1 frame.
    EXPECT_NEAR(chart->mechanics().getDisplayFOV(), 30 * 0.01745329251993889, 1e-7);
}

}  // namespace
