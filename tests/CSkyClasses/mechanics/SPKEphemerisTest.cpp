// The SPK reader against the states python3-jplephem finds in fixtures of this project's SPK
// writer (tools/ephemeris/make_spk_fixtures.py), in both byte orders.
#include "CSkyMechanics.h"
#include "SPKEphemeris.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string kFixtures = ZENITHARA_BINARY_DIR "/test-fixtures/spk/";

int Load(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return -100;
    const int result = SPKLoad(path.c_str(), f, 0);
    fclose(f);
    return result;
}

struct Expected {
    int target, centre;
    double t, p[3], v[3];
};

std::vector<Expected> ReadExpected()
{
    std::vector<Expected> rows;
    std::ifstream in(kFixtures + "spk-expected.txt");
    Expected e;
    while (in >> e.target >> e.centre >> e.t >> e.p[0] >> e.p[1] >> e.p[2] >> e.v[0] >> e.v[1] >> e.v[2])
        rows.push_back(e);
    return rows;
}

class SPKTest : public ::testing::Test {
protected:
    void TearDown() override { SPKUnload(); }
};

TEST_F(SPKTest, BothByteOrdersAgreeWithAnIndependentReader)
{
    const std::vector<Expected> expected = ReadExpected();
    ASSERT_GE(expected.size(), 30u);
    for (const char* name : {"spk-little.bsp", "spk-big.bsp"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Load(kFixtures + name), 0);
        EXPECT_EQ(kFixtures + name, SPKCurrentPath());
        for (const Expected& e : expected) {
            double p[3], v[3], q[3];
            ASSERT_EQ(de408_calculate_position_and_velocity(e.target, e.centre, &p[0], &p[1], &p[2], &v[0], &v[1],
                                                            &v[2], e.t),
                      0)
                << e.target << " " << e.t;
            ASSERT_EQ(SPKPosition(e.target, e.centre, &q[0], &q[1], &q[2], e.t), 0);
            for (int k = 0; k < 3; k++) {
                // Positions of some 1e7 km; the velocity uses each record's own half-length
                // (2 to 16 days here).
                EXPECT_NEAR(p[k], e.p[k], 1e-6) << e.target << " " << e.t;
                EXPECT_NEAR(q[k], e.p[k], 1e-6) << e.target << " " << e.t;
                EXPECT_NEAR(v[k], e.v[k], 1e-6 * (1 + fabs(e.v[k]))) << e.target << " " << e.t;
            }
        }
    }
}

TEST_F(SPKTest, QueriesWithoutARecordFail)
{
    ASSERT_EQ(Load(kFixtures + "spk-little.bsp"), 0);
    double x, y, z, vx, vy, vz;
    constexpr double kDay = 86400.0;
    // Segments cover -40 .. +24 days.
    struct Case {
        int target, centre;
        double t;
    };
    const Case misses[] = {
        {2, 0, 0.0},  // no segment for the target
        {301, 0, 0.0},  // the Moon exists relative to 3 only: no chaining
        {301, 3, 30.0 * kDay},  // only the first segment of a pair is consulted
        {301, 3, 24.0 * kDay},  // the end time itself: the record index equals the count
        {1, 0, -40.01 * kDay},  // before the start
    };
    for (const Case& c : misses) {
        EXPECT_EQ(SPKPosition(c.target, c.centre, &x, &y, &z, c.t), -1) << c.target << " " << c.t;
        EXPECT_EQ(de408_calculate_position_and_velocity(c.target, c.centre, &x, &y, &z, &vx, &vy, &vz, c.t), -1);
    }
    // One coefficient per component: at rest.
    const double* c;
    int count;
    double mid, radius;
    ASSERT_EQ(SPKFindSegment(7, 0, &c, &count, &mid, &radius, 0.0), 0);
    ASSERT_EQ(count, 3);
    ASSERT_EQ(de408_calculate_position_and_velocity(7, 0, &x, &y, &z, &vx, &vy, &vz, 5.0 * kDay), 0);
    EXPECT_EQ(x, c[0]);
    EXPECT_EQ(z, c[2]);
    EXPECT_EQ(vx, 0.0);
    EXPECT_EQ(vz, 0.0);
    // 20 coefficients per component: positions, but no velocity.
    EXPECT_EQ(SPKPosition(8, 0, &x, &y, &z, 0.0), 0);
    EXPECT_EQ(de408_calculate_position_and_velocity(8, 0, &x, &y, &z, &vx, &vy, &vz, 0.0), -1);
}

TEST_F(SPKTest, DamagedFilesLeaveNoTable)
{
    const std::string dir = testing::TempDir() + "spk-damaged/";
    std::filesystem::create_directories(dir);
    // Cut inside the coefficients, and a file of more segments than the summary record's 15.
    std::filesystem::copy_file(kFixtures + "spk-little.bsp", dir + "cut.bsp",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(dir + "cut.bsp", 8000);
    for (const std::string& path : {dir + "cut.bsp", kFixtures + "spk-too-many.bsp"}) {
        ASSERT_EQ(Load(kFixtures + "spk-little.bsp"), 0);
        EXPECT_NE(Load(path), 0) << path;
        double x, y, z;
        EXPECT_EQ(SPKPosition(1, 0, &x, &y, &z, 0.0), -1) << path;
    }
    // A failed load leaves no path behind, so that the chart's file of the date is read again.
    FILE* f = fopen((dir + "cut.bsp").c_str(), "rb");
    EXPECT_EQ(SPKLoad((dir + "cut.bsp").c_str(), f, 0), -1);
    fclose(f);
    EXPECT_STREQ(SPKCurrentPath(), "");
}

// Reals of the file that stand for record numbers, counts and sizes are checked before they are
// used as such: values no integer holds, and sizes beyond the file, refuse the file.
TEST_F(SPKTest, NumbersOutOfRangeRefuseTheFile)
{
    std::ifstream in(kFixtures + "spk-little.bsp", std::ios::binary);
    const std::vector<char> good((std::istreambuf_iterator<char>(in)), {});
    int32_t forward = 0;
    memcpy(&forward, &good[76], 4);
    const long summaries = (forward - 1) * 1024L;
    int32_t last = 0;
    memcpy(&last, &good[summaries + 24 + 16 + 20], 4);
    const long trailer = last * 8L - 32;
    const double nan = std::nan(""), huge = 1e300;
    struct Case {
        const char* what;
        long offset;
        double value;
    } cases[] = {
        {"next summary record far past the file", summaries, huge},
        {"next summary record not a number", summaries, nan},
        {"summary count not a number", summaries + 16, nan},
        {"record size beyond any integer", trailer + 16, huge},
        {"record count not a number", trailer + 24, nan},
        {"first record time not a number", trailer, nan},
    };
    const std::string path = testing::TempDir() + "spk-numbers.bsp";
    for (const Case& c : cases) {
        std::vector<char> damaged = good;
        memcpy(&damaged[c.offset], &c.value, 8);
        std::ofstream(path, std::ios::binary).write(damaged.data(), static_cast<std::streamsize>(damaged.size()));
        EXPECT_EQ(Load(path), -1) << c.what;
    }
    // A segment that ends past the end of the file.
    std::vector<char> damaged = good;
    const int32_t far = 0x7FFFFFF0;
    memcpy(&damaged[summaries + 24 + 16 + 20], &far, 4);
    std::ofstream(path, std::ios::binary).write(damaged.data(), static_cast<std::streamsize>(damaged.size()));
    EXPECT_EQ(Load(path), -1);
}

TEST_F(SPKTest, ChartLoadsTheFileOfTheDatesTwentyYears)
{
    const std::string dir = testing::TempDir() + "spk-years/";
    std::filesystem::create_directories(dir);
    for (const char* name : {"1900.bsp", "2120.bsp"})
        std::filesystem::copy_file(kFixtures + "spk-little.bsp", dir + name,
                                   std::filesystem::copy_options::overwrite_existing);
    CSkyMechanics sky(nullptr);
    sky.setSPKFolder(dir.c_str());
    auto jdOfYear = [](double y) { return 2451545.0 + (y - 2000.0) * 365.25; };
    struct Case {
        double year;
        bool loads;
        const char* file;
    };
    const Case cases[] = {{1899.99, false, ""},
                          {1919.99, true, "1900.bsp"},
                          {2120.0, true, "2120.bsp"},
                          {2120.01, false, ""},
                          {1950.0, false, ""}};
    for (const Case& c : cases) {
        SPKUnload();
        SPKLoad("", nullptr, 0);  // a failed load forgets the path
        EXPECT_EQ(sky.loadSPKForDate(jdOfYear(c.year)), c.loads) << c.year;
        EXPECT_EQ(std::string(SPKCurrentPath()), c.loads ? dir + c.file : "") << c.year;
    }
    // The same file again is not read again: it answers even after the file has gone.
    ASSERT_TRUE(sky.loadSPKForDate(jdOfYear(1910.0)));
    std::filesystem::rename(dir + "1900.bsp", dir + "1900.moved");
    EXPECT_TRUE(sky.loadSPKForDate(jdOfYear(1905.0)));
    std::filesystem::rename(dir + "1900.moved", dir + "1900.bsp");
}

}  // namespace
