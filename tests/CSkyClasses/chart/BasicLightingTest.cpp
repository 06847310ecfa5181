/*
 * Draws small quads with the basic lighting program into the headless surface and compares the
 * pixels read back with computed colours or with a second way of drawing. Each test makes the
 * context current and initialises the program before it touches uniforms or attributes. In each
 * drawing sequence SetBasicLightingTransforms comes before the texture, light and material
 * settings, because the tests count on it to switch the light off again. PixelProjection lets the
 * vertices be given in view pixels, so a position in the vertex arrays can be compared directly
 * with a pixel of the frame.
 */
#include "BasicLighting.h"
#include "ChartGL.h"
#include "Frame.h"
#include "FrameImage.h"
#include "GImage.h"
#include "TGLSLProgram.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The frame's projection: view pixels from (0, 0) at the top left to (width, height) onto the
// clip square, y downwards.
void PixelProjection(GLMatrix4* projection, double width, double height)
{
    // Each call takes effect after the ones before it, so a point is first centred and then
    // scaled. With a width and height of 64, x = 0 becomes -32 and then -1, and x = 64 becomes 1;
    // y = 0 becomes -32 and then 1, the top edge, because the y scale is negative.
    GLMatrix4Ortho(projection, -1, 1, -1, 1, -1, 1);
    GLMatrix4Translate(projection, -width / 2, -height / 2, 0);
    GLMatrix4Scale(projection, 2 / width, -2 / height, 1);
}

// Channels on the 0 to 255 scale of the frame's bytes, held as doubles so that products with tint
// and light are not rounded before they are compared.
struct Rgb {
    double r, g, b;
};

// The ASSERT on the pixel pointer only leaves this helper; the calling test goes on with its next
// check. A tolerance of 0 demands the exact bytes.
void ExpectNear(const pgl::Frame& frame, int x, int y, Rgb expected, double tolerance, const char* what)
{
    const uint8_t* p = frame.pixel(x, y);
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p[0], expected.r, tolerance) << what << " red at " << x << "," << y;
    EXPECT_NEAR(p[1], expected.g, tolerance) << what << " green at " << x << "," << y;
    EXPECT_NEAR(p[2], expected.b, tolerance) << what << " blue at " << x << "," << y;
}

TEST(BasicLighting, ProgramDeclaresTheSharedNames)
{
    ASSERT_TRUE(chartgl::MakeCurrent());
    GLuint handle = InitBasicLightingProgram(chartgl::SourceShaderFolder().c_str(), true);
    ASSERT_NE(handle, 0u);
    TGLSLProgram* program = BasicLightingProgram();
    ASSERT_TRUE(program && program->IsUsable());
    EXPECT_TRUE(BasicLightingUsesGLSL3());
    // Asked of GL itself, so this shows that initialising leaves the program in use and not merely
    // created.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, static_cast<GLint>(handle));
    for (const char* name : {"a_Position", "a_Color", "a_TexCoord", "a_Normal"})
        EXPECT_EQ(program->attributes.count(name), 1u) << name;
    for (const char* name : {"u_MVMatrix", "u_MVPMatrix", "u_LightDir", "u_UseTexture", "u_UseMaterial", "texture"})
        EXPECT_EQ(program->uniforms.count(name), 1u) << name;

    // The matrices are kept as given and the product reaches the program.
    GLMatrix4 modelView, projection, savedModelView, savedProjection;
    GLMatrix4Identity(&modelView);
    // Three different offsets, so that a swapped axis would show in the checks below.
    GLMatrix4Translate(&modelView, 3, 4, 5);
    PixelProjection(&projection, 64, 64);
    SetBasicLightingTransforms(modelView, projection);
    GetBasicLightingMatrices(&savedModelView, &savedProjection);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(savedModelView.m[i], modelView.m[i]);
        EXPECT_EQ(savedProjection.m[i], projection.m[i]);
    }
    GLfloat uploaded[16];
    glGetUniformfv(handle, program->UniformLocation("u_MVPMatrix"), uploaded);
    // Column-major: the translation column of projection x model-view.
    EXPECT_NEAR(uploaded[12], 2.0 / 64 * (3 - 32), 1e-6);
    // The model's origin lands on pixel (3, 4) of a 64 x 64 view: x is 0.03125 * -29 = -0.90625
    // and y is -0.03125 * -28 = 0.875.
    EXPECT_NEAR(uploaded[13], -2.0 / 64 * (4 - 32), 1e-6);
    // Starts at -1 so that a query that writes nothing cannot pass for the expected 0. Setting the
    // transforms has to leave texturing off.
    GLint useTexture = -1;
    glGetUniformiv(handle, program->UniformLocation("u_UseTexture"), &useTexture);
    EXPECT_EQ(useTexture, 0);
}

// A 32 x 32 quad in view pixels, textured with a 2 x 2 picture and lit from 60 degrees off its
// normal, drawn into the headless surface and read back.
TEST(BasicLighting, DrawsATexturedLitQuad)
{
    ASSERT_TRUE(chartgl::MakeCurrent());
    ASSERT_NE(InitBasicLightingProgram(chartgl::SourceShaderFolder().c_str(), true), 0u);
    TGLSLProgram* program = BasicLightingProgram();
    const int size = chartgl::kSurfaceSize;

    GLMatrix4 modelView, projection;
    GLMatrix4Identity(&modelView);
    PixelProjection(&projection, size, size);
    SetBasicLightingTransforms(modelView, projection);

    // Texels top-left, top-right, bottom-left, bottom-right.
    const Rgb texels[4] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {240, 240, 240}};
    GImage* picture = GImageNew(2, 2, 32);
    for (int i = 0; i < 4; ++i) {
        // Index i counts along the rows: i / 2 is the row from the top and i % 2 the column, at
        // four bytes a pixel.
        unsigned char* p = GImageRow(picture, i / 2) + (i % 2) * 4;
        p[0] = static_cast<unsigned char>(texels[i].r);
        p[1] = static_cast<unsigned char>(texels[i].g);
        p[2] = static_cast<unsigned char>(texels[i].b);
        p[3] = 255;
    }
    GLuint texture = GImageCreateTexture(picture);
    GImageFree(picture);
    ASSERT_NE(texture, 0u);
    // Nearest texels, so that each quadrant shows one texel whatever the sampler's rounding.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const float left = 16, top = 8, right = 48, bottom = 40;
    // Strip order: the two top corners, then the two bottom ones, giving two triangles that share
    // a diagonal. The texture coordinates follow the same order with t = 0 at the top, so picture
    // row 0 appears in the upper half.
    const float positions[] = {left, top, right, top, left, bottom, right, bottom};
    const float texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
    // Only green is scaled, so a tint that is dropped or applied to the wrong channel shows up.
    const float tint[4] = {1.0f, 0.8f, 1.0f, 1.0f};
    const float normal[3] = {0, 0, 1};
    const double angle = 60.0 * M_PI / 180.0;
    program->SetTexture("texture", 0, texture);
    program->SetUniform1i("u_UseTexture", 1);
    // The direction has unit length and the normal is (0, 0, 1), so their dot product is cos 60 =
    // 0.5. The first texel's red 200 should then read 100, and the second texel's green 200 should
    // read 200 * 0.8 * 0.5 = 80.
    program->SetUniform3f("u_LightDir", 0.0f, static_cast<float>(std::sin(angle)), static_cast<float>(std::cos(angle)));
    program->SetAttribfv("a_Color", 4, tint);
    program->SetAttribfv("a_Normal", 3, normal);
    program->SetAttribPointer("a_Position", 2, GL_FLOAT, false, 0, positions);
    program->SetAttribPointer("a_TexCoord", 2, GL_FLOAT, false, 0, texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program->DisableAllAttribs();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    pgl::Frame frame = pgl::ReadFrame(0, 0, size, size, size);
    ASSERT_EQ(frame.width, size);

    // Light at 60 degrees halves each channel of texel x tint.
    const double lit = std::cos(angle);
    // The quad starts at (16, 8) and each texel covers 16 x 16 pixels, so the first centre is (16
    // + 8, 8 + 8) and the others lie 16 pixels further on.
    const int centres[4][2] = {{24, 16}, {40, 16}, {24, 32}, {40, 32}};
    for (int i = 0; i < 4; ++i)
        ExpectNear(frame, centres[i][0], centres[i][1],
                   {texels[i].r * tint[0] * lit, texels[i].g * tint[1] * lit, texels[i].b * tint[2] * lit}, 2.0,
                   "lit texel");
    // Each quadrant is one texel up to its edges.
    ExpectNear(frame, 16, 8, {texels[0].r * tint[0] * lit, texels[0].g * tint[1] * lit, texels[0].b * lit}, 2.0,
               "corner");
    // The right and bottom edges, 48 and 40, are exclusive: the centre of pixel (47, 39) at (47.5,
    // 39.5) is inside, while that of pixel 48 is not. The zero-tolerance checks below cover the
    // other side of the edges.
    ExpectNear(frame, 47, 39, {texels[3].r * lit, texels[3].g * tint[1] * lit, texels[3].b * lit}, 2.0, "corner");
    // The quad covers exactly its pixels.
    for (auto [x, y] : {std::pair{15, 20}, {48, 20}, {30, 7}, {30, 40}, {0, 0}, {63, 63}})
        ExpectNear(frame, x, y, {0, 0, 0}, 0.0, "outside");

    // Saved for a look: the read-back frame as a PNG through GImage, and read again.
    GImage* image = GImageFromRGBAFrame(frame.width, frame.height, frame.rgba.data());
    std::string path = chartgl::ScratchFolder("lit-quad") + "/lit-quad.png";
    ASSERT_EQ(GImageWriteFile(image, path.c_str()), 1);
    GImage* again = GImageReadFile(path.c_str(), 0);
    ASSERT_NE(again, nullptr);
    // PNG is lossless, so the bytes must match exactly. Comparing them in one block relies on both
    // images holding four bytes a pixel without padding between rows.
    EXPECT_EQ(std::memcmp(again->pixels, image->pixels, frame.rgba.size()), 0);
    GImageFree(again);
    GImageFree(image);

    // Unlit (no light direction), and a lit material without texture.
    SetBasicLightingTransforms(modelView, projection);
    // Texturing is set again after the transforms, but no light is, so the full texel times tint
    // is expected. The tint is not set again either: the constant a_Color has to outlast
    // DisableAllAttribs.
    program->SetUniform1i("u_UseTexture", 1);
    program->SetTexture("texture", 0, texture);
    program->SetAttribPointer("a_Position", 2, GL_FLOAT, false, 0, positions);
    program->SetAttribPointer("a_TexCoord", 2, GL_FLOAT, false, 0, texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program->SetUniform1i("u_UseTexture", 0);
    program->SetUniform1i("u_UseMaterial", 1);
    // Set only after the textured draw, which has to stay unlit. From here on the light applies to
    // the material strip.
    program->SetUniform3f("u_LightDir", 0.0f, static_cast<float>(std::sin(angle)), static_cast<float>(std::cos(angle)));
    const float ambient[4] = {0.2f, 0.0f, 0.0f, 1.0f}, diffuse[4] = {0.0f, 0.6f, 0.4f, 1.0f}, none[4] = {0, 0, 0, 0};
    program->SetAttribfv("a_materialAmbient", 4, ambient);
    program->SetAttribfv("a_materialDiffuse", 4, diffuse);
    program->SetAttribfv("a_materialSpecular", 4, none);
    // The bottom left corner, x 0 to 16 and y 48 to 64, clear of the textured quad. Both draws can
    // therefore share one frame without a clear between them.
    const float strip[] = {0, 48, 16, 48, 0, 64, 16, 64};
    program->SetAttribPointer("a_Position", 2, GL_FLOAT, false, 0, strip);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program->DisableAllAttribs();
    SetBasicLightingTransforms(modelView, projection);
    frame = pgl::ReadFrame(0, 0, size, size, size);
    ExpectNear(frame, 24, 16, {texels[0].r * tint[0], texels[0].g * tint[1], texels[0].b}, 2.0, "unlit texel");
    // Ambient light is not reduced by the angle, diffuse light is halved: red 0.2 * 255 = 51,
    // green 0.6 * 0.5 * 255 = 76.5, blue 0.4 * 0.5 * 255 = 51.
    ExpectNear(frame, 8, 56, {0.2 * 255, 0.6 * lit * 255, 0.4 * lit * 255}, 2.0, "material");
    glDeleteTextures(1, &texture);
}

// The flat draws go through the program's flat twin: the same bytes as the lighting program
// with no light for fills, blended vertex colours and tinted linear-filtered textures, the lit
// result unchanged while a light or a material is on, and the lighting program current after.
TEST(BasicLighting, FlatDrawsGiveTheLightingProgramsPixels)
{
    ASSERT_TRUE(chartgl::MakeCurrent());
    const GLuint handle = InitBasicLightingProgram(chartgl::SourceShaderFolder().c_str(), true);
    ASSERT_NE(handle, 0u);
    TGLSLProgram* program = BasicLightingProgram();
    const int size = chartgl::kSurfaceSize;
    GLMatrix4 modelView, projection;
    GLMatrix4Identity(&modelView);
    PixelProjection(&projection, size, size);

    // A 4 x 4 ramp of colours and alphas, linearly filtered over a quad of another size, so that
    // every pixel goes through the filter and the tint.
    GImage* picture = GImageNew(4, 4, 32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            unsigned char* p = GImageRow(picture, y) + x * 4;
            // The factors keep each channel within a byte at the far corner, x = y = 3: red 197,
            // green 100, blue 81 and alpha 135.
            p[0] = static_cast<unsigned char>(17 + 60 * x), p[1] = static_cast<unsigned char>(250 - 50 * y);
            p[2] = static_cast<unsigned char>(9 * x * y), p[3] = static_cast<unsigned char>(255 - 40 * x);
        }
    const GLuint texture = GImageCreateTexture(picture);
    GImageFree(picture);
    ASSERT_NE(texture, 0u);
    // These calls act on whatever is bound to GL_TEXTURE_2D, so they rely on GImageCreateTexture
    // leaving the new texture bound.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    // A skewed quad with corners between pixel centres, so both ways of drawing must also agree on
    // which pixels along slanted edges are covered.
    const float quad[] = {3.3f, 5.1f, 59.7f, 2.2f, 1.4f, 61.8f, 62.5f, 57.9f};
    const float texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
    const float colors[] = {0.9f, 0.1f, 0.3f, 0.7f, 0.2f, 0.8f, 0.4f, 0.3f,
                            0.5f, 0.5f, 1.0f, 1.0f, 0.0f, 0.3f, 0.6f, 0.55f};
    const float normal[3] = {0, 0, 1};
    struct Case {
        const char* what;
        bool texture, vertexColors, light, material;
    };
    // The first four cases have neither light nor material and are the ones for the flat twin. The
    // last two have a light on and must still come out lit through DrawBasicLightingArrays.
    const Case cases[] = {
        {"flat fill", false, false, false, false},     {"blended vertex colours", false, true, false, false},
        {"tinted texture", true, false, false, false}, {"texture with vertex colours", true, true, false, false},
        {"lit texture", true, false, true, false},     {"lit material", false, false, true, true},
    };
    for (const Case& c : cases) {
        pgl::Frame frames[2];
        // Pass 0 draws with plain glDrawArrays and is the reference, pass 1 goes through
        // DrawBasicLightingArrays. All state is set again in each pass, so that the second does
        // not lean on what the first left.
        for (int flat = 0; flat < 2; ++flat) {
            SetBasicLightingTransforms(modelView, projection);
            glClearColor(0.1f, 0.2f, 0.3f, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            program->SetTexture("texture", 0, texture);
            program->SetUniform1i("u_UseTexture", c.texture ? 1 : 0);
            program->SetUniform1i("u_UseMaterial", c.material ? 1 : 0);
            // There is no branch that turns the light off: an unlit case after a lit one depends
            // on SetBasicLightingTransforms above, so that call has to stay ahead of this line.
            if (c.light) program->SetUniform3f("u_LightDir", 0.0f, 0.5f, 0.8f);
            const float material[4] = {0.3f, 0.6f, 0.2f, 1.0f};
            for (const char* name : {"a_materialAmbient", "a_materialDiffuse", "a_materialSpecular"})
                program->SetAttribfv(name, 4, material);
            program->SetAttribfv("a_Normal", 3, normal);
            if (c.vertexColors)
                program->SetAttribPointer("a_Color", 4, GL_FLOAT, false, 0, colors);
            else
                program->SetAttrib4f("a_Color", 0.8f, 0.6f, 0.9f, 0.75f);
            program->SetAttribPointer("a_Position", 2, GL_FLOAT, false, 0, quad);
            program->SetAttribPointer("a_TexCoord", 2, GL_FLOAT, false, 0, texCoords);
            if (flat)
                DrawBasicLightingArrays(GL_TRIANGLE_STRIP, 0, 4);
            else
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            program->DisableAllAttribs();
            glDisable(GL_BLEND);
            ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.what;
            // Checked after each draw, because a twin left in use would receive the uniforms and
            // attributes meant for the lighting program.
            GLint current = 0;
            glGetIntegerv(GL_CURRENT_PROGRAM, &current);
            EXPECT_EQ(current, static_cast<GLint>(handle)) << c.what;
            frames[flat] = pgl::ReadFrame(0, 0, size, size, size);
        }
        ASSERT_EQ(frames[0].rgba.size(), frames[1].rgba.size());
        EXPECT_TRUE(frames[0].rgba == frames[1].rgba) << c.what;
        // The quad was drawn: its middle is not the clear colour.
        const uint8_t* middle = frames[1].pixel(size / 2, size / 2);
        // The clear colour is 25.5, 51 and 76.5 on the byte scale, taken here as 26, 51 and 77.
        // Packing the three channels into one number makes a difference in a single channel enough
        // to pass.
        EXPECT_NE(middle[0] * 65536 + middle[1] * 256 + middle[2], 26 * 65536 + 51 * 256 + 77) << c.what;
    }
    SetBasicLightingTransforms(modelView, projection);
    glDeleteTextures(1, &texture);
}

}  // namespace
