// The star arrays' batched pass against the per-object path: every star's apparent place,
// distance and magnitude, and its place on the view in every projection, agree with what
// computeStar and project give its object, at several dates, on and far from the Earth, near the
// poles and at the projections' edges.
#include "CPlanet.h"
#include "CSkyMechanics.h"
#include "CStar.h"
#include "SkyObjects.h"
#include "StarBatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr double kDegStarBatch = M_PI / 180;

// The chart with the home-object step at hand, to stand far from the Sun.
class BatchSky : public CSkyMechanics {
public:
    BatchSky() : CSkyMechanics(nullptr) {}
    void adopt(CSkyObject* object) { adoptHomeObject(object, true); }
};

// A full star record: type, no numbers or names, direction and yearly motion, V and B x 100,
// distance in parsecs, radial velocity, spectral type.
std::unique_ptr<CSkyObject> MakeStar(const Vector3& u, const Vector3& motion, float vmag, float parsecs)
{
    std::vector<uint8_t> bytes = {1, 0, 0};
    auto put = [&bytes](const auto value) {
        uint8_t raw[sizeof value];
        memcpy(raw, &value, sizeof value);
        bytes.insert(bytes.end(), raw, raw + sizeof value);
    };
    for (double c : {u.x, u.y, u.z, motion.x, motion.y, motion.z}) put(static_cast<float>(c));
    const int16_t v = std::isfinite(vmag) ? static_cast<int16_t>(std::lround(vmag * 100)) : CStar::kUnknownMagnitude;
    put(v);
    put(v);
    put(parsecs);
    put(0.0f);
    bytes.insert(bytes.end(), {'A', '0', 0});
    std::unique_ptr<CSkyObject> star(CreateSkyObject(kTypeStar));
    EXPECT_EQ(star->readRecord(bytes.data(), bytes.size(), false), bytes.size());
    return star;
}

// Stars over the whole sphere (a Fibonacci lattice), a ring a hundredth of a degree from each
// pole, and the odd ones: no known distance, no known magnitude, no motion (not finite), a star
// within a parsec.
std::vector<std::unique_ptr<CSkyObject>> MakeStars()
{
    std::vector<std::unique_ptr<CSkyObject>> stars;
    constexpr int kLattice = 3000;
    for (int i = 0; i < kLattice; i++) {
        const double z = 1.0 - 2.0 * (i + 0.5) / kLattice, lon = i * 2.399963229728653, rho = std::sqrt(1 - z * z);
        const Vector3 u = {rho * std::cos(lon), rho * std::sin(lon), z};
        const Vector3 motion = {2e-6 * std::sin(i), 2e-6 * std::cos(3.0 * i), 1e-6 * std::sin(7.0 * i)};
        stars.push_back(MakeStar(u, motion, -1.5f + (i % 120) * 0.1f, 1.3f + (i % 400) * 2.5f));
    }
    for (double pole : {89.99, -89.99})
        for (int k = 0; k < 24; k++) {
            const double lon = k * 15 * kDegStarBatch, lat = pole * kDegStarBatch;
            const Vector3 u = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
            stars.push_back(MakeStar(u, {3e-6, -2e-6, 0}, 4.0f, 25.0f));
        }
    Vector3 u = {0.48, -0.6, 0.64};
    stars.push_back(MakeStar(u, {1e-6, 0, 0}, 3.0f, INFINITY));
    stars.push_back(MakeStar(u, {1e-6, 0, 0}, INFINITY, 12.0f));
    stars.push_back(MakeStar(u, {NAN, 0, 0}, 5.0f, 12.0f));
    stars.push_back(MakeStar({0, 0.6, 0.8}, {5e-6, 0, -4e-6}, -1.4f, 0.8f));
    return stars;
}

std::vector<CSkyObject*> Pointers(const std::vector<std::unique_ptr<CSkyObject>>& owned)
{
    std::vector<CSkyObject*> objects;
    for (const auto& object : owned) objects.push_back(object.get());
    return objects;
}

// The view centres: the equator, near each pole, and one in between.
struct View {
    double lon, lat, rotation;
};
constexpr View kViews[] = {
    {0, 0, 0}, {1.0, 89.995 * kDegStarBatch, 0.3}, {4.0, -89.995 * kDegStarBatch, 0}, {2.5, 0.6, -1.0}};

// Every place of the batch against its object's: direction (angle between), distance and
// magnitude, then the view place in every projection and view. Returns the largest angle.
double CompareWithObjects(CSkyMechanics* sky, StarBatch& batch, const std::vector<CSkyObject*>& objects)
{
    sky->computeStarBatch(batch, false);
    double largest = 0;
    int placed = 0;
    for (size_t i = 0; i < objects.size(); i++) {
        if (batch.kind[i] != StarBatch::kArrayStar) {
            // Computed one by one, or no star: the pass leaves the entry as it was built.
            EXPECT_TRUE(std::isinf(batch.px[i]) && std::isinf(batch.placeMagnitude[i])) << i;
            continue;
        }
        sky->computeStar(objects[i]);
        double p[3];
        objects[i]->getPosition(p);
        // To the last bit, infinities (no place) included.
        EXPECT_EQ(p[0], batch.px[i]) << i;
        EXPECT_EQ(p[1], batch.py[i]) << i;
        EXPECT_EQ(p[2], batch.pz[i]) << i;
        EXPECT_EQ(objects[i]->getDistance(), batch.distance[i]) << i;
        EXPECT_EQ(objects[i]->getMagnitude(), batch.placeMagnitude[i]) << i;
        if (!std::isfinite(p[0])) continue;
        placed++;
        const Vector3 a = {p[0], p[1], p[2]}, b = {batch.px[i], batch.py[i], batch.pz[i]};
        largest = std::max(largest, AngularSeparation(&a, &b));
    }
    EXPECT_GT(placed, 1000);

    for (int code = kProjectionGnomonic; code <= kProjectionPerspective; code++)
        for (const View& view : kViews) {
            sky->setProjection(code);
            sky->setDisplayCenter(kCoordFundamental, view.lon, view.lat, view.rotation);
            sky->setFieldOfView(100 * kDegStarBatch);
            sky->projectDirections(batch.px.data(), batch.py.data(), batch.pz.data(), batch.size(), batch.sx.data(),
                                   batch.sy.data(), batch.shown.data());
            int mismatches = 0, shown = 0;
            for (size_t i = 0; i < objects.size(); i++) {
                if (!std::isfinite(batch.px[i])) continue;
                const Vector3 d = {batch.px[i], batch.py[i], batch.pz[i]};
                float x, y;
                const bool on = sky->project(&d, &x, &y);
                shown += on;
                if (on != bool(batch.shown[i]) || memcmp(&x, &batch.sx[i], 4) != 0 || memcmp(&y, &batch.sy[i], 4) != 0)
                    mismatches++;
            }
            EXPECT_EQ(mismatches, 0) << "projection " << code << " centred at " << view.lon << ", " << view.lat;
            EXPECT_GT(shown, 0) << code;
        }
    return largest;
}

TEST(StarBatch, PlacesAndViewPlacesAgreeWithThePerObjectPath)
{
    // Binary stars and objects that are no stars among the stars, so that the pass meets entries
    // it leaves alone beside those it computes.
    std::vector<std::unique_ptr<CSkyObject>> owned;
    std::vector<std::unique_ptr<CSkyObject>> stars = MakeStars();
    for (size_t i = 0; i < stars.size(); i++) {
        owned.push_back(std::move(stars[i]));
        if (i % 5 == 2) owned.emplace_back(CreateSkyObject(kTypePlanet));
        if (i % 13 == 6) owned.emplace_back(CreateSkyObject(kTypeBinaryStar));
    }
    const std::vector<CSkyObject*> objects = Pointers(owned);
    StarBatch batch;
    ASSERT_TRUE(batch.build(objects));
    ASSERT_EQ(batch.size(), objects.size());

    struct Case {
        const char* name;
        double jd;
        double homeDistance;  // AU from the Sun as home; 0: on the Earth
        bool aberration, properMotion;
        float limit;  // the flux floor's magnitude; infinite: no floor
    };
    const Case cases[] = {
        {"J2000 on the Earth", 2451545.0, 0, true, true, INFINITY},
        {"1900", 2415020.5, 0, true, true, 6.0f},
        {"2150, proper motion off", 2506497.5, 0, true, false, INFINITY},
        {"2026, no aberration", 2461056.4, 0, false, true, 8.0f},
        {"proper motion and aberration off", 2461056.4, 0, false, false, INFINITY},
        {"half a parsec from the Sun", 2461056.4, 1e5, true, true, 6.0f},
        {"far, proper motion off", 2451545.0, 3e4, false, false, INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchSky sky;
        sky.setJulianDate(c.jd);
        sky.setDisplayCoordSystem(kCoordFundamental);
        std::unique_ptr<CSkyObject> sun(CreateSkyObject(kTypePlanet));
        if (c.homeDistance > 0) {
            AsPlanet(sun.get())->setDiameter(1392000.0f);
            sky.adopt(sun.get());
            sky.setHomeOffset(0.3, 0.2, c.homeDistance);
            ASSERT_TRUE(sky.observerFarFromSun());
        }
        sky.setAberrationOn(c.aberration);
        sky.setProperMotionOn(c.properMotion);
        sky.setStarFluxFloor(std::isfinite(c.limit) ? std::pow(10.0, -0.4 * c.limit) : 0.0);
        const double largest = CompareWithObjects(&sky, batch, objects);
        EXPECT_LE(largest, 1e-12);
        sky.adopt(nullptr);
    }
}

// Entries without a place are computed again once the floor falls; the others keep theirs.
TEST(StarBatch, OnlyMissingPlacesAreComputedAgain)
{
    const std::vector<std::unique_ptr<CSkyObject>> owned = MakeStars();
    const std::vector<CSkyObject*> objects = Pointers(owned);
    StarBatch batch;
    ASSERT_TRUE(batch.build(objects));
    CSkyMechanics sky(nullptr);
    sky.setJulianDate(2461056.4);
    sky.setStarFluxFloor(std::pow(10.0, -0.4 * 4.0));
    sky.computeStarBatch(batch, false);
    size_t bright = 0;
    while (bright < batch.size() && std::isinf(batch.placeMagnitude[bright])) bright++;
    ASSERT_LT(bright, batch.size());
    batch.px[bright] = 7;  // marks a kept place
    sky.setStarFluxFloor(0);
    sky.computeStarBatch(batch, true);
    EXPECT_EQ(batch.px[bright], 7);
    // Every other entry holds what one pass with no floor gives it, to the last bit: the kept
    // places did not change, the missing ones are filled in.
    StarBatch once;
    ASSERT_TRUE(once.build(objects));
    sky.computeStarBatch(once, false);
    for (size_t i = 0; i < batch.size(); i++) {
        if (std::isfinite(batch.magnitude[i])) {
            EXPECT_TRUE(std::isfinite(batch.placeMagnitude[i])) << i;
        }
        if (i == bright) continue;
        EXPECT_EQ(memcmp(&batch.px[i], &once.px[i], sizeof(double)), 0) << i;
        EXPECT_EQ(memcmp(&batch.pz[i], &once.pz[i], sizeof(double)), 0) << i;
        EXPECT_EQ(memcmp(&batch.distance[i], &once.distance[i], sizeof(double)), 0) << i;
        EXPECT_EQ(memcmp(&batch.placeMagnitude[i], &once.placeMagnitude[i], sizeof(float)), 0) << i;
    }
}

// Binary stars, supernovae and deep-sky objects are computed one by one; other objects are no
// stars; the arrays hold the records' values.
TEST(StarBatch, KindsAndCatalogueValues)
{
    std::vector<std::unique_ptr<CSkyObject>> owned;
    owned.push_back(MakeStar({0.6, 0.8, 0}, {1e-6, -2e-6, 3e-6}, 2.5f, 7.5f));
    for (int type : {int(kTypeBinaryStar), int(kTypeSupernova), 10, int(kTypePlanet), int(kTypeDoubleStar),
                     int(kTypeVariableStar)})
        owned.emplace_back(CreateSkyObject(type));
    const std::vector<CSkyObject*> objects = Pointers(owned);
    StarBatch batch;
    ASSERT_TRUE(batch.build(objects));
    const StarBatch::Kind expected[] = {StarBatch::kArrayStar,  StarBatch::kSingleStar, StarBatch::kSingleStar,
                                        StarBatch::kSingleStar, StarBatch::kNotStar,    StarBatch::kArrayStar,
                                        StarBatch::kArrayStar};
    for (size_t i = 0; i < objects.size(); i++) EXPECT_EQ(batch.kind[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(batch.ux[0], 0.6f);
    EXPECT_FLOAT_EQ(batch.uy[0], 0.8f);
    EXPECT_FLOAT_EQ(batch.mz[0], 3e-6f);
    EXPECT_FLOAT_EQ(batch.magnitude[0], 2.5f);
    EXPECT_FLOAT_EQ(batch.parsecs[0], 7.5f);
    EXPECT_NEAR(batch.flux[0], std::pow(10.0, -0.4 * 2.5), 1e-7);
    EXPECT_FALSE(batch.placesComputed);
}

}  // namespace
