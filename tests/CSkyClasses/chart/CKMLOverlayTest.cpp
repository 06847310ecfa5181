/*
 * Checks how KML colours, line strings, polygons and points become the overlay's vertex arrays,
 * and how these look when drawn over an Earth globe. The import tests write a document into a
 * scratch folder, run importKML on it and inspect the arrays, styles and labels; a refused file
 * must leave a new overlay empty. The import yields positions on the unit globe only, so the
 * drawing test projects them into the screen arrays itself before it calls drawOverlay. It then
 * compares pictures with and without the overlay at places whose latitude and longitude are known.
 */
#include "BodyRendererFixture.h"
#include "CKMLOverlay.h"
#include "CPlanetRenderer.h"
#include "KMLReader.h"
#include "TGLSLProgram.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

namespace {

// On the unit globe a difference of 1e-6 in one component is about 6 m on the Earth's surface.
void ExpectSameDirection(const Vector3& a, const Vector3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-6) << what;
    EXPECT_NEAR(a.y, b.y, 1e-6) << what;
    EXPECT_NEAR(a.z, b.z, 1e-6) << what;
}

TEST(KMLColor, ReadsAlphaBlueGreenRed)
{
    // The expected styles list red, green, blue, alpha and width, the reverse of the text's
    // channel order: "7f00ff00" gives alpha 127/255, blue 0, green 1 and red 0.
    struct Case {
        const char* text;
        bool ok;
        KMLStyle expected;
    } cases[] = {
        {"ff0000ff", true, {1, 0, 0, 1, 0}},
        {"7f00ff00", true, {0, 1, 0, 127.0f / 255, 0}},
        {"80ff0000", true, {0, 0, 1, 128.0f / 255, 0}},
        {"ff0000f", false, {0, 0, 0, 0, 0}},
        {"ff0000fz", false, {0, 0, 0, 0, 0}},
        {"", false, {0, 0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        // Starts at 0.5 in each channel, so the refused texts show that the channels are set to
        // zero and not just left alone.
        KMLStyle s = {0.5f, 0.5f, 0.5f, 0.5f, 0};
        EXPECT_EQ(ParseKMLColor(k.text, &s), k.ok) << k.text;
        EXPECT_FLOAT_EQ(s.red, k.expected.red) << k.text;
        EXPECT_FLOAT_EQ(s.green, k.expected.green) << k.text;
        EXPECT_FLOAT_EQ(s.blue, k.expected.blue) << k.text;
        EXPECT_FLOAT_EQ(s.alpha, k.expected.alpha) << k.text;
    }
}

TEST(KMLOverlay, BuildsLinesBandsAndMarkers)
{
    CKMLOverlay o;
    o.reset(100);
    o.beginLineString({1, 0, 0, 1, 2});
    // Latitude comes first and longitude second, the opposite of a KML tuple. The direction
    // expected for the middle point is written out with cosines instead of taken from GlobePoint,
    // so it checks the axes independently: x towards latitude 0, longitude 0, and z towards north.
    for (int i = 0; i < 3; i++) o.addLineStringPoint(10 * i, 20);
    ASSERT_EQ(o.linePointCount, 3);
    ExpectSameDirection(o.lineGlobePoints[1],
                        {cos(10 * M_PI / 180) * cos(20 * M_PI / 180), cos(10 * M_PI / 180) * sin(20 * M_PI / 180),
                         sin(10 * M_PI / 180)},
                        "latitude 10, longitude 20");
    // Three floats for each of the three points. The room is there before anything has been
    // projected, and the drawing test below writes into it by index.
    EXPECT_EQ(o.lineScreenPoints.size(), 9u);

    // A point marker: 32 points on a circle of radius 0.01 around the place, the last closing it.
    o.addPointMarker({1, 0, 0, 1, 6}, -33, 151, 0.01);
    ASSERT_EQ(o.pointVertexCount, 32);
    const Vector3 centre = GlobePoint(-33, 151);
    for (const Vector3& p : o.pointGlobePoints) {
        const Vector3 d = {p.x - centre.x, p.y - centre.y, p.z - centre.z};
        EXPECT_NEAR(sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 0.01, 1e-6);
        // A zero dot product with the centre means the offset is at right angles to the radius.
        // The marker is thus a flat ring touching the globe, its points at a distance of sqrt(1 +
        // 0.01 * 0.01), about 1.00005, from the globe's centre.
        EXPECT_NEAR(d.x * centre.x + d.y * centre.y + d.z * centre.z, 0, 1e-6) << "in the tangent plane";
    }
    ExpectSameDirection(o.pointGlobePoints.back(), o.pointGlobePoints.front(), "closed");
    EXPECT_TRUE(o.hasContent());
    o.clear();
    EXPECT_FALSE(o.hasContent());
    // The path has to be forgotten as well, since an import of the path an overlay already holds
    // is not read again; a cleared overlay would otherwise stay empty.
    EXPECT_EQ(o.sourcePath[0], 0);
}

class KMLImport : public ::testing::Test {
protected:
    void SetUp() override { folder = chartgl::ScratchFolder("kml"); }
    // Writing the same name twice replaces the document under the same path, which the
    // repeat-import check relies on.
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = folder + "/" + name;
        chartgl::WriteTextFile(path, text);
        return path;
    }
    static std::string document(const std::string& body)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml "
               "xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n" +
               body + "</Document>\n</kml>\n";
    }
    std::string folder;
};

// An eclipse path as published: the limits as a band, the central line with its style, the point
// of greatest eclipse.
const char* const kEclipsePath = R"(<name>Total Solar Eclipse</name>
<Style id="central"><LineStyle><color>ff0000ff</color><width>2</width></LineStyle></Style>
<Style id="limits"><LineStyle><color>7f00ff00</color><width>1</width></LineStyle></Style>
<Placemark><name>Central Line</name><styleUrl>#central</styleUrl>
 <LineString><tessellate>1</tessellate><coordinates>
  -100,30,0 -90,35,0 -80,40,0
 </coordinates></LineString></Placemark>
<Placemark><name>Umbral Path</name>
 <Polygon><outerBoundaryIs><LinearRing><coordinates>
  -100,35 -90,40 -80,45 -80,35 -90,30 -100,25
 </coordinates></LinearRing></outerBoundaryIs>
 <innerBoundaryIs><LinearRing><coordinates>0,0 1,1 2,2</coordinates></LinearRing></innerBoundaryIs></Polygon></Placemark>
<Placemark><name>Greatest Eclipse</name><Point><coordinates>-90.5,35.25,0</coordinates></Point></Placemark>
)";

TEST_F(KMLImport, ReadsAnEclipsePath)
{
    const std::string path = write("path.kml", document(kEclipsePath));
    CKMLOverlay o;
    KMLReader reader;
    ASSERT_TRUE(importKML(&reader, path.c_str(), &o)) << reader.error;
    EXPECT_EQ(std::string(o.sourcePath), path);

    ASSERT_EQ(o.lineStarts, (std::vector<int32_t>{0}));
    EXPECT_EQ(o.linePointCount, 3);
    EXPECT_FLOAT_EQ(o.lineStyles[0].red, 1);
    EXPECT_FLOAT_EQ(o.lineStyles[0].alpha, 1);
    EXPECT_FLOAT_EQ(o.lineStyles[0].width, 2);
    // A KML tuple is longitude, latitude and height, so "-80,40,0" is latitude 40, longitude -80.
    ExpectSameDirection(o.lineGlobePoints[2], GlobePoint(40, -80), "third tuple");

    // Six tuples p0..p5 become the strip p0, p5, p1, p4, p2, p3; the inner ring is not used.
    ASSERT_EQ(o.polygonRanges, (std::vector<int32_t>{0, 6}));
    const double lat[6] = {35, 40, 45, 35, 30, 25}, lon[6] = {-100, -90, -80, -80, -90, -100};
    // The ring runs along one limit and back along the other, so taking tuples from both ends in
    // turn pairs points that face each other: p0 and p5 at longitude -100, p1 and p4 at -90, p2
    // and p3 at -80. The strip then fills the band between the limits.
    const int order[6] = {0, 5, 1, 4, 2, 3};
    for (int i = 0; i < 6; i++)
        ExpectSameDirection(o.polygonGlobePoints[i], GlobePoint(lat[order[i]], lon[order[i]]), "strip order");
    // This Placemark names no style, so the band gets the alpha 0.33 and not the 127/255 of the
    // "limits" style, which the document defines but does not refer to.
    EXPECT_FLOAT_EQ(o.polygonStyles[0].alpha, 0.33f);

    EXPECT_EQ(o.pointVertexCount, 32);
    // The point has no style of its own either: red and width 6 come from the import.
    EXPECT_FLOAT_EQ(o.pointStyles[0].red, 1);
    EXPECT_FLOAT_EQ(o.pointStyles[0].width, 6);

    // The line and the point get labels; the polygon's name, "Umbral Path", does not. The line's
    // label sits at latitude 40, its last tuple.
    ASSERT_EQ(o.labels.size(), 2u);
    EXPECT_EQ(o.labels[0].name, "Central Line");
    EXPECT_EQ(o.labels[0].latitude, 40);
    EXPECT_EQ(o.labels[1].name, "Greatest Eclipse");
    EXPECT_EQ(o.labels[1].longitude, -90.5);
    EXPECT_EQ(o.labelScreenPoints.size(), 6u);

    // The same path again is not read again (here: the file has changed meanwhile).
    write("path.kml", document(""));
    // The document on disk is empty by now, so three points can only be those of the first import:
    // the call succeeds because the path matches sourcePath.
    EXPECT_TRUE(importKML(&reader, path.c_str(), &o));
    EXPECT_EQ(o.linePointCount, 3);
    // A file that cannot be opened leaves the overlay as it was.
    EXPECT_FALSE(importKML(&reader, (folder + "/missing.kml").c_str(), &o));
    EXPECT_EQ(o.linePointCount, 3);
    // Refused without an overlay, even for the path just imported.
    EXPECT_FALSE(importKML(&reader, path.c_str(), nullptr));
}

TEST_F(KMLImport, ValuesThatAreMissingOrOffTheGlobe)
{
    // A width of -1 marks the cases without a line, where no width is compared. In the first case
    // "200,10" is off in longitude and "10,95" in latitude, and three more are not finite numbers,
    // which leaves "1,2,3" and "4,5". In the last one, five tuples pair up from both ends and the
    // third, "3,3", has no partner, so four points remain.
    struct Case {
        const char* what;
        std::string body;
        int linePoints, polygonPoints;
        float width;
    } cases[] = {
        {"tuples off the globe or not numbers are left out",
         "<Placemark><LineString><coordinates>200,10 10,95 nan,1 inf,2 abc 1,2,3 "
         "4,5</coordinates></LineString></Placemark>",
         2, 0, 0},
        {"a style reference to no style: transparent black of width 0",
         "<Placemark><styleUrl>#nowhere</styleUrl><LineString><coordinates>1,2 "
         "3,4</coordinates></LineString></Placemark>",
         2, 0, 0},
        {"a width that is not a number counts as 1",
         "<Style id=\"s\"><LineStyle><color>ff00ff00</color><width>wide</width></LineStyle></Style>"
         "<Placemark><styleUrl>#s</styleUrl><LineString><coordinates>1,2 3,4</coordinates></LineString></Placemark>",
         2, 0, 1},
        {"a polygon of one tuple is empty; a line string without tuples is left out",
         "<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>1,2</coordinates></LinearRing></"
         "outerBoundaryIs></Polygon></Placemark>"
         "<Placemark><LineString><coordinates> </coordinates></LineString></Placemark>",
         0, 0, -1},
        {"an odd ring leaves out its middle tuple",
         "<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>1,1 2,2 3,3 4,4 "
         "5,5</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>",
         0, 4, -1},
    };
    int n = 0;
    for (const Case& k : cases) {
        CKMLOverlay o;
        KMLReader reader;
        // A separate file for each case, so that a failing one can still be looked at after the
        // run.
        const std::string path = write("values" + std::to_string(n++) + ".kml", document(k.body));
        ASSERT_TRUE(importKML(&reader, path.c_str(), &o)) << k.what << ": " << reader.error;
        EXPECT_EQ(o.linePointCount, k.linePoints) << k.what;
        EXPECT_EQ(int(o.polygonGlobePoints.size()), k.polygonPoints) << k.what;
        if (k.width >= 0 && !o.lineStyles.empty()) {
            EXPECT_FLOAT_EQ(o.lineStyles[0].width, k.width) << k.what;
        }
    }
}

// Damaged and hostile files are refused without reading them any further: the import reports
// false and the overlay is left empty.
TEST_F(KMLImport, DamagedAndHostileFilesAreRefused)
{
    // Each entity names the previous one ten times: &e9; would be 3 x 10^9 characters.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE kml [\n<!ENTITY e0 \"lol\">\n";
    // e1 names e0 ten times, e2 names e1 ten times and so on, so e9 stands for 10^9 copies of
    // three letters, while the file itself stays below a kilobyte.
    for (int i = 1; i < 10; i++) {
        laughs += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; j++) laughs += "&e" + std::to_string(i - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<kml><Document><name>&e9;</name></Document></kml>\n";
    // The entity refers to a file on the local machine, whose content must not find its way into a
    // name.
    const std::string external =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE kml [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
        "<kml><Document><name>&x;</name></Document></kml>\n";
    std::string deep = "<kml>";
    for (int i = 0; i < 5000; i++) deep += "<Folder>";
    std::string huge = "<kml><Placemark><LineString><coordinates>";
    // About 9.4 million bytes are reserved up front, so that the many small appends below do not
    // keep reallocating the text.
    huge.reserve(9 << 20);
    // The <= writes kMaxPoints + 1 tuples, the smallest number above the limit. Each tuple is
    // valid by itself, so only their number can be the reason for the refusal.
    for (size_t i = 0; i <= KMLReader::kMaxPoints; i++) huge += "1,2 ";
    huge += "</coordinates></LineString></Placemark></kml>";
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"entity expansion", laughs},
        {"external entity", external},
        {"deep nesting", deep},
        {"more points than any path needs", huge},
        {"cut off in the middle", document(kEclipsePath).substr(0, 400)},
        {"not XML at all", "<coordinates>\n1,2 3,4\n"},
        {"empty file", ""},
    };
    int n = 0;
    for (const Case& k : cases) {
        CKMLOverlay o;
        KMLReader reader;
        const std::string path = write("hostile" + std::to_string(n++) + ".kml", k.text);
        EXPECT_FALSE(importKML(&reader, path.c_str(), &o)) << k.what;
        // A refusal has to come with a reason, as the other tests print reader.error when an
        // import fails.
        EXPECT_FALSE(reader.error.empty()) << k.what;
        // Some of these texts hold valid elements before the damage, so whatever was built up to
        // that point has to be dropped again.
        EXPECT_FALSE(o.hasContent()) << k.what;
        EXPECT_EQ(o.pointVertexCount, 0) << k.what;
        EXPECT_EQ(o.labels.size(), 0u) << k.what;
        EXPECT_EQ(o.sourcePath[0], 0) << k.what << ": a later import reads it again";
    }
}

using drawing::BodyRendererTest;

// The eclipse path over the Earth drawn as a lit globe: the overlay's points are projected onto
// the globe as the solar-system pass does, then drawn in screen pixels: the central line in its
// style's red, the band darkening what lies under it, the greatest-eclipse marker in red.
class KMLOverlayDrawing : public BodyRendererTest {};

TEST_F(KMLOverlayDrawing, EclipsePathOverTheGlobe)
{
    constexpr int W = 240, H = 240;
    drawing::Offscreen target(W, H);
    ASSERT_TRUE(target.complete());
    setViewport(W, H);
    lookAlongX(kProjectionStereographic, 0.9);

    // The Earth straight ahead, turned so that latitude 35, longitude -90 faces the viewer.
    CPlanet earth(kTypePlanet);
    earth.setNumber(3);
    earth.setDiameter(12742.0f);
    // Seen from this distance the globe's radius spans an angle of 0.3 radians. Its diameter of
    // 0.6 thus fits in the field of view of 0.9 with sky left around it.
    const double radius = 6371.0 * planetrender::kKilometresToAU, distance = radius / sin(0.3);
    const double u[3] = {1, 0, 0};
    earth.setPosition(u);
    earth.setDistance(distance);
    const double helio[3] = {0.8, -0.4, 0};  // the Sun behind the viewer, a little to the left
    earth.setHeliocentricPosition(helio);
    // n is 90 degrees further along the same meridian, over the pole, so it is at right angles to
    // g and points north at the place g. A latitude of 125 is meant here: only the sines and
    // cosines matter.
    const Vector3 g = GlobePoint(35, -90), n = GlobePoint(125, -90);
    const Vector3 gn = {g.y * n.z - g.z * n.y, g.z * n.x - g.x * n.z, g.x * n.y - g.y * n.x};
    // The columns are -g, g x n and n, a right-handed set. A point p on the globe gets the
    // coordinates -g.p, (g x n).p and n.p, so the place g itself becomes (-1, 0, 0), the point of
    // the globe nearest the viewer, with north upwards.
    const Matrix3 m = {{{-g.x, gn.x, n.x}, {-g.y, gn.y, n.y}, {-g.z, gn.z, n.z}}};
    earth.setOrientation(&m);
    const Vector3 round = {0, 0, 0};
    std::unique_ptr<MeshGrid, void (*)(MeshGrid*)> mesh(MakeSphereMesh(72, &round, radius, 1, 1), FreeMeshGrid);
    // Blue seas with green land in blocks.
    const GLuint map = makeTexture(64, 32, [](int x, int y, unsigned char* p) {
        const bool land = ((x / 5) * 7 + (y / 4) * 3) % 5 < 2;
        // Land and sea both keep red at 60 or less, so the thresholds for the red line and marker
        // below cannot be met by the map alone.
        p[0] = land ? 60 : 20;
        p[1] = land ? 140 : 60;
        p[2] = land ? 60 : 170;
        p[3] = 255;
    });

    CKMLOverlay overlay;
    ASSERT_TRUE(overlay.initShaders(chartgl::SourceShaderFolder()));
    chartgl::WriteTextFile(chartgl::ScratchFolder("kml-picture") + "/path.kml",
                           "<kml><Document>" + std::string(kEclipsePath) + "</Document></kml>");
    KMLReader reader;
    ASSERT_TRUE(
        importKML(&reader, (chartgl::ScratchFolder("kml-picture-read") + "/../kml-picture/path.kml").c_str(), &overlay))
        << reader.error;
    // The pass's projection of Earth-fixed points onto the drawn globe.
    auto project = [&](const Vector3& p, float* x, float* y) {
        // Sums over the rows of m, that is, its transpose applied to p. This must follow the same
        // convention as the orientation given to the planet, or the path would slide off the drawn
        // map.
        const Vector3 j = {m.m[0][0] * p.x + m.m[1][0] * p.y + m.m[2][0] * p.z,
                           m.m[0][1] * p.x + m.m[1][1] * p.y + m.m[2][1] * p.z,
                           m.m[0][2] * p.x + m.m[1][2] * p.y + m.m[2][2] * p.z};
        // The globe's centre lies at the given distance on the x axis, the direction the chart
        // looks along. The surface point is added to it and only the direction is kept for the
        // projection.
        Vector3 d = {distance + radius * j.x, radius * j.y, radius * j.z};
        VectorNormalize(&d);
        chart->mechanics().project(&d, x, y);
    };
    auto fill = [&](const std::vector<Vector3>& globe, std::vector<float>& screen) {
        // Writes the first two of each point's three floats and leaves the third as it was.
        for (size_t i = 0; i < globe.size(); i++) project(globe[i], &screen[3 * i], &screen[3 * i + 1]);
    };
    fill(overlay.lineGlobePoints, overlay.lineScreenPoints);
    fill(overlay.polygonGlobePoints, overlay.polygonScreenPoints);
    fill(overlay.pointGlobePoints, overlay.pointScreenPoints);

    CPlanetRenderer renderer;
    ASSERT_TRUE(renderer.isSupported());
    auto draw = [&](bool withOverlay) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer.render(&earth, chart.get(), mesh.get(), map, 0, 0);
        // Taken after the globe's renderer and before the overlay, so the comparison below
        // concerns the overlay alone.
        const GLint before = [] {
            GLint p = 0;
            glGetIntegerv(GL_CURRENT_PROGRAM, &p);
            return p;
        }();
        if (withOverlay) overlay.drawOverlay(W, H);
        GLint after = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &after);
        EXPECT_EQ(after, before) << "the program in use is restored";
        return target.read();
    };
    // The bare globe is the reference: the band and the places outside it are judged against the
    // same pixels here, whatever the lighting or the map gives there.
    const pgl::Frame globe = draw(false);
    const pgl::Frame picture = draw(true);
    savePicture(picture, "kml-path-over-the-globe");

    float x, y;
    project(GlobePoint(35, -90), &x, &y);  // on the central line (a tuple), inside the band
    const uint8_t* line = picture.pixel(int(x), int(y));
    // Redness is tested as a ratio to green as well, since a merely bright pixel could also pass
    // the first threshold.
    EXPECT_GT(line[0], 120) << "central line";
    EXPECT_GT(line[0], 2 * line[1]) << "central line is red";
    project(GlobePoint(38.5, -90), &x, &y);  // in the band, away from the line
    // On this meridian the band reaches from latitude 30 to 40, and 38.5 is 3.5 degrees from the
    // central line. A black band of alpha 0.33 leaves about 0.67 of the brightness, between the
    // two bounds of 0.8 and 0.5.
    EXPECT_LT(brightness(picture, int(x), int(y)), 0.8 * brightness(globe, int(x), int(y))) << "band darkens";
    EXPECT_GT(brightness(picture, int(x), int(y)), 0.5 * brightness(globe, int(x), int(y))) << "band is translucent";
    project(GlobePoint(46, -90), &x, &y);  // north of the path
    // Exact equality, since latitude 46 is beyond the band's edge at 40 and the overlay must not
    // touch pixels there.
    EXPECT_EQ(brightness(picture, int(x), int(y)), brightness(globe, int(x), int(y))) << "outside the band";
    // The marker's ring: its rightmost point.
    x = overlay.pointScreenPoints[0], y = overlay.pointScreenPoints[1];
    // x and y stay on this point of the marker's ring for the remaining checks, after the release
    // and after the clear.
    const uint8_t* marker = picture.pixel(int(std::lround(x)), int(std::lround(y)));
    EXPECT_GT(marker[0], 150) << "marker";
    EXPECT_LT(marker[2], 80) << "marker is red";

    // A chart's reload of its GL objects gives the program up; the next draw loads it again.
    overlay.releaseShaders(true);
    // Only the program was given up: the points and their screen positions are still in the
    // overlay, so the same red value must come back without another import or projection.
    EXPECT_EQ(draw(true).pixel(int(x), int(y))[0], marker[0]) << "drawn after a release";

    overlay.clear();
    const pgl::Frame cleared = draw(true);
    // The overlay is still asked to draw, but with no content left the pixel must equal that of
    // the bare globe.
    EXPECT_EQ(brightness(cleared, int(x), int(y)), brightness(globe, int(x), int(y))) << "nothing after clear";
    overlay.releaseShaders(true);
    // Covers the whole test, as GL keeps an error flag until it is read.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
