// Spacecraft trajectories from small files in the published formats: Horizons vector tables
// (vector labels off), four-column tables and description files.
#include "CPlanet.h"
#include "CSkyMechanics.h"
#include "CSkyObject.h"
#include "SpacecraftTrajectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Gives each test an empty folder, so files from an earlier run cannot be found by a lookup. The
// path ends in a slash because file names are simply appended to it.
std::string Folder(const char* name)
{
    const std::string dir = testing::TempDir() + "spacecraft-" + name + "/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The temporary stream closes at the end of the statement, so the file is complete before a reader
// opens it.
void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The positions as J2000 ecliptic values, the way the files give them for the Sun's spacecraft.
Vector3 Equatorial(const CSkyMechanics& sky, Vector3 p)
{
    // The vector was passed by value, so turning it in place leaves the caller's copy alone.
    MatrixTransform(&sky.eclipticJ2000ToJ2000(), &p);
    return p;
}

// Three entries lie between the markers. A stray line separates the second from the third, and the
// third has no velocity line, so a reader that counts lines in fixed groups would go wrong.
const char* const kHorizons =
    "*******************************************************************************\n"
    "Ephemeris / WWW_USER\n"
    "Target body name: Probe (-999)                   {source: made up}\n"
    "Center body name: Sun (10)                       {source: DE441}\n"
    "Output units    : AU-D\n"
    "Reference frame : ICRF\n"
    "*******************************************************************************\n"
    "$$SOE\n"
    "2451545.000000000 = A.D. 2000-Jan-01 12:00:00.0000 TDB \n"
    "   1.000000000000000E+00  2.000000000000000E-01 -1.000000000000000E-02\n"
    "  -3.000000000000000E-03  1.700000000000000E-02  1.000000000000000E-04\n"
    "2451546.000000000 = A.D. 2000-Jan-02 00:00:00.0000 TDB \n"
    "   1.100000000000000E+00  3.000000000000000E-01 -2.000000000000000E-02\n"
    "  -3.000000000000000E-03  1.700000000000000E-02  1.000000000000000E-04\n"
    "not a line of the table\n"
    "2451548.000000000 = A.D. 2000-Jan-03 12:00:00.0000 TDB \n"
    "   1.300000000000000E+00  5.000000000000000E-01 -4.000000000000000E-02\n"
    "$$EOE\n"
    "*******************************************************************************\n";

TEST(SpacecraftTrajectory, HorizonsVectorTable)
{
    const std::string dir = Folder("horizons");
    CSkyMechanics sky(nullptr);
    CPlanet probe(kTypeSpacecraft);
    Write(dir + "table.jpl", kHorizons);
    TrajectorySegment* table = sky.readHorizonsVectors(&probe, (dir + "table.jpl").c_str());
    ASSERT_NE(table, nullptr);
    probe.setTrajectoryData(table);
    // The stray line is skipped, and an entry counts even without its velocity.
    ASSERT_EQ(TrajectoryTableCount(table), 3);
    const TrajectoryEntry* e = TrajectoryTableEntries(table);
    EXPECT_EQ(e[2].jd, 2451548.0);
    const Vector3 expected = Equatorial(sky, {1.3, 0.5, -0.04});
    EXPECT_NEAR(e[2].y, expected.y, 1e-15);
    double from, to;
    probe.getValidity(&from, &to);
    EXPECT_EQ(from, 2451545.0);
    // A table read by itself sets a start but no end: the last entry is at 2451548.0, yet the
    // validity stays open.
    EXPECT_EQ(to, INFINITY);

    // A date on an entry uses the segment that ends there; between entries the line between.
    Vector3 p, v;
    ASSERT_TRUE(sky.trajectoryInterpolate(&probe, table, &p, &v, 2451546.0));
    EXPECT_NEAR(p.x, e[1].x, 1e-15);
    // The velocity is the slope between the two entries, about 0.1 a day, not the -0.003 given in
    // the table's velocity line.
    EXPECT_NEAR(v.x, (e[1].x - e[0].x) / 1.0, 1e-14);
    ASSERT_TRUE(sky.trajectoryInterpolate(&probe, table, &p, &v, 2451547.5));
    // The entries are two days apart and the date is 1.5 days after the first of them, hence 0.75.
    EXPECT_NEAR(p.z, e[1].z + 0.75 * (e[2].z - e[1].z), 1e-15);
    // Before the first entry there is no position, and nothing is extrapolated backwards.
    EXPECT_FALSE(sky.trajectoryInterpolate(&probe, table, &p, &v, 2451544.0));

    // The end marker before the start marker: no table.
    Write(dir + "swapped.jpl", "$$EOE\n2451545.0 = A.D. 2000-Jan-01 12:00:00.0000 TDB\n1 2 3\n$$SOE\n");
    EXPECT_EQ(sky.readHorizonsVectors(&probe, (dir + "swapped.jpl").c_str()), nullptr);
}

TEST(SpacecraftTrajectory, FourColumnTableInKilometres)
{
    const std::string dir = Folder("xyz");
    CSkyMechanics sky(nullptr);
    CPlanet probe(kTypeSpacecraft);
    Write(dir + "t.txyz", "# date x y z\n2451545.0 149597870 0 0\n2451546.0 1 2\n2451547.0 0 149597870 7e6\n");
    TrajectorySegment* table = sky.readTrajectoryXYZ(&probe, (dir + "t.txyz").c_str());
    ASSERT_NE(table, nullptr);
    probe.setTrajectoryData(table);
    ASSERT_EQ(TrajectoryTableCount(table), 2);  // the three-number line is no entry
    const TrajectoryEntry* e = TrajectoryTableEntries(table);
    // The file gives kilometres on the ecliptic axes. Entries are stored in astronomical units on
    // the equatorial axes, so the expected value needs both the factor and the rotation.
    const Vector3 expected = Equatorial(sky, {0, 149597870 * kAUPerKm, 7e6 * kAUPerKm});
    EXPECT_NEAR(e[1].y, expected.y, 1e-15);
    EXPECT_NEAR(e[1].z, expected.z, 1e-15);
    EXPECT_EQ(e[1].jd, 2451547.0);
    EXPECT_EQ(sky.readTrajectoryXYZ(&probe, (dir + "missing.txyz").c_str()), nullptr);
}

TEST(SpacecraftTrajectory, DescriptionFile)
{
    const std::string dir = Folder("description");
    // The first table ends on the date where the second begins, so the chain has no gap.
    Write(dir + "a.txyz", "2451545.0 1000 0 0\n2451546.0 2000 0 0\n");
    Write(dir + "b.txyz", "2451546.0 2000 0 0\n2451548.0 2000 4000 0\n");
    // This table is well formed and covers a wider span than the others. If it were read by
    // mistake, the chain length and the validity dates checked below would change.
    Write(dir + "../outside.txyz", "2451540.0 1 1 1\n2451560.0 1 1 1\n");
    // The description mixes valid keys with awkward input: table paths that leave the folder, a
    // second model without a start time, events out of date order with one date repeated, a line
    // without an equals sign, and a key without a value. None of these may stop the reading.
    Write(dir + "Probe.txt",
          "# a spacecraft about the Earth\n"
          "lifetime=finite\n"
          "coordinateReferencePlanet=Earth\n"
          "orbitColor=1,0,0\n"
          "trajectoryFile=a.txyz\n"
          "trajectoryFile2=../outside.txyz\n"
          "trajectoryFile3=/etc/hostname\n"
          "trajectoryFile4=b.txyz\n"
          "preLaunchCoords=-80.6, 28.5\n"
          "modelName1=probe.obj\n"
          "modelStartTime1=start\n"
          "modelEndTime1=2451546.5\n"
          "modelOrientation1=backward,geo\n"
          "modelName2=probe-open.obj\n"
          "modelEndTime2=end\n"
          "modelOrientation2=Earth,tangent\n"
          "event=2451547.0,Second burn\n"
          "event=2451545.5,Launch\n"
          "event=2451547.0,Duplicate\n"
          "noequals line\n"
          "empty=\n");
    CSkyMechanics sky(nullptr);
    CPlanet probe(kTypeSpacecraft);
    probe.setName("Probe");
    // The reader gets only the folder and finds Probe.txt through the spacecraft's name, so the
    // name must be set first.
    TrajectorySegment* first = sky.readSpacecraftFile(&probe, dir.c_str());
    ASSERT_NE(first, nullptr);
    probe.setTrajectoryData(first);
    // Two tables chained; files outside the folder are not read.
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->next, nullptr);
    EXPECT_EQ(TrajectoryTableEntries(first->next)[1].jd, 2451548.0);
    // The reference planet in the file becomes the primary, as a body number.
    EXPECT_EQ(probe.getPrimary(), 3);
    double from, to;
    probe.getValidity(&from, &to);
    EXPECT_EQ(from, 2451545.0);
    // With lifetime=finite the validity closes at the last entry of the last table.
    EXPECT_EQ(to, 2451548.0);

    // The description is reached through the body's model pointer. The cast relies on
    // readSpacecraftFile having put it there.
    const auto* d = static_cast<const SpacecraftDescription*>(probe.getModel());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->finiteLifetime, 1);
    EXPECT_EQ(d->preLaunchCoords[0], -80.6);
    EXPECT_EQ(d->preLaunchCoords[1], 28.5);
    ASSERT_EQ(d->modelCount, 2);
    EXPECT_STREQ(d->models[0].name, "probe.obj");
    // The word start stands for the first date of the trajectory.
    EXPECT_EQ(d->models[0].start, 2451545.0);
    EXPECT_EQ(d->models[0].orientation, kOrientBackwardGeo);
    EXPECT_EQ(d->models[1].start, 2451546.5);  // where the model before it ends
    // The word end leaves the model open, even though the trajectory itself is finite.
    EXPECT_EQ(d->models[1].end, INFINITY);
    EXPECT_EQ(d->models[1].orientation, kOrientBodyTangent);
    // A model without a scale in the file gets 1.
    EXPECT_EQ(d->models[1].scale, 1.0f);
    // Events are sorted by date, and of two with the same date the first in the file is kept:
    // "Second burn" stays and "Duplicate" is dropped.
    ASSERT_EQ(d->eventCount, 2);
    EXPECT_EQ(d->events[0].jd, 2451545.5);
    EXPECT_STREQ(d->events[1].text, "Second burn");

    // The chain is followed; positions about the Earth are turned from the ecliptic of the date.
    Vector3 p, v;
    // The date falls in the second table although the first is passed in. It is halfway from
    // (2000, 0) to (2000, 4000) kilometres, hence 2000 for both x and y.
    ASSERT_TRUE(sky.trajectoryInterpolate(&probe, first, &p, &v, 2451547.0));
    Matrix3 frame;
    // The frame belongs to the date asked for, not to the dates of the entries around it.
    sky.eclipticOfDateToJ2000At(2451547.0, &frame);
    Vector3 expected = {2000 * kAUPerKm, 2000 * kAUPerKm, 0};
    MatrixTransform(&frame, &expected);
    EXPECT_NEAR(p.x, expected.x, 1e-15);
    EXPECT_NEAR(p.z, expected.z, 1e-15);
    EXPECT_FALSE(sky.trajectoryInterpolate(&probe, first, &p, &v, 2451548.5));  // past a finite lifetime
}

TEST(SpacecraftTrajectory, OrientationCodes)
{
    // The buffer starts uninitialised, so the empty string expected for forward and backward has
    // to be written by the call itself.
    char body[32];
    struct Case {
        const char* value;
        int code;
        const char* body;
    };
    const Case cases[] = {
        {"forward", 1, ""},     {"forward,geo", 2, ""}, {"backward", 3, ""},           {"backward,geo", 4, ""},
        {"Moon,up", 5, "Moon"}, {"Mars", 6, "Mars"},    {"Earth,tangent", 7, "Earth"}, {"Earth,sideways", 6, "Earth"}};
    for (const Case& c : cases) {
        EXPECT_EQ(SpacecraftOrientationCode(c.value, body, sizeof body), c.code) << c.value;
        // With an unknown word after the comma, as in Earth,sideways, the body is still used and
        // the code is that of the bare name.
        EXPECT_STREQ(body, c.body) << c.value;
    }
}

TEST(SpacecraftTrajectory, FilesAreLookedForOnceAndNamesStayInTheFolder)
{
    const std::string dir = Folder("lookup");
    CSkyMechanics sky(nullptr);
    // The lookups by name search this folder, so it is set before a state is asked for.
    sky.setJPLFolder(dir.c_str());
    Vector3 p, v;
    // Found by name: a four-column table, valid for ever after its first date.
    Write(dir + "Probe.txyz", "2451545.0 0 0 0\n2451546.0 1000 0 0\n");
    CPlanet probe(kTypeSpacecraft);
    probe.setName("Probe");
    // No table was attached to the probe: asking for its state is what makes the engine find and
    // read the file.
    ASSERT_TRUE(sky.spacecraftState(&probe, &p, &v, 2451545.5));
    EXPECT_TRUE(sky.spacecraftState(&probe, &p, &v, 2460000.0));
    // Missing files: the spacecraft has no place, and files appearing later are not looked for.
    CPlanet lost(kTypeSpacecraft);
    lost.setName("Lost");
    EXPECT_FALSE(sky.spacecraftState(&lost, &p, &v, 2451545.5));
    Write(dir + "Lost.txyz", "2451545.0 0 0 0\n2451546.0 1000 0 0\n");
    EXPECT_FALSE(sky.spacecraftState(&lost, &p, &v, 2451545.5));
    // Names that would leave the folder are not looked for.
    Write(dir + "../Escape.txyz", "2451545.0 0 0 0\n2451546.0 1000 0 0\n");
    // A usable table does exist for ../Escape, so that case fails because of its name and not for
    // want of a file.
    for (const char* name : {"../Escape", "sub/Probe", "..", ""}) {
        // A new spacecraft for each name, because a failed search is remembered and would decide
        // the next result.
        CPlanet bad(kTypeSpacecraft);
        bad.setName(name);
        EXPECT_FALSE(sky.spacecraftState(&bad, &p, &v, 2451545.5)) << name;
    }
    EXPECT_FALSE(IsPlainFileName("a/b"));
    EXPECT_TRUE(IsPlainFileName("Probe.txyz"));
}

}  // namespace
