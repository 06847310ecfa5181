// The KML reader: colours, coordinate tuples, shared and own styles, points, lines and polygons
// with holes, files written by ogr2ogr (GDAL) from GeoJSON against what another reader
// (@tmcw/togeojson, bench/peers) reads from them, malformed files, and the bounds against an
// entity-expansion document and a very long path.
#include "KMLParser.h"
#include "MissingPeer.h"
#include "TemporaryPaths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using events::KMLGeometry;
using events::KMLParser;
using events::KMLRenderer;

// Colour text is read as alpha, blue, green, red, two hex digits each: "7f00ff00" gives alpha 0x7f
// = 127, blue 0, green 255, red 0. Leading blanks and a 0x prefix are accepted. Text that is empty
// or not hex gives 0 in all four channels, so it comes out fully transparent rather than opaque
// black.
TEST(KMLReader, Colours)
{
    struct Case {
        const char* text;
        int r, g, b, a;
    } cases[] = {{"ff0000ff", 255, 0, 0, 255},
                 {"7f00ff00", 0, 255, 0, 127},
                 {"zz", 0, 0, 0, 0},
                 {"  0x80ff0000", 0, 0, 255, 128},
                 {"", 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QColor color = events::ColorWithKMLString(c.text);
        EXPECT_EQ(color.red(), c.r);
        EXPECT_EQ(color.green(), c.g);
        EXPECT_EQ(color.blue(), c.b);
        EXPECT_EQ(color.alpha(), c.a);
    }
}

TEST(KMLReader, CoordinateTuples)
{
    // KML writes longitude first, while the expected pairs hold latitude first. A tuple is dropped
    // alone, without ending the list: "200,10" is past 180 degrees, "10,95" past 90, "5" has no
    // second number and "abc,1" no first. The limits themselves are accepted, as in "180,-90". In
    // "+1.5e1,,2" the empty field is skipped, which gives longitude 15 and latitude 2.
    struct Case {
        const char* text;
        std::vector<std::pair<double, double>> latLon;
    } cases[] = {
        {"-104.1,25.1,0 -104.0,25.2,0", {{25.1, -104.1}, {25.2, -104.0}}},
        {"\n\t-104.1,25.1\n 200,10 -104.0,25.2,0\n", {{25.1, -104.1}, {25.2, -104.0}}},
        {"5", {}},
        {"10,95 -181,0 abc,1 1,abc", {}},
        {"180,-90 -180,90 +1.5e1,,2", {{-90, 180}, {90, -180}, {2, 15}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = events::ParseKMLCoordinates(c.text);
        // The sizes must match before the loop below indexes latLon with positions taken from
        // read.
        ASSERT_EQ(read.size(), c.latLon.size());
        for (size_t i = 0; i < read.size(); ++i) {
            EXPECT_DOUBLE_EQ(read[i].latitude, c.latLon[i].first);
            EXPECT_DOUBLE_EQ(read[i].longitude, c.latLon[i].second);
        }
    }
    // Booleans are read past leading blanks, a sign and zeros: "-007" is true because a 7 follows
    // them, while "0" has nothing after its zero. A word counts as true for "true" and as false
    // for "no".
    EXPECT_TRUE(events::KMLBoolean(" 1"));
    EXPECT_TRUE(events::KMLBoolean("-007"));
    EXPECT_TRUE(events::KMLBoolean("true"));
    EXPECT_FALSE(events::KMLBoolean("0"));
    EXPECT_FALSE(events::KMLBoolean("no"));
}

// The document mixes what must be kept with what must be left out: a name outside any placemark, a
// style without an id, a styleUrl without its "#", a point with two tuples and a placemark under a
// kml: prefix.
const char* const kDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document>
  <name>Not a placemark's name</name>
  <Style id="path">
    <LineStyle><color>ff0000ff</color><width>3.5</width></LineStyle>
    <PolyStyle><color>7f00ff00</color><fill>1</fill><outline>0</outline></PolyStyle>
    <IconStyle><color>ffffffff</color></IconStyle>
  </Style>
  <Style><LineStyle><color>ffffffff</color></LineStyle></Style>
  <Placemark id="a"><name>Central line</name><styleUrl>#path</styleUrl>
    <LineString><coordinates>-104.1,25.1,0 -104.0,25.2,0 -103.9,25.3,0</coordinates></LineString>
  </Placemark>
  <Placemark id="b"><name>Bare reference</name><styleUrl>path</styleUrl>
    <LineString><coordinates>-100,30 -99,31</coordinates></LineString>
  </Placemark>
  <Placemark id="c"><name>Pin and line</name>
    <Point><coordinates>-97.5,33.1,0</coordinates></Point>
    <LineString><coordinates>-97,33 -96,34</coordinates></LineString>
  </Placemark>
  <Placemark><name>Two tuples</name><Point><coordinates>1,2 3,4</coordinates></Point></Placemark>
  <Placemark><name>Limits</name>
    <Style><LineStyle><color>ff00ffff</color></LineStyle><PolyStyle><color>40ff0000</color></PolyStyle></Style>
    <Polygon>
      <outerBoundaryIs><LinearRing><coordinates>0,0 10,0 10,10 0,10 0,0</coordinates></LinearRing></outerBoundaryIs>
      <innerBoundaryIs><LinearRing><coordinates>1,1 2,1 2,2 1,1</coordinates></LinearRing></innerBoundaryIs>
      <innerBoundaryIs><LinearRing><coordinates>5,5 6,5 6,6 5,5</coordinates></LinearRing></innerBoundaryIs>
    </Polygon>
  </Placemark>
  <kml:Placemark><name>Prefixed</name></kml:Placemark>
</Document></kml>
)";

TEST(KMLReader, PlacemarksStylesAndShapes)
{
    KMLParser parser("");
    ASSERT_TRUE(parser.parseText(kDocument)) << parser.error();
    // Placemarks a, b, c, "Two tuples" and "Limits" make five. The one written as kml:Placemark is
    // not counted, yet it does not make the parse fail.
    ASSERT_EQ(parser.placemarks().size(), 5u);
    // Only the shared style with an identifier is kept.
    ASSERT_EQ(parser.styles().size(), 1u);
    // Shared styles are keyed by the bare id, without the "#" that a styleUrl puts before it.
    const events::KMLStyle& shared = *parser.styles().at("path");
    EXPECT_EQ(shared.strokeColor, QColor(255, 0, 0, 255));
    EXPECT_EQ(shared.fillColor, QColor(0, 255, 0, 127));
    EXPECT_DOUBLE_EQ(shared.strokeWidth, 3.5);
    EXPECT_TRUE(shared.fill);
    // The stroke flag comes from <outline>0</outline> inside PolyStyle; the stroke colour and
    // width come from LineStyle and are still kept.
    EXPECT_FALSE(shared.stroke);

    // Shapes are split by kind, each list in document order: lines and polygons are overlays,
    // points are annotations. Placemark c therefore appears in both lists, and the indices used
    // below depend on that order.
    const auto overlays = parser.overlays();
    const auto points = parser.points();
    ASSERT_EQ(overlays.size(), 4u);  // a, b, c's line, the polygon
    ASSERT_EQ(points.size(), 2u);  // c's pin, the two-tuple point

    KMLRenderer renderer;
    // "#path" draws with the shared style; "path" with the defaults.
    ASSERT_TRUE(parser.rendererForOverlay(overlays[0].get(), &renderer));
    EXPECT_TRUE(renderer.styled);
    EXPECT_EQ(renderer.kind, KMLGeometry::Kind::LineString);
    // The three-argument QColor has alpha 255, which matches the leading ff of "ff0000ff".
    EXPECT_EQ(renderer.strokeColor, QColor(255, 0, 0));
    EXPECT_DOUBLE_EQ(renderer.lineWidth, 3.5);
    EXPECT_EQ(overlays[0]->title, "Central line");
    EXPECT_EQ(overlays[0]->points.size(), 3u);
    // The same renderer object is passed again after a styled overlay, so this also checks that
    // the call clears the styled flag left by the previous one.
    ASSERT_TRUE(parser.rendererForOverlay(overlays[1].get(), &renderer));
    EXPECT_FALSE(renderer.styled);

    // A point then a line string: one annotation, one overlay drawn as a line.
    ASSERT_TRUE(parser.rendererForOverlay(overlays[2].get(), &renderer));
    EXPECT_EQ(renderer.kind, KMLGeometry::Kind::LineString);
    EXPECT_EQ(points[0]->title, "Pin and line");
    EXPECT_DOUBLE_EQ(points[0]->points[0].latitude, 33.1);
    EXPECT_DOUBLE_EQ(points[0]->points[0].longitude, -97.5);
    EXPECT_TRUE(parser.ownsAnnotation(points[0].get()));
    // Two tuples in a point keep it at 0, 0.
    EXPECT_EQ(points[1]->points[0].latitude, 0);
    EXPECT_EQ(points[1]->points[0].longitude, 0);

    // The polygon, its own style and its two holes.
    const auto& polygon = *overlays[3];
    EXPECT_EQ(polygon.kind, KMLGeometry::Kind::Polygon);
    EXPECT_EQ(polygon.points.size(), 5u);
    ASSERT_EQ(polygon.interiors.size(), 2u);
    // Holes keep their document order, so index 1 is the ring that starts at "5,5".
    EXPECT_DOUBLE_EQ(polygon.interiors[1][0].latitude, 5);
    ASSERT_TRUE(parser.rendererForOverlay(&polygon, &renderer));
    EXPECT_EQ(renderer.kind, KMLGeometry::Kind::Polygon);
    // "ff00ffff" is alpha 255, blue 0, green 255, red 255, hence yellow. The fill "40ff0000" is
    // blue with alpha 0x40 = 64.
    EXPECT_EQ(renderer.strokeColor, QColor(255, 255, 0));
    EXPECT_EQ(renderer.fillColor, QColor(0, 0, 255, 64));

    // A shape made elsewhere is not the parser's.
    events::KMLShape stranger;
    // The kind is one the parser does draw, so the refusal does not rest on an unset kind.
    stranger.kind = KMLGeometry::Kind::LineString;
    EXPECT_FALSE(parser.rendererForOverlay(&stranger, &renderer));
}

TEST(KMLReader, MalformedAndMissingFiles)
{
    const std::string text(kDocument);
    // Cut inside the second placemark: the first stays, with its style.
    KMLParser cut("");
    EXPECT_FALSE(cut.parseText(text.substr(0, text.find("-99,31"))));
    EXPECT_FALSE(cut.error().empty());
    // Only a lower bound is checked here; the placemark that was open at the cut may be listed or
    // not.
    ASSERT_GE(cut.placemarks().size(), 1u);
    EXPECT_EQ(cut.placemarks()[0]->name, "Central line");
    // A styleUrl must be resolved to its style even when the reading ends in an error.
    EXPECT_TRUE(cut.placemarks()[0]->style);

    KMLParser broken("");
    EXPECT_FALSE(broken.parseText("<kml><Placemark><name>x</name></Placemark><Placemark></kml>"));
    // The second placemark is opened but never closed before </kml>, and it is still listed.
    EXPECT_EQ(broken.placemarks().size(), 2u);

    KMLParser missing("/nonexistent/zenithara/none.kml");
    EXPECT_FALSE(missing.parseKML());
    EXPECT_TRUE(missing.placemarks().empty());
}

TEST(KMLReader, EntityExpansionIsRefused)
{
    // Ten levels of ten references each: a billion letters if expanded.
    std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE kml [\n<!ENTITY a \"aaaaaaaaaa\">\n";
    // Each entity is ten references to the letter before it: b is ten times &a;, and j, the last,
    // ten times &i;. The cast is needed because c - 1 is an int.
    for (char c = 'b'; c <= 'j'; ++c) {
        bomb += std::string("<!ENTITY ") + c + " \"";
        for (int i = 0; i < 10; ++i) bomb += std::string("&") + char(c - 1) + ";";
        bomb += "\">\n";
    }
    bomb += "]>\n<kml><Placemark><name>&j;</name></Placemark></kml>\n";
    KMLParser parser("");
    EXPECT_FALSE(parser.parseText(bomb));
    // The refusal comes at the document type, before the body is reached, so not even an empty
    // placemark is left. The error text checked next tells this refusal from an ordinary syntax
    // error.
    EXPECT_TRUE(parser.placemarks().empty());
    EXPECT_NE(parser.error().find("document type"), std::string::npos) << parser.error();

    // Nesting past the limit stops the reading too.
    std::string deep;
    // The depth is taken from kMaxDepth, so the nesting stays past the limit if that constant
    // changes.
    for (int i = 0; i < events::KMLLimits::kMaxDepth + 5; ++i) deep += "<a>";
    KMLParser nested("");
    EXPECT_FALSE(nested.parseText(deep));
}

// Builds a line of evenly spaced points that stay inside the coordinate limits, so that the reader
// drops none. With 4 points the longitudes are -179, -89.5, 0 and 89.5, and the latitudes -60,
// -30, 0 and 30.
std::string LongPath(int points)
{
    std::string text = "<kml><Placemark><name>Long</name><LineString><coordinates>";
    // The longest tuple, "-179.000000,-60.000000,0 ", has 25 characters, so 28 for each point
    // leaves room. The cast makes the product a size_t, which a large int count could otherwise
    // overflow.
    text.reserve(size_t(points) * 28 + 100);
    char tuple[64];
    for (int i = 0; i < points; ++i) {
        std::snprintf(tuple, sizeof tuple, "%.6f,%.6f,0 ", -179.0 + 358.0 * i / points, -60.0 + 120.0 * i / points);
        text += tuple;
    }
    return text + "</coordinates></LineString></Placemark></kml>";
}

TEST(KMLReader, LongPathIsReadWhole)
{
    KMLParser parser("");
    ASSERT_TRUE(parser.parseText(LongPath(200000))) << parser.error();
    const auto overlays = parser.overlays();
    ASSERT_EQ(overlays.size(), 1u);
    ASSERT_EQ(overlays[0]->points.size(), 200000u);
    // The text carries six decimals, so the value read can differ from the formula by up to half a
    // millionth.
    EXPECT_NEAR(overlays[0]->points.back().longitude, -179.0 + 358.0 * 199999 / 200000, 1e-6);
    // From a file, read in pieces that cut tuples in two: the same points.
    const std::string folder = testpaths::MakeTemporaryFolder("zenithara-kml");
    ASSERT_FALSE(folder.empty());
    const std::string file = std::string(folder) + "/long.kml";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the parser opens it.
    std::ofstream(file) << LongPath(200000);
    KMLParser fromFile(file);
    // EXPECT rather than ASSERT, so that a failure still reaches the removal of the folder below.
    EXPECT_TRUE(fromFile.parseKML()) << fromFile.error();
    std::filesystem::remove_all(folder);
    ASSERT_EQ(fromFile.overlays().size(), 1u);
    const auto& read = fromFile.overlays()[0]->points;
    ASSERT_EQ(read.size(), 200000u);
    // Steps of 997 compare 201 of the 200000 points. Both sides were read from the same text, so
    // the rounding to six decimals plays no part and the values must agree as doubles.
    for (size_t i = 0; i < read.size(); i += 997) {
        EXPECT_DOUBLE_EQ(read[i].latitude, overlays[0]->points[i].latitude) << i;
        EXPECT_DOUBLE_EQ(read[i].longitude, overlays[0]->points[i].longitude) << i;
    }
    // A coordinate budget smaller than the path keeps its first coordinates only.
    EXPECT_EQ(events::ParseKMLCoordinates("1,1 2,2 3,3 4,4", 3).size(), 3u);
}

// GeoJSON written into KML by ogr2ogr, read by both readers.
TEST(KMLReader, FilesWrittenByOgr2ogrAgreeWithAnotherReader)
{
    const std::string peers = std::string(ZENITHARA_SOURCE_DIR) + "/bench/peers";
    // The shell returns zero only if both tools are found. The module folder is looked for only
    // after that.
    if (std::system("command -v ogr2ogr >/dev/null 2>&1 && command -v node >/dev/null 2>&1") != 0 ||
        !std::filesystem::exists(peers + "/node_modules/@tmcw/togeojson"))
        SKIP_MISSING_PEER() << "ogr2ogr (gdal-bin), node or bench/peers' @tmcw/togeojson is missing";
    const std::string folder = testpaths::MakeTemporaryFolder("zenithara-kml");
    ASSERT_FALSE(folder.empty());
    const std::string dir = folder;
    // In nlohmann's brace syntax a list made up only of pairs that start with a string becomes an
    // object, and other lists become arrays; that is why {10, 0} stays a coordinate array. ogr2ogr
    // writes the Name property as the placemark's name element.
    const nlohmann::json features = {
        {"type", "FeatureCollection"},
        {"features",
         {{{"type", "Feature"},
           {"properties", {{"Name", "Pin"}}},
           {"geometry", {{"type", "Point"}, {"coordinates", {-104.136612806, 25.119}}}}},
          {{"type", "Feature"},
           {"properties", {{"Name", "Line"}}},
           {"geometry",
            {{"type", "LineString"}, {"coordinates", {{-120.5, 10.25}, {-100.125, 20.5}, {-80.0625, 45.75}}}}}},
          {{"type", "Feature"},
           {"properties", {{"Name", "Area"}}},
           {"geometry",
            {{"type", "Polygon"},
             {"coordinates",
              {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
               {{1, 1}, {2, 1}, {2, 2}, {1, 1}},
               {{5, 5}, {6, 5}, {6, 6}, {5, 5}}}}}}}}}};
    std::ofstream(dir + "/in.geojson") << features.dump();
    // ogr2ogr takes the destination before the source.
    ASSERT_EQ(std::system(("ogr2ogr -f KML '" + dir + "/out.kml' '" + dir + "/in.geojson' >/dev/null 2>&1").c_str()),
              0);
    const std::string command =
        "node '" + peers + "/kml-to-geojson.mjs' '" + dir + "/out.kml' > '" + dir + "/peer.json'";
    const int status = std::system(command.c_str());
    // Without this stop, a failed script could leave an empty peer.json, and parse would throw on
    // it.
    ASSERT_EQ(status, 0);
    const nlohmann::json peer = nlohmann::json::parse(std::ifstream(dir + "/peer.json"));

    KMLParser parser(dir + "/out.kml");
    ASSERT_TRUE(parser.parseKML()) << parser.error();
    std::filesystem::remove_all(dir);
    // The loop indexes the peer's features by our placemark index, and reading a const json array
    // past its end is undefined, so the counts must agree first.
    ASSERT_EQ(parser.placemarks().size(), peer["features"].size());
    size_t compared = 0;
    for (size_t i = 0; i < parser.placemarks().size(); ++i) {
        const auto& shapes = parser.placemarks()[i]->shapes();
        const nlohmann::json& geometry = peer["features"][i]["geometry"];
        ASSERT_EQ(shapes.size(), 1u);
        // All three geometry types are brought to one form, a list of rings. A point's single
        // position is wrapped in an array to make a ring of one, a line is one ring, and a polygon
        // already is a list of rings.
        std::vector<nlohmann::json> rings;
        if (geometry["type"] == "Point")
            rings = {nlohmann::json::array({geometry["coordinates"]})};
        else if (geometry["type"] == "LineString")
            rings = {geometry["coordinates"]};
        else
            for (const auto& ring : geometry["coordinates"]) rings.push_back(ring);
        // GeoJSON puts the outer ring first and the holes after it, so ours is built in the same
        // order.
        std::vector<std::vector<events::KMLCoordinate>> ours = {shapes[0]->points};
        for (const auto& hole : shapes[0]->interiors) ours.push_back(hole);
        ASSERT_EQ(ours.size(), rings.size());
        for (size_t r = 0; r < rings.size(); ++r) {
            ASSERT_EQ(ours[r].size(), rings[r].size());
            for (size_t k = 0; k < ours[r].size(); ++k, ++compared) {
                // A GeoJSON position is longitude, then latitude.
                EXPECT_DOUBLE_EQ(ours[r][k].longitude, rings[r][k][0].get<double>());
                EXPECT_DOUBLE_EQ(ours[r][k].latitude, rings[r][k][1].get<double>());
            }
        }
        EXPECT_EQ(shapes[0]->title, peer["features"][i]["properties"].value("name", ""));
    }
    // One pin, three line points, five outer and twice four hole positions make 17. The total
    // shows that the loops above did compare them and did not pass by running over nothing.
    EXPECT_EQ(compared, 1u + 3u + 5u + 4u + 4u);
}

}  // namespace
