// Textured-triangle queue, grid meshes, the indexed triangle mesh, the shader-pair loader and
// the small matrix helpers.
#include "ChartMatrices.h"
#include "DefaultSky.h"
#include "DrawingFixture.h"
#include "GImage.h"
#include "GLTriangleBatch.h"
#include "TextureBatch.h"

#include <cmath>
#include <string>

namespace {

using drawing::ChartDrawing;

using defaultsky::kDeg;

// Checks single vertices of hand-made grids. Rows come first in vertices[row][column], and every
// expected value follows from the counts and radii passed in.
TEST(ChartMeshes, SphereAndRingGrids)
{
    MeshGrid* sphere = MakeSphereMeshFlattened(72, 2.0, 0.0, 1.0, 1.0);
    ASSERT_NE(sphere, nullptr);
    // 72 steps round need 73 columns, because the meridian at 0 and 360 degrees is stored at both
    // ends. Half as many steps run from pole to pole, giving 36 + 1 = 37 rows.
    EXPECT_EQ(sphere->columns, 73);
    EXPECT_EQ(sphere->rows, 37);
    for (int j = 0; j < 73; j++) {
        EXPECT_NEAR(sphere->vertices[0][j].position.z, 2.0, 1e-12);  // north pole first
        EXPECT_NEAR(sphere->vertices[36][j].position.z, -2.0, 1e-12);
    }
    // On the equator, column 18 is a quarter turn: (-cos, -sin) of 90 degrees.
    const MeshVertex& q = sphere->vertices[18][18];
    EXPECT_NEAR(q.position.x, 0, 1e-9);
    EXPECT_NEAR(q.position.y, -2, 1e-9);
    // Texture coordinates are fractions of the grid: column 18 of 72 gives s = 0.25 and row 18 of
    // 36 gives t = 0.5.
    EXPECT_FLOAT_EQ(q.s, 0.25f);
    EXPECT_FLOAT_EQ(q.t, 0.5f);
    FreeMeshGrid(sphere);

    // A negative count turns longitude the other way; flattening shrinks z only.
    MeshGrid* reversed = MakeSphereMeshFlattened(-72, 1.0, 0.1, 1.0, 1.0);
    ASSERT_NE(reversed, nullptr);
    // The same column has y = -2 at radius 2 in the mesh above; with the negative count it lies on
    // the positive side.
    EXPECT_NEAR(reversed->vertices[18][18].position.y, 1, 1e-9);
    // The pole is at 1.0 x (1 - 0.1) = 0.9.
    EXPECT_NEAR(reversed->vertices[0][0].position.z, 0.9, 1e-12);
    FreeMeshGrid(reversed);

    // Five steps from radius 1 to 2 make six rows, so row 3 lies at 1 + 3/5 = 1.6.
    MeshGrid* ring = MakeRingMesh(72, 5, 100, 30, 1.0, 2.0, 0.0);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->columns, 73);
    EXPECT_EQ(ring->rows, 6);
    const MeshVertex& r = ring->vertices[3][10];
    EXPECT_NEAR(std::hypot(r.position.x, r.position.y), 1.6, 1e-12);
    EXPECT_EQ(r.s, 60.0f);  // (3 x 100) / 5
    EXPECT_EQ(r.t, 4.0f);  // (10 x 30) / 72 in integers
    // Each row is turned back by a sixth of a column against the row before it, so row 3 loses
    // half a column: (10 - 0.5) x 5 = 47.5 degrees. The divisor is the 6 rows, not the 5 steps.
    EXPECT_NEAR(atan2(r.position.y, r.position.x), (10 - 3.0 / 6) * 5 * kDeg, 1e-12);

    // A quarter turn about z, rounded to float precision; texture offsets add.
    Matrix3 m;
    RotationMatrix(&m, 1, 2, -90 * kDeg);
    RotateMesh(ring, &m, false);
    const MeshVertex& first = ring->vertices[0][0];
    // Vertex [0][0] starts at radius 1 and angle 0, that is (1, 0), so a quarter turn must bring
    // it onto the y axis. The sign of y is left open here.
    EXPECT_NEAR(first.position.x, 0, 1e-7);
    EXPECT_NEAR(std::fabs(first.position.y), 1, 1e-7);
    // Holds only if the stored double has no more precision than a float.
    EXPECT_EQ(first.position.y, double(float(first.position.y)));
    OffsetMeshTexCoords(ring, 0.5f, 1.5f);
    // The offset is added to the unscaled value: 60 + 0.5. Row 3, column 10 is still the same
    // vertex, since rotating does not reorder the grid.
    EXPECT_EQ(ring->vertices[3][10].s, 60.5f);
    FreeMeshGrid(ring);
    FreeMeshGrid(nullptr);
}

// The matrices are flat arrays in column order, so index 1 is the second row of the first column
// and index 4 the first row of the second. The Matrix44f functions and the GLMatrix4 ones are held
// to the same layout.
TEST(ChartMatrices, FloatAndDoubleMatrices)
{
    float ortho[16];
    Matrix44fOrtho(ortho, 0, 200, 100, 0, -1, 1);
    GLMatrix4 ortho4;
    GLMatrix4Ortho(&ortho4, 0, 200, 100, 0, -1, 1);
    for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(ortho[i], float(ortho4.m[i])) << i;

    // A quarter turn about z takes x to y; multiplying by the identity changes nothing.
    float rot[16], id[16], product[16];
    // The angle is in radians and the axis has length 5; a clean 0 and 1 come out only if the axis
    // is normalised first.
    Matrix44fRotation(rot, float(M_PI / 2), 0, 0, 5);
    Matrix44fIdentity(id);
    Matrix44fMultiply(product, id, rot);
    EXPECT_NEAR(product[0], 0, 1e-7);
    EXPECT_NEAR(product[1], 1, 1e-7);
    // An axis of length zero has no direction, and the result must be exactly the identity, not a
    // division by zero.
    Matrix44fRotation(rot, 1, 0, 0, 0);
    for (int i = 0; i < 16; i++) EXPECT_EQ(rot[i], id[i]);

    GLMatrix4 m;
    GLMatrix4Identity(&m);
    // Unlike Matrix44fRotation, this one takes degrees, and it multiplies onto the matrix passed
    // in, hence the identity before it.
    GLMatrix4Rotate(&m, 90, 0, 0, 1);
    EXPECT_NEAR(m.m[1], 1, 1e-7);
    EXPECT_NEAR(m.m[4], -1, 1e-7);
    GLMatrix4Perspective(&m, 90, 2, 1, 3);
    // A 90 degree vertical field gives a scale of 1 / tan 45 = 1 in y, divided by the aspect 2 in
    // x. With near 1 and far 3 the depth terms are (3 + 1) / (1 - 3) = -2 and 2 x 3 x 1 / (1 - 3)
    // = -3.
    EXPECT_NEAR(m.m[0], 0.5, 1e-7);
    EXPECT_NEAR(m.m[5], 1, 1e-7);
    EXPECT_EQ(m.m[10], -2);
    EXPECT_EQ(m.m[11], -1);
    EXPECT_EQ(m.m[14], -3);

    const struct {
        double e0, e1, x, y;
    } steps[] = {{0, 1, -1, 0}, {0, 1, 0.5, 0.5}, {0, 1, 0.25, 0.15625}, {0, 1, 2, 1}, {2, 4, 3, 0.5}};
    // The position between the edges is clamped to 0..1 and then put through t x t x (3 - 2t). For
    // 0.25 that is 0.0625 x 2.5 = 0.15625; -1 and 2 show the clamping at both ends.
    for (const auto& s : steps) {
        EXPECT_DOUBLE_EQ(SmoothStep(s.e0, s.e1, s.x), s.y);
        EXPECT_FLOAT_EQ(SmoothStepf(float(s.e0), float(s.e1), float(s.x)), float(s.y));
    }
}

// Two triangles with the common edge b-c make a square: 6 indexes, but only 4 different corners.
TEST_F(ChartDrawing, TriangleBatchMergesSharedVertices)
{
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0}, d[3] = {1, 1, 0};
    const float first[3][3] = {{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]}};
    const float second[3][3] = {{b[0], b[1], b[2]}, {d[0], d[1], d[2]}, {c[0], c[1], c[2]}};
    for (auto [window, vertices] : {std::pair{2147483647, 4u}, {0, 6u}}) {
        GLTriangleBatch batch;
        batch.startMesh(6);
        // The window limits how far back a matching vertex is looked for. The largest int searches
        // them all and stores 4 vertices; 0 searches none, so all 6 are stored. The last argument
        // is the tolerance for a match.
        batch.appendTriangle(first, nullptr, nullptr, window, 1e-5f);
        batch.appendTriangle(second, nullptr, nullptr, window, 1e-5f);
        EXPECT_EQ(batch.indexCount(), 6u);
        EXPECT_EQ(batch.vertexCount(), vertices);
        EXPECT_FALSE(batch.hasNormals());
        batch.appendTriangle(first, nullptr, nullptr, window, 1e-5f);  // capacity reached
        EXPECT_EQ(batch.indexCount(), 6u);
    }

    GLTriangleBatch sphere;
    MakeSphereBatch(&sphere, 1, 96, 48);
    // 96 x 48 cells, two triangles each, three indexes per triangle: 27648. The index count must
    // equal the capacity, so no triangle is dropped, even at the poles.
    EXPECT_EQ(sphere.capacity(), 27648u);
    EXPECT_EQ(sphere.indexCount(), 27648u);
    EXPECT_LE(sphere.vertexCount(), 97u * 49u);  // no more than the grid points
    EXPECT_TRUE(sphere.uploaded());
    EXPECT_NEAR(sphere.radius(), 1, 1e-6);
    sphere.draw();
    glBindVertexArray(0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    GLTriangleBatch empty;
    empty.startMesh(3);
    empty.finishMesh();
    empty.draw();  // no indexes: nothing drawn
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ChartDrawing, MeshTrianglesAreQueuedWhenInViewAndTwiceAcrossTheSeam)
{
    TextureBatch batch = {};
    const TextureData texture = {7, 200, 100};
    batch.tint[0] = batch.tint[1] = batch.tint[2] = 1;
    batch.flags = kBatchVertexColor;
    chart->setColorStyle(1);
    // The colour style has to be set before this call, since it is here that the grey flag enters
    // the batch; the flags held only kBatchVertexColor until now.
    chart->beginTextureBatch(&batch, &texture);
    EXPECT_EQ(batch.texture.width, 200u);
    EXPECT_TRUE(batch.flags & kBatchGrey);
    chart->setColorStyle(0);

    auto vertex = [](float x, float y, float depth, uint8_t b, float s, float t) {
        MeshVertex v = {};
        v.screenX = x;
        v.screenY = y;
        v.depth = depth;
        v.brightness = b;
        v.s = s;
        v.t = t;
        return v;
    };
    // Outside the 64 x 64 viewport: nothing.
    MeshVertex o1 = vertex(100, 100, 1, 255, 0, 0), o2 = vertex(120, 100, 1, 255, 0, 0),
               o3 = vertex(100, 120, 1, 255, 0, 0);
    // The return value tells whether the triangle was queued, and a rejected one must leave the
    // buffers untouched.
    EXPECT_FALSE(chart->addMeshTriangle(&batch, &o1, &o2, &o3));
    EXPECT_EQ(chart->bufferCount(), 0);

    // Inside: texture coordinates in texture units, grey brightness without a tint.
    MeshVertex a = vertex(10, 10, 1, 255, 100, 50), b = vertex(20, 10, 1, 51, 200, 100), c = vertex(10, 20, 1, 0, 0, 0);
    EXPECT_TRUE(chart->addMeshTriangle(&batch, &a, &b, &c));
    ASSERT_EQ(chart->bufferCount(), 3);
    // 100 / 200 and 50 / 100: the vertices carry texels, which are divided by the size of the
    // texture given to beginTextureBatch.
    EXPECT_EQ(chart->texCoordBuffer()[0], 0.5f);
    EXPECT_EQ(chart->texCoordBuffer()[1], 0.5f);
    // Colours take four floats per vertex, so index 4 is the red of b, 51 / 255 = 0.2, and index 7
    // is its alpha.
    EXPECT_FLOAT_EQ(chart->colorBuffer()[4], 0.2f);
    EXPECT_EQ(chart->colorBuffer()[7], 1.0f);
    // With a tint the brightness scales it, alpha 1.
    batch.tint[0] = 0.5f;
    chart->addMeshTriangle(&batch, &a, &b, &c);
    // The second triangle starts at vertex 3, index 12. Its first corner has red 0.5 x 1; at the
    // next one, index 16 is red 0.5 x 0.2 = 0.1 and index 17 is the untinted green, 0.2.
    EXPECT_FLOAT_EQ(chart->colorBuffer()[12], 0.5f);
    EXPECT_FLOAT_EQ(chart->colorBuffer()[16], 0.1f);
    EXPECT_FLOAT_EQ(chart->colorBuffer()[17], 0.2f);

    // A back-side triangle of a wrapping map with one corner across the centre: two copies.
    chart->clearTriangleBuffers();
    // Viewport, projection and field of view must be set before the map width is read, as the
    // scale depends on them. The scale is in radians per pixel, so a full turn divided by it is
    // the width of the map.
    chart->setViewport(0, 0, 360, 180, 0, 0, 0, 0);
    chart->setProjection(kProjectionEquirectangular);
    chart->setFieldOfView(NAN);
    const float mapWidth = float(2 * M_PI / std::fabs(chart->mechanics().getScaleX()));
    const float cx = chart->mechanics().getViewportCenterX();
    MeshVertex l1 = vertex(cx - mapWidth / 2 + 2, 50, -1, 255, 0, 0),
               l2 = vertex(cx - mapWidth / 2 + 2, 60, -1, 255, 0, 0);
    MeshVertex r1 = vertex(cx + mapWidth / 2 - 2, 55, -1, 255, 0, 0);
    // The corners lie 2 px inside opposite edges, so drawn as they stand they would smear across
    // the whole map. Moved by a map width, each copy is only 4 px wide and straddles one edge. The
    // depth of -1 marks the back side.
    EXPECT_TRUE(chart->addMeshTriangle(&batch, &l1, &l2, &r1));
    ASSERT_EQ(chart->bufferCount(), 6);
    const float* p = chart->positionBuffer();
    // First copy: the lone corner moved left by a map width, beside the other two.
    EXPECT_FLOAT_EQ(p[4], r1.screenX - mapWidth);
    EXPECT_FLOAT_EQ(p[0], l1.screenX);
    // Second copy: the other two moved right, beside the lone corner.
    EXPECT_FLOAT_EQ(p[6], l1.screenX + mapWidth);
    EXPECT_FLOAT_EQ(p[10], r1.screenX);
    log.draws.clear();
    chart->drawTextureBatch(&batch);
    EXPECT_EQ(chart->bufferCount(), 0);
    ASSERT_EQ(log.draws.size(), 1u);
    // Both copies go out in a single draw call of 6 vertices, and drawing empties the queue.
    EXPECT_EQ(log.draws[0].count(), 6);
}

TEST_F(ChartDrawing, TexturesTurnGreyAndReleaseOnlyWhenGLObjectsExist)
{
    GImage* image = GImageNew(2, 1, 32);
    ASSERT_NE(image, nullptr);
    const unsigned char pixels[8] = {255, 0, 0, 200, 10, 20, 30, 40};
    memcpy(image->pixels, pixels, 8);
    TextureData record = {};
    // The grey conversion works on the image's own pixels, as the checks below read them back from
    // it. Alpha is kept. The image still belongs to the caller, who frees it.
    chart->makeTexture(&record, image, true);
    EXPECT_EQ(image->pixels[0], 76);  // trunc(0.3 x 255)
    EXPECT_EQ(image->pixels[2], 76);
    EXPECT_EQ(image->pixels[3], 200);
    EXPECT_EQ(image->pixels[4], 18);  // 3 + 12 + 3
    GImageFree(image);
    ASSERT_TRUE(TextureIsLoaded(&record));
    EXPECT_EQ(record.width, 2u);

    // Before the first frame: the record is cleared, the texture is left alone.
    const GLuint name = record.texture;
    // The name was copied beforehand because this call zeroes the record. As the texture itself
    // survives, the test has to delete it.
    chart->releaseTexture(&record);
    EXPECT_FALSE(TextureIsLoaded(&record));
    EXPECT_TRUE(glIsTexture(name));
    glDeleteTextures(1, &name);

    // A file that cannot be read leaves a zeroed record.
    record = {5, 1, 1};
    // The record starts with non-zero values, so the zeros below can only come from the failed
    // load.
    chart->loadTexture(&record, "/nonexistent/picture.png");
    EXPECT_EQ(record.texture, 0u);
    EXPECT_EQ(record.width, 0u);
}

// Each failing case pairs one bad file with a good partner, so the message can only be about the
// bad one.
TEST_F(ChartDrawing, ShaderPairLoadsFilesUpTo8191Bytes)
{
    const std::string folder = chartgl::ScratchFolder("shader-pair");
    const std::string vertex = "attribute vec4 vVertex;\nvoid main() { gl_Position = vVertex; }\n";
    const std::string fragment = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    // The text followed by comment lines up to exactly size bytes.
    auto padded = [](const std::string& text, size_t size) {
        std::string s = text;
        // Fills up in lines of at most 72 bytes. A comment needs two slashes and a newline, so a
        // rest of 1 or 2 bytes becomes a newline, with a space before it if there are 2. This hits
        // the size exactly without changing what the shader does.
        while (s.size() < size) {
            const size_t left = size - s.size();
            if (left >= 3)
                s += std::string(std::min<size_t>(left, 72) - 1, '/') + "\n";
            else
                s += std::string(left - 1, ' ') + "\n";
        }
        return s;
    };
    const std::string fits = padded(vertex, 8191), tooLong = padded(vertex, 8192);
    ASSERT_EQ(fits.size(), 8191u);
    ASSERT_EQ(tooLong.size(), 8192u);
    chartgl::WriteTextFile(folder + "/fits.vsh", fits);
    chartgl::WriteTextFile(folder + "/long.vsh", tooLong);
    chartgl::WriteTextFile(folder + "/long.fsh", padded(fragment, 8192));
    chartgl::WriteTextFile(folder + "/plain.fsh", fragment);
    chartgl::WriteTextFile(folder + "/broken.fsh", "void main() { nonsense }\n");

    const std::string v = folder + "/fits.vsh", f = folder + "/plain.fsh";
    // After the count come that many pairs of attribute index and name; with a count of 0, as
    // below, none follow.
    GLuint program = gltLoadShaderPairWithAttributes(v.c_str(), f.c_str(), 1, 0, "vVertex");
    EXPECT_NE(program, 0u);
    glDeleteProgram(program);

    const std::string lv = folder + "/long.vsh", lf = folder + "/long.fsh", bf = folder + "/broken.fsh";
    testing::internal::CaptureStderr();
    // A file of 8192 bytes is refused with the message for a missing one, although it exists.
    // Reading the captured text ends the capture, so each call needs its own CaptureStderr.
    EXPECT_EQ(gltLoadShaderPairWithAttributes(lv.c_str(), f.c_str(), 0), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "gltLoadShaderPairWithAttributes: The shader at " + lv + " could ot be found.\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(gltLoadShaderPairWithAttributes(v.c_str(), lf.c_str(), 0), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "gltLoadShaderPairWithAttributes: The shader at " + lf + "  could not be found.\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(gltLoadShaderPairWithAttributes(v.c_str(), bf.c_str(), 0), 0u);
    // Only the part with the path is searched for, so other text printed along with the compile
    // error does not matter.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("The shader at " + bf + " failed to compile"),
              std::string::npos);
}

}  // namespace
