// Shared set-up of the body renderers' tests: the drawing fixture with the lighting program in
// GLSL ES 3.00 (the renderers' shaders come from the "v300es" folders), a chart looking along
// the J2000 frame, small procedural textures and a picture writer.
#pragma once

#include "CPlanet.h"
#include "DrawingFixture.h"
#include "GImage.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace drawing {

// A depth buffer attached to the bound framebuffer while it lives (the offscreen target has none).
class DepthBuffer {
public:
    DepthBuffer(int width, int height)
    {
        glGenRenderbuffers(1, &buffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, buffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffer_);
    }
    ~DepthBuffer()
    {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &buffer_);
        glDisable(GL_DEPTH_TEST);
    }
    DepthBuffer(const DepthBuffer&) = delete;
    DepthBuffer& operator=(const DepthBuffer&) = delete;

private:
    GLuint buffer_ = 0;
};

class BodyRendererTest : public ChartDrawing {
protected:
    void SetUp() override
    {
        ChartDrawing::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NE(InitBasicLightingProgram(chartgl::SourceShaderFolder().c_str(), true), 0u);
        chart->setDisplayCoordSystem(kCoordFundamental);
    }
    void TearDown() override
    {
        for (GLuint t : textures_) glDeleteTextures(1, &t);
        ChartDrawing::TearDown();
    }
    // The chart in the projection and field of view, centred on the J2000 x axis.
    void lookAlongX(int projection, double fieldOfView)
    {
        chart->setProjection(projection);
        chart->setFieldOfView(fieldOfView);
        chart->setDisplayCenter(kCoordFundamental, 0, 0, 0);
    }
    // A texture of w x h RGBA pixels from colour(x, y) (bytes R, G, B, A).
    GLuint makeTexture(int w, int h, const std::function<void(int, int, unsigned char*)>& colour)
    {
        GImage* image = GImageNew(w, h, 32);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) colour(x, y, GImageRow(image, y) + 4 * x);
        GLuint t = GImageCreateTexture(image);
        GImageFree(image);
        textures_.push_back(t);
        return t;
    }
    // Writes the frame as name.png in the scratch folder "body-pictures" (for a look) and returns the path.
    static std::string savePicture(const pgl::Frame& frame, const std::string& name)
    {
        static const std::string folder = chartgl::ScratchFolder("body-pictures");
        GImage* image = GImageNew(frame.width, frame.height, 32);
        for (int y = 0; y < frame.height; y++)
            for (int x = 0; x < frame.width; x++) memcpy(GImageRow(image, y) + 4 * x, frame.pixel(x, y), 4);
        const std::string path = folder + "/" + name + ".png";
        GImageWriteFile(image, path.c_str());
        GImageFree(image);
        return path;
    }
    static int brightness(const pgl::Frame& frame, int x, int y)
    {
        const uint8_t* p = frame.pixel(x, y);
        return p ? p[0] + p[1] + p[2] : 0;
    }

private:
    std::vector<GLuint> textures_;
};

}  // namespace drawing
