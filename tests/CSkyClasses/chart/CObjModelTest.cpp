/*
 * Tests how OBJ models are loaded, matched to bodies and drawn. The loading tests write small OBJ,
 * MTL and meta files into a scratch folder, load them through the ObjModelFiles helpers and
 * compare triangles, materials, groups, bounds and errors with values worked out by hand. A table
 * test covers the choice of a model name for a body. The drawing tests load a model in the same
 * way, render it offscreen, read the pixels back and judge colours, position and size with
 * tolerances rather than against a stored picture.
 */
#include "BodyModelDrawing.h"
#include "BodyRendererFixture.h"
#include "ChartMatrices.h"
#include "CObjModel.h"
#include "TGLSLProgram.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Fixture whose tests write their input as real files, because the loader takes a path and finds
// the material library in the folder of the OBJ file.
class ObjModelFiles : public ::testing::Test {
protected:
    void SetUp() override { folder = chartgl::ScratchFolder("models"); }
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = folder + "/" + name;
        chartgl::WriteTextFile(path, text);
        return path;
    }
    // Loads the OBJ text (with the MTL text as "m.mtl" when given).
    bool load(CObjModel& model, const std::string& obj, const std::string& mtl = "", bool forceNormals = false)
    {
        // The library has to be on disk before the load, which opens it on meeting the mtllib
        // line. Writing it is not enough: the OBJ text must itself name m.mtl.
        if (!mtl.empty()) write("m.mtl", mtl);
        return model.load(write("m.obj", obj), forceNormals);
    }
    // Maps a triangle back to the 1-based positions of the OBJ text by reading the x coordinates
    // of its corners. This works only for vertices made by positions(); triangle 1 of the face "1
    // 2 3 4" reads indices 3 to 5 and gives {1, 3, 4}.
    std::vector<int> positionsOfTriangle(const CObjModel& m, int t)
    {
        std::vector<int> out;
        for (int i = 0; i < 3; i++) {
            const ModelVertex& v = m.vertices[m.triangleIndices[3 * t + i]];
            // The fixtures put position k at (k, 0, 0).
            out.push_back(int(v.position[0]));
        }
        return out;
    }
    // Counts from 1, so that the x coordinate equals the OBJ index: positions(2) gives "v 1 0 0"
    // and "v 2 0 0". The points lie on one line, so faces built from them have no area and still
    // have to load.
    static std::string positions(int n)
    {
        std::string s;
        for (int k = 1; k <= n; k++) s += "v " + std::to_string(k) + " 0 0\n";
        return s;
    }
    std::string folder;
};

TEST_F(ObjModelFiles, FacesBecomeFansWithIndicesResolved)
{
    struct Case {
        const char* what;
        std::string faces;
        std::vector<std::vector<int>> triangles;  // positions (1-based)
    } cases[] = {
        {"a quad", "f 1 2 3 4\n", {{1, 2, 3}, {1, 3, 4}}},
        {"a pentagon", "f 1 2 3 4 5\n", {{1, 2, 3}, {1, 3, 4}, {1, 4, 5}}},
        {"negative indices count back from the last position", "f -3 -2 -1\n", {{8, 9, 10}}},
        {"a line of two vertices is no face", "f 1 2\nf 4 5 6\n", {{4, 5, 6}}},
    };
    // With ten positions, index -3 means 10 + 1 - 3 = 8, hence {8, 9, 10}. A polygon of n corners
    // becomes n - 2 triangles that share its first corner.
    for (const Case& k : cases) {
        CObjModel m;
        ASSERT_TRUE(load(m, positions(10) + k.faces)) << k.what << ": " << m.error;
        // Stops the test on a wrong count, since the loop below would otherwise read past the end
        // of the triangle indices.
        ASSERT_EQ(m.triangleCount, int(k.triangles.size())) << k.what;
        for (size_t t = 0; t < k.triangles.size(); t++)
            EXPECT_EQ(positionsOfTriangle(m, int(t)), k.triangles[t]) << k.what;
        // A file that names no material still gets one, so its triangles have a group to be drawn
        // in.
        EXPECT_EQ(m.materials[0].name, "default") << k.what;
        EXPECT_EQ(m.groupCount, 1) << k.what;
    }
}

TEST_F(ObjModelFiles, VerticesAreSharedOnlyWhenEverythingAgrees)
{
    // A unit cube: 8 positions, 6 face normals.
    const std::string cube = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n";
    // Every corner is written as position//normal. Each of the six quads has its own normal, so
    // the 8 positions turn into 6 * 4 = 24 distinct pairs, and the quads into 12 triangles.
    const std::string withNormals = cube + "vn 0 0 -1\nvn 0 0 1\nvn 0 -1 0\nvn 0 1 0\nvn -1 0 0\nvn 1 0 0\n" +
                                    "f 1//1 4//1 3//1 2//1\nf 5//2 6//2 7//2 8//2\nf 1//3 2//3 6//3 5//3\n"
                                    "f 4//4 8//4 7//4 3//4\nf 1//5 5//5 8//5 4//5\nf 2//6 3//6 7//6 6//6\n";
    CObjModel m;
    ASSERT_TRUE(load(m, withNormals)) << m.error;
    EXPECT_EQ(m.vertices.size(), 24u) << "a corner per face: the normals differ";
    EXPECT_TRUE(m.hasNormals);
    EXPECT_FALSE(m.hasTexCoords) << "position//normal has no texture coordinates";
    EXPECT_EQ(m.triangleCount, 12);

    // Without normals in the file the corners differ by position alone, so the faces share 8
    // vertices and each vertex needs one normal blended from the faces around it.
    CObjModel plain;
    ASSERT_TRUE(load(plain, cube + "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 4 8 7 3\nf 1 5 8 4\nf 2 3 7 6\n"));
    EXPECT_EQ(plain.vertices.size(), 8u);
    // Normals computed from the faces point out of the cube's corner.
    const ModelVertex& corner = plain.vertices[plain.triangleIndices[0]];  // position 1, (0, 0, 0)
    // Position 1 touches the faces looking toward -x, -y and -z and is the first corner of all
    // three, so both fan triangles of each face meet there. The three directions weigh the same
    // and their sum (-1, -1, -1) has the unit vector -1/sqrt(3) on each axis. Another corner could
    // get uneven weights, which is why this one is checked.
    for (int i = 0; i < 3; i++) EXPECT_NEAR(corner.normal[i], -1 / sqrt(3.0), 1e-5);
}

TEST_F(ObjModelFiles, MaterialsAndGroups)
{
    const std::string mtl =
        "Kd 9 9 9\n"  // before any material: ignored
        "newmtl shiny\nKa 0.1 0.2 0.3\nKd 0.5 0.6 0.7\nKs 1 1 1\nNs 96\nNi 1.45\n"
        "newmtl glass\nTr 0.25\nKs 1 1 1\nillum 1\n"
        "newmtl smoke\nd 0.5\nmap_Kd ab\n";
    // In file order the triangles are glass 1, shiny 2, the unknown name 1 and smoke 1, so the
    // index runs start at 0, 3, 9 and 12. The unknown name falls back to shiny and its run joins
    // the one before it.
    const std::string obj = "mtllib m.mtl\n" + positions(6) +
                            "usemtl glass\nf 1 2 3\nusemtl shiny\nf 1 2 3\nf 2 3 4\nusemtl nowhere\nf 4 5 6\n"
                            "usemtl smoke\nf 1 5 6\n";
    CObjModel m;
    ASSERT_TRUE(load(m, obj, mtl)) << m.error;
    // The stray Kd line creates no material, and no default is added when the library supplies
    // some.
    ASSERT_EQ(m.materialCount, 3);
    const ModelMaterial& shiny = m.materials[0];
    // Ns is scaled down by 1000: 96 becomes 0.096.
    EXPECT_FLOAT_EQ(shiny.shininess, 0.096f);
    EXPECT_FLOAT_EQ(shiny.diffuse[2], 0.7f);
    EXPECT_FLOAT_EQ(shiny.diffuse[3], 1.0f);
    EXPECT_FLOAT_EQ(shiny.ambient[0], 0.1f);
    // Tr gives transparency and d gives opacity, so Tr 0.25 is stored as 1 - 0.25 = 0.75 while d
    // 0.5 is stored unchanged.
    EXPECT_FLOAT_EQ(m.materials[1].alpha, 0.75f);
    EXPECT_FLOAT_EQ(m.materials[1].specular[0], 0.0f) << "illum 1 clears the specular colour";
    EXPECT_FLOAT_EQ(m.materials[2].alpha, 0.5f);
    EXPECT_TRUE(m.materials[2].diffuseMap.empty()) << "a map name of two characters is ignored";
    // Runs: glass (1), shiny (2 and 1 more through the unknown name, which selects material
    // 0), smoke (1); opaque groups first.
    ASSERT_EQ(m.groupCount, 3);
    EXPECT_EQ(m.groups[0].material->name, "shiny");
    EXPECT_EQ(m.groups[0].triangleCount, 3);
    // Only the groups are reordered, not the indices: shiny is drawn first yet still starts at
    // index 3, after the three indices of glass.
    EXPECT_EQ(m.groups[0].firstIndex, 3);
    EXPECT_EQ(m.groups[1].material->name, "glass");
    EXPECT_EQ(m.groups[1].firstIndex, 0);
    EXPECT_EQ(m.groups[2].material->name, "smoke");
}

TEST_F(ObjModelFiles, BoundsOfAModelBelowItsAxis)
{
    // All y values are negative, from -5 to -3. A maximum that started from zero instead of the
    // first vertex would give a height of 5 rather than 2.
    CObjModel m;
    ASSERT_TRUE(load(m, "v 0 -5 1\nv 2 -3 1\nv 1 -4 3\nf 1 2 3\n"));
    EXPECT_FLOAT_EQ(m.height, 2);
    EXPECT_FLOAT_EQ(m.center[1], -4);
    EXPECT_FLOAT_EQ(m.width, 2);
    EXPECT_FLOAT_EQ(m.depth, 2);
    EXPECT_FLOAT_EQ(m.size, 2);
    // The folder keeps its trailing slash, so a relative file name can be appended directly.
    EXPECT_EQ(m.folder, folder + "/");
}

// Damaged and hostile files are refused; the model is left empty.
TEST_F(ObjModelFiles, DamagedAndHostileFilesAreRefused)
{
    // Each corner uses the valid index 1, so only the length of the face can be the reason for
    // refusal.
    std::string manyCorners = positions(3) + "f";
    for (int i = 0; i < 2000; i++) manyCorners += " 1";
    // Faces of 1024 corners, 1022 triangles each, to one triangle past the limit.
    std::string bigFace = "f";
    for (int i = 0; i < 1024; i++) bigFace += " " + std::to_string(1 + i % 3);
    std::string manyTriangles = positions(3);
    // Each pass adds 1022 triangles and the loop also runs when t equals the limit, so the total
    // ends at the first multiple of 1022 above kMaxTriangles.
    for (int32_t t = 0; t <= CObjModel::kMaxTriangles; t += 1022) manyTriangles += bigFace + "\n";
    // Some values sit just past a boundary. With three positions, -4 resolves to 3 + 1 - 4 = 0,
    // one before the first. 1e39 exceeds the largest float, about 3.4e38, whereas -3e38 and 3e38
    // each fit but lie 6e38 apart, so only the extent overflows.
    struct Case {
        const char* what;
        std::string obj;
    } cases[] = {
        {"index 0", positions(3) + "f 0 1 2\n"},
        {"index past the last position", positions(3) + "f 1 2 99\n"},
        {"negative index before the first position", positions(3) + "f -1 -2 -4\n"},
        {"texture index out of range", positions(3) + "vt 0 0\nf 1/1 2/2 3/1\n"},
        {"corners of mixed forms", positions(3) + "vn 0 0 1\nf 1//1 2 3\n"},
        {"a face of 2000 corners", manyCorners + "\n"},
        {"a line of 100,000 characters", positions(3) + "# " + std::string(100000, 'x') + "\n"},
        {"missing material library", positions(3) + "mtllib none.mtl\nf 1 2 3\n"},
        {"material library outside the folder", positions(3) + "mtllib ../../etc/passwd\nf 1 2 3\n"},
        {"absolute material library", positions(3) + "mtllib /etc/passwd\nf 1 2 3\n"},
        {"a coordinate beyond the float range", "v 1e39 0 0\n" + positions(2) + "f 1 2 3\n"},
        {"a coordinate that is no number", "v nan 0 0\n" + positions(2) + "f 1 2 3\n"},
        {"an infinite normal", positions(3) + "vn inf 0 0\nf 1//1 2//1 3//1\n"},
        {"coordinates too far apart for a size", "v -3e38 0 0\nv 3e38 0 0\nv 0 1 0\nf 1 2 3\n"},
        {"more triangles than the renderer draws", manyTriangles},
    };
    for (const Case& k : cases) {
        CObjModel m;
        EXPECT_FALSE(load(m, k.obj)) << k.what;
        EXPECT_FALSE(m.error.empty()) << k.what;
        // A refused file must leave no partial geometry, even when the fault comes after positions
        // that were read correctly.
        EXPECT_EQ(m.triangleCount, 0) << k.what;
        EXPECT_TRUE(m.vertices.empty()) << k.what;
    }
    CObjModel m;
    EXPECT_FALSE(m.load(folder + "/missing.obj", false));
    // A file larger than any model is not read at all.
    const std::string big = write("big.obj", "");
    // Growing an empty file sets its length to one byte over the limit without writing that much
    // data from the test.
    std::filesystem::resize_file(big, CObjModel::kMaxFileSize + 1);
    EXPECT_FALSE(m.load(big, false));
    // The message is checked because the zero bytes in the file could also fail for another
    // reason.
    EXPECT_NE(m.error.find("too large"), std::string::npos);
    // The last material library decides: an earlier missing one is forgiven.
    write("good.mtl", "newmtl a\n");
    // The same object has just failed two loads, so this also shows that a model can be loaded
    // again after an error.
    EXPECT_TRUE(load(m, positions(3) + "mtllib none.mtl\nmtllib good.mtl\nf 1 2 3\n")) << m.error;

    for (const char* name : {"../x.png", "/tmp/x.png", "a\\b.png", "a/../../b.png", ""})
        EXPECT_FALSE(IsModelRelativePath(name)) << name;
    // Two dots inside a name are allowed; they are refused as a path component, as in
    // "a/../../b.png".
    for (const char* name : {"x.png", "maps/x.png", "a..b.png"}) EXPECT_TRUE(IsModelRelativePath(name)) << name;
}

// Coordinates near 1e19 square beyond the float range: the normals are still unit vectors.
TEST_F(ObjModelFiles, NormalsOfHugeCoordinatesAreNumbers)
{
    // The two edges give a cross product of 2e19 * 2e19 = 4e38, above the float maximum of about
    // 3.4e38. Computed in floats it would be infinite, and dividing by its length would give NaN.
    CObjModel m;
    ASSERT_TRUE(load(m, "v 0 0 0\nv 2e19 0 0\nv 0 2e19 0\nf 1 2 3\n")) << m.error;
    for (const ModelVertex& v : m.vertices) {
        EXPECT_FLOAT_EQ(v.normal[0], 0);
        EXPECT_FLOAT_EQ(v.normal[1], 0);
        EXPECT_FLOAT_EQ(v.normal[2], 1);
    }
    EXPECT_FLOAT_EQ(m.size, 2e19f);
}

TEST_F(ObjModelFiles, MetaFileGivesTheUpVector)
{
    // Two lines set the vector and the later one wins. Spaces before the name and around the
    // equals sign are optional, and the values come back as written, not scaled to unit length.
    write("Juno.meta", "Name = Juno\nModelUpVector = (0.0, 0.0, 1.0)\nOther (9,9,9)\n  ModelUpVector=(0.5,-1,2)\n");
    float up[3] = {7, 7, 7};
    // The path is that of the OBJ file; the meta file beside it with the same base name is the one
    // read. This test writes no Juno.obj.
    EXPECT_TRUE(ReadModelUpVector(folder + "/Juno.obj", up));
    EXPECT_FLOAT_EQ(up[0], 0.5f);
    EXPECT_FLOAT_EQ(up[1], -1.0f);
    EXPECT_FLOAT_EQ(up[2], 2.0f);
    write("Bad.meta", "ModelUpVector = (1,2)\n");
    // True here means that the meta file was found, not that a vector was read. Callers must fill
    // in a default first, because a damaged line leaves the array as it was.
    EXPECT_TRUE(ReadModelUpVector(folder + "/Bad.obj", up));
    EXPECT_FLOAT_EQ(up[0], 0.5f) << "a damaged line changes nothing";
    EXPECT_FALSE(ReadModelUpVector(folder + "/None.obj", up));
}

TEST(ModelNameForBody, ChosenByTypeAndName)
{
    struct Case {
        int type;
        const char* name;
        int number;
        const char* model;
    } cases[] = {
        {31, "Phobos", 0, "Phobos"},
        {31, "Moon", 0, ""},
        {32, "Voyager 2", 0, "Voyager"},
        {32, "New Horizons", 0, "NewHorizons"},
        {32, "Artemis I", 0, "Artemis_I_firstStage"},
        {32, "Mariner 4", 0, ""},
        {33, "(4) Vesta", 0, "Vesta"},
        {30, "Mars", 0, ""},
        {35, "ISS (ZARYA)", 25544, "ISS"},
        {35, "HST", 20580, "HST"},
        {35, "CZ-3B R/B", 44000, "Agena"},
        {35, "FALCON 9 DEB", 44001, "Agena"},
        {35, "IRIDIUM 140", 43000, "Iridium"},
        {35, "COSMOS 2251", 22675, "Satellite"},
        {35, "JWST", 50463, "JWST"},
    };
    // For type 35, names with R/B or DEB share the Agena model, and COSMOS 2251, which matches
    // nothing more specific, gets Satellite. Elsewhere the name is trimmed to the model's: "(4)
    // Vesta" loses its number and "New Horizons" its space.
    for (const Case& k : cases) EXPECT_EQ(ModelNameForBody(k.type, k.name, k.number), k.model) << k.name;
}

using drawing::BodyRendererTest;

// A small satellite: a gold box with two solar panels, the left one textured with a cell grid
// loaded relative to the model's folder, lit from the upper left. Drawn with the lighting
// program in perspective.
class ObjModelDrawing : public BodyRendererTest {};

TEST_F(ObjModelDrawing, SatelliteModelPicture)
{
    const std::string folder = chartgl::ScratchFolder("model-picture");
    // The panel texture: dark blue cells with light grid lines.
    GImage* grid = GImageNew(32, 32, 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            unsigned char* p = GImageRow(grid, y) + 4 * x;
            // Lines fall on every eighth pixel, so the 32 by 32 image holds 4 by 4 cells, each
            // with 7 by 7 blue pixels.
            const bool line = x % 8 == 0 || y % 8 == 0;
            p[0] = line ? 230 : 30, p[1] = line ? 230 : 60, p[2] = line ? 240 : 220, p[3] = 255;
        }
    std::filesystem::create_directories(folder + "/maps");
    ASSERT_EQ(GImageWriteFile(grid, (folder + "/maps/panel.png").c_str()), 1);
    GImageFree(grid);
    chartgl::WriteTextFile(folder + "/sat.mtl",
                           "newmtl gold\nKa 0.3 0.25 0.05\nKd 0.9 0.7 0.2\nKs 0.5 0.5 0.5\nNs 300\n"
                           "newmtl panel\nKa 0.05 0.05 0.2\nKd 0.1 0.2 0.8\nmap_Kd maps/panel.png\n"
                           "newmtl plainpanel\nKa 0.05 0.05 0.2\nKd 0.1 0.2 0.8\n");
    // The box spans -1 to 1, with panels from 1.2 to 4 on either side. Only the left panel's
    // corners carry texture coordinates: faces of one file may differ in form, though the corners
    // of a single face may not.
    std::string obj =
        "mtllib sat.mtl\n"
        "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
        "v -4 -1.2 0\nv -1.2 -1.2 0\nv -1.2 1.2 0\nv -4 1.2 0\n"
        "v 1.2 -1.2 0\nv 4 -1.2 0\nv 4 1.2 0\nv 1.2 1.2 0\n"
        "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
        "usemtl gold\nf 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 4 8 7 3\nf 1 5 8 4\nf 2 3 7 6\n"
        "usemtl panel\nf 9/1 10/2 11/3 12/4\n"
        "usemtl plainpanel\nf 13 14 15 16\n";
    chartgl::WriteTextFile(folder + "/sat.obj", obj);
    CObjModel model;
    ASSERT_TRUE(model.load(folder + "/sat.obj", false)) << model.error;
    ASSERT_NE(model.textureForName("maps/panel.png"), 0u);
    // The size is the largest extent, here x from -4 to 4, not the diagonal.
    EXPECT_FLOAT_EQ(model.size, 8);

    constexpr int W = 200, H = 160;
    drawing::Offscreen target(W, H);
    drawing::DepthBuffer depthBuffer(W, H);
    ASSERT_TRUE(target.complete());
    GLMatrix4 modelView, projection;
    GLMatrix4Identity(&modelView);
    GLMatrix4Rotate(&modelView, 25, 1, 0, 0);
    GLMatrix4Rotate(&modelView, -25, 0, 1, 0);
    // The move comes after the turns and acts along the view axis, so the model spins about its
    // own centre and stays in the middle of the picture.
    GLMatrix4Translate(&modelView, 0, 0, -12);
    // The farthest panel corner is about 4.2 from the centre, so depths of 4 to 20 around the
    // distance 12 hold the model at any rotation.
    GLMatrix4Perspective(&projection, 45, double(W) / H, 12 - 8, 12 + 8);
    TGLSLProgram* lighting = BasicLightingProgram();
    lighting->Use();
    SetBasicLightingTransforms(modelView, projection);
    lighting->SetUniform3f("u_LightDir", -0.5f, 0.6f, 0.62f);
    lighting->SetAttrib4f("a_Color", 1, 1, 1, 1);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    model.draw(lighting, true);
    glDisable(GL_DEPTH_TEST);
    lighting->SetUniform3f("u_LightDir", 0, 0, 0);
    const pgl::Frame picture = target.read();
    savePicture(picture, "satellite-model");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // The middle is the gold box: red and green well above blue.
    const uint8_t* box = picture.pixel(W / 2, H / 2);
    EXPECT_GT(box[0], 80);
    EXPECT_GT(box[1], box[2] + 30);
    // Around the middle row: the textured panel on the left shows both its blue cells and its
    // light grid lines, the plain one on the right is an even blue.
    int darkCells = 0, gridLines = 0, blue = 0;
    for (int y = H / 2 - 8; y <= H / 2 + 8; y += 4)
        for (int x = 5; x < W / 2 - 30; x++) {
            const uint8_t* p = picture.pixel(x, y);
            if (p[2] > 50 && p[2] > p[0] + 30) darkCells++;
            // A line pixel of (230, 230, 240) multiplied by the panel's Kd of 0.1 0.2 0.8 would be
            // near (23, 46, 192). Finding nearly grey pixels with red above 80 therefore needs the
            // map's own colour to show.
            if (p[0] > 80 && p[2] > 80 && std::abs(p[0] - p[2]) < 20) gridLines++;
        }
    for (int x = W / 2 + 30; x < W - 5; x++) {
        const uint8_t* p = picture.pixel(x, H / 2);
        if (p[2] > 60 && p[2] > 2 * p[0]) blue++;
    }
    EXPECT_GT(darkCells, 10);
    EXPECT_GT(gridLines, 0);
    EXPECT_GT(blue, 20);
    // Without surfaces every group is drawn in the plain colour.
    glEnable(GL_DEPTH_TEST);
    // Depth is cleared along with colour; otherwise the first picture's depths would reject
    // fragments of the second draw at the same places.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    lighting->SetAttrib4f("a_Color", 0.8f, 0.8f, 0.8f, 1);
    model.draw(lighting, false);
    glDisable(GL_DEPTH_TEST);
    // The frame is kept while its pixels are read.
    const pgl::Frame plain = target.read();
    const uint8_t* grey = plain.pixel(W / 2, H / 2);
    // Equal red and blue show that a_Color was used: the gold material would leave red far above
    // blue.
    EXPECT_NEAR(grey[0], grey[2], 2);
    EXPECT_GT(grey[0], 100);
}

// An asteroid's model seen through a gnomonic chart: the model lands where the chart projects
// the body, at the body's angular size, and is lit on the Sun's side.
TEST_F(ObjModelDrawing, BodyModelStandsAtTheBodysPlaceAndSize)
{
    const std::string folder = chartgl::ScratchFolder("model-place");
    // An octahedron: extent 2 along every axis, symmetric through its centre (moved off zero to
    // show the centring).
    chartgl::WriteTextFile(folder + "/rock.obj",
                           "v 6 0 0\nv 4 0 0\nv 5 1 0\nv 5 -1 0\nv 5 0 1\nv 5 0 -1\n"
                           "f 1 3 5\nf 3 2 5\nf 2 4 5\nf 4 1 5\nf 3 1 6\nf 2 3 6\nf 4 2 6\nf 1 4 6\n");
    CObjModel rock;
    ASSERT_TRUE(rock.load(folder + "/rock.obj", false)) << rock.error;

    constexpr int W = 160, H = 120;
    drawing::Offscreen target(W, H);
    drawing::DepthBuffer depthBuffer(W, H);
    setViewport(W, H);
    lookAlongX(kProjectionGnomonic, 10 * M_PI / 180);
    CPlanet body(kTypeAsteroid);
    body.setDiameter(1000.0f);
    const double ra = 1.5 * M_PI / 180, dec = 0.8 * M_PI / 180, radius = 1.0 * M_PI / 180;
    const double u[3] = {cos(dec) * cos(ra), cos(dec) * sin(ra), sin(dec)};
    body.setPosition(u);
    // Half the diameter, 500 km, is to span one degree: 500 / tan(1°) is about 28,600 km, and the
    // division by the kilometres in an AU gives about 0.00019.
    body.setDistance(500.0 / tan(radius) / 149597870.0);
    const Vector3 sun = {0, 1, 0};  // the Sun off to the left of the view

    // The chart's frame leaves the depth buffer as it finds it: the model clears it for itself,
    // here from the nearest depth, which would hide every fragment.
    glClearColor(0, 0, 0, 1);
    glClearDepthf(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // A later clear uses whatever value is current, so the farthest depth has to be restored
    // before the model clears the buffer for itself.
    glClearDepthf(1);
    DrawBodyModel(chart.get(), &body, rock, sun, nullptr, nullptr);
    const pgl::Frame picture = target.read();
    savePicture(picture, "asteroid-model");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    float px, py;
    const Vector3 direction = {u[0], u[1], u[2]};
    // The expected place and radius come from the chart's own projection, so the test ties the
    // model to where the chart puts the body rather than to fixed pixels.
    chart->mechanics().project(&direction, &px, &py);
    const float pixelRadius = chart->mechanics().angleToScreenDistance(radius);
    double sx = 0, sy = 0, farthest = 0;
    int count = 0, leftLight = 0, rightLight = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const int b = brightness(picture, x, y);
            // The background is pure black, so any light marks the model. The side away from the
            // Sun must keep some ambient light, or the average position would drift toward the lit
            // side.
            if (b == 0) continue;
            count++;
            sx += x + 0.5, sy += y + 0.5;
            farthest = std::max(farthest, std::hypot(x + 0.5 - px, y + 0.5 - py));
            (x + 0.5 < px ? leftLight : rightLight) += b;
        }
    // Also keeps the averages below from dividing by zero when nothing was drawn.
    ASSERT_GT(count, 20);
    EXPECT_NEAR(sx / count, px, 1.5) << "centred on the body's place";
    EXPECT_NEAR(sy / count, py, 1.5) << "centred on the body's place";
    EXPECT_LT(farthest, pixelRadius + 2) << "no larger than the body";
    // From any direction at least one corner of an octahedron appears no nearer the centre than
    // sqrt(2/3), about 0.82 of the radius, so 0.6 leaves room for pixel rounding but still catches
    // a model drawn too small.
    EXPECT_GT(farthest, 0.6 * pixelRadius) << "the body's size";
    EXPECT_GT(leftLight, 2 * rightLight) << "lit from the Sun's side";
}

}  // namespace
