// Tests of the catalogue files that the sky-data builder made from open data (build/SkyData):
// objects are found by their names and designations, the brightest star's place agrees with the
// Hipparcos catalogue and with ERFA, every constellation has its figure, label and boundary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include <erfa.h>
#include <erfam.h>

#include "CatalogNumbers.h"
#include "CConstellation.h"
#include "CDeepSkyObject.h"
#include "Constellations.h"
#include "CPlanet.h"
#include "CPlanetFeature.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CSkyDataIndex.h"
#include "CSkyMechanics.h"
#include "CStar.h"
#include "DeepSkyDesignations.h"
#include "SkyMath.h"
#include "SkyObjects.h"

namespace {

constexpr double kRadToArcsec = 180.0 / M_PI * 3600.0;

class BuiltCatalogues : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db_ = new CSkyDatabase("");
        db_->setDataDirectory(SKYDATA_DIR);
        db_->openSolarSystemFile("SolarSystem.skydat", true);
        db_->openStarsFile("Stars.skydat");
        db_->openTychoStarsFile("TychoStars.skydat");
        db_->openDeepSkyDataFile("DeepSky.skydat");
        db_->openConstellationsFile("Constellations.skydat");
    }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }

    // The (region, record) places of a file's objects found by a designation or a whole name.
    static std::set<std::pair<int32_t, uint16_t>> Find(CSkyDataFile* file, int64_t number, const char* name)
    {
        std::set<std::pair<int32_t, uint16_t>> places;
        CIndexEntry* results[16];
        const int n = file->searchIndices(number, name, 0, results, 16);
        for (int i = 0; i < n; i++)
            if (!name || strcasecmp(results[i]->name ? results[i]->name : name, name) == 0)
                places.insert({results[i]->region, results[i]->index});
        FreeIndexResults(results, n);
        return places;
    }

    static CSkyDatabase* db_;
};

CSkyDatabase* BuiltCatalogues::db_ = nullptr;

TEST_F(BuiltCatalogues, EveryCatalogueOpens)
{
    EXPECT_NE(db_->getSolarSystemFile(), nullptr);
    EXPECT_NE(db_->getStarsFile(), nullptr);
    EXPECT_NE(db_->getTychoStarsFile(), nullptr);
    EXPECT_NE(db_->getDeepSkyDataFile(), nullptr);
    EXPECT_NE(db_->getConstellationsFile(), nullptr);
}

TEST_F(BuiltCatalogues, SiriusByEveryNameAndDesignation)
{
    CSkyDataFile* stars = db_->getStarsFile();
    ASSERT_NE(stars, nullptr);
    const auto byName = Find(stars, 0, "Sirius");
    ASSERT_EQ(byName.size(), 1u);
    for (const char* text : {"α CMa", "alpha CMa", "9 CMa", "HR 2491", "HD 48915", "HIP 32349", "SAO 151881"}) {
        const int64_t number = ParseStarDesignationValue(text, 0);
        ASSERT_NE(number, 0) << text;
        EXPECT_EQ(Find(stars, number, nullptr), byName) << text;
    }
    // The HR table leads to the same star.
    CStar* byHR = db_->getStarByHRNumber(2491);
    ASSERT_NE(byHR, nullptr);
    EXPECT_EQ(byHR->getCatalogNumberIn(kCatalogHIP), MakeCatalogNumber(kCatalogHIP, 32349));
    EXPECT_STREQ(byHR->getNameText(),
                 "Sirius, Canicula, Aschere, Alpha Canis Majoris, 9 CMa, HR 2491, HD 48915, SAO 151881, HIP 32349");
}

// Hipparcos Main Catalogue records (ESA 1997, SP-1200, fields H8, H9, H11, H12, H13 as published
// by ESA's Hipparcos catalogue search): ICRS place at epoch J1991.25 (degrees), parallax (mas),
// proper motion (mas/yr, the first along the parallel). HIP 80824 moves 1.19" a year.
struct HipparcosRecord {
    int hip;
    double ra, dec, parallax, pmRa, pmDec;
};
constexpr HipparcosRecord kHipparcos[] = {{80824, 247.57547824, -12.65971367, 234.51, -93.61, -1184.90},
                                          {22792, 73.55402608, 23.99890453, 15.87, -45.54, -41.25},
                                          {100859, 306.75919090, 49.38322449, 26.56, 68.79, 58.48},
                                          {30200, 95.29963245, 29.54092745, 9.64, 9.48, -45.66}};

// ERFA's place at J2000.0 of a Hipparcos record (radians; proper motion as rates of the angles).
void HipparcosAtJ2000(const HipparcosRecord& h, double* ra, double* dec, double* pmRa, double* pmDec)
{
    double px, rv;
    const int status = eraPmsafe(h.ra * ERFA_DD2R, h.dec * ERFA_DD2R, h.pmRa / cos(h.dec * ERFA_DD2R) * ERFA_DMAS2R,
                                 h.pmDec * ERFA_DMAS2R, h.parallax / 1000.0, 0.0, 2448349.0625, 0.0, ERFA_DJ00, 0.0, ra,
                                 dec, pmRa, pmDec, &px, &rv);
    EXPECT_GE(status, 0);
}

// Separation (arc seconds) of the engine's apparent place of a catalogue star now, seen from the
// Earth's centre, from ERFA's ICRS-to-CIRS transformation turned to the equinox of date.
double ApparentPlaceDifference(CStar* star, double ra, double dec, double pmRa, double pmDec, double parallax)
{
    double u[3], motion[3];
    star->getCatalogPosition(u);
    star->getMotion(motion);
    const Vector3 place = {u[0], u[1], u[2]}, rate = {motion[0], motion[1], motion[2]};
    CSkyMechanics sky(nullptr);
    sky.setLocation(0.0, 0.0, -6378140.0);
    sky.setJulianDate(2440587.5 + static_cast<double>(time(nullptr)) / 86400.0);
    Vector3 d, ofDate;
    double g, m;
    if (!sky.catalogApparentPlace(&place, &rate, star->getStarDistance(), star->getStarMagnitude(), 0.0, nullptr, true,
                                  &d, &g, &m))
        return INFINITY;
    sky.fundamentalToEquatorial(&d, &ofDate);
    double ourRa, ourDec, r;
    CartesianToSpherical(&ofDate, &ourRa, &ourDec, &r);
    double ri, di, eo;
    eraAtci13(ra, dec, pmRa, pmDec, parallax / 1000.0, 0.0, sky.dynamicalJulianDate(), 0.0, &ri, &di, &eo);
    return eraSeps(ourRa, ourDec, eraAnp(ri - eo), di) * kRadToArcsec;
}

CStar* StarByHIP(CSkyDatabase* db, int hip, bool* resident)
{
    CSkyDataFile* stars = db->getStarsFile();
    CIndexEntry* results[4];
    const int n = stars->searchIndices(MakeCatalogNumber(kCatalogHIP, hip), nullptr, 0, results, 4);
    CSkyObject* object = n > 0 ? stars->getObjectOfEntry(results[0], resident) : nullptr;
    FreeIndexResults(results, n);
    return AsStar(object);
}

TEST_F(BuiltCatalogues, HipparcosPlacesAtJ2000AndApparentPlacesAgreeWithErfa)
{
    for (const HipparcosRecord& h : kHipparcos) {
        SCOPED_TRACE(h.hip);
        bool resident = false;
        CStar* star = StarByHIP(db_, h.hip, &resident);
        ASSERT_NE(star, nullptr);
        double ra, dec, pmRa, pmDec;
        HipparcosAtJ2000(h, &ra, &dec, &pmRa, &pmDec);
        double u[3];
        star->getCatalogPosition(u);
        const Vector3 place = {u[0], u[1], u[2]};
        Vector3 expected;
        SphericalToCartesian(&expected, ra, dec, 1.0);
        EXPECT_LT(AngularSeparation(&place, &expected) * kRadToArcsec, 0.1);
        // The parallaxes and motions come from the newer reduction of the same observations;
        // they differ a little from these records, so the distance is only checked for its size.
        EXPECT_NEAR(star->getStarDistance(), 1000.0 / h.parallax, 0.15 * 1000.0 / h.parallax);
        EXPECT_LT(ApparentPlaceDifference(star, ra, dec, pmRa, pmDec, h.parallax), 1.0);
        if (!resident) delete star;
    }
}

TEST_F(BuiltCatalogues, SiriusApparentPlaceAgreesWithErfa)
{
    // Sirius's catalogue place against ERFA given the star's own Hipparcos motion and parallax
    // (-546.01 and -1223.07 mas/yr, 379.21 mas): the record's motion vector and distance must
    // carry them.
    CStar* sirius = db_->getStarByHRNumber(2491);
    ASSERT_NE(sirius, nullptr);
    double u[3];
    sirius->getCatalogPosition(u);
    const Vector3 place = {u[0], u[1], u[2]};
    double ra, dec, r;
    CartesianToSpherical(&place, &ra, &dec, &r);
    EXPECT_NEAR(ra / ERFA_DD2R, 101.2872, 0.0001);  // 6h45m08.9s
    EXPECT_NEAR(dec / ERFA_DD2R, -16.7161, 0.0001);
    EXPECT_NEAR(sirius->getStarDistance(), 1000.0 / 379.21, 0.001);
    EXPECT_LT(
        ApparentPlaceDifference(sirius, ra, dec, -546.01 / cos(dec) * ERFA_DMAS2R, -1223.07 * ERFA_DMAS2R, 379.21),
        1.0);
}

TEST_F(BuiltCatalogues, AndromedaGalaxyByDesignationsAndCommonName)
{
    CSkyDataFile* deepSky = db_->getDeepSkyDataFile();
    ASSERT_NE(deepSky, nullptr);
    const auto byName = Find(deepSky, 0, "Andromeda Galaxy");
    ASSERT_EQ(byName.size(), 1u);
    for (const char* text : {"M 31", "NGC 224", "M31"}) {
        const int64_t number = ParseDeepSkyDesignationValue(text, 0);
        ASSERT_NE(number, 0) << text;
        EXPECT_EQ(Find(deepSky, number, nullptr), byName) << text;
    }
    bool resident = false;
    CSkyObject* object = deepSky->getObject(byName.begin()->first, byName.begin()->second, &resident);
    CDeepSkyObject* m31 = AsDeepSkyObject(object);
    ASSERT_NE(m31, nullptr);
    EXPECT_EQ(CSkyObject::getType(m31), 16);
    EXPECT_NEAR(m31->getVMagnitude(), 4.36, 0.01);
    EXPECT_NEAR(m31->getMajorSize(), 177.83 * 60, 1);  // OpenNGC: 177.83' x 69.66' at 35 degrees
    EXPECT_NEAR(m31->getSizeAngle(), 350, 1);
    if (!resident) delete object;
}

TEST_F(BuiltCatalogues, EveryConstellationHasItsFigureLabelAndBoundary)
{
    for (int number = 1; number <= 89; number++) {
        SCOPED_TRACE(number);
        CConstellation* c = db_->findConstellationByNumber(number);
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(c->getNameText(), GetConstellationName(number - 1));
        EXPECT_STREQ(c->getAbbreviation(), GetConstellationAbbreviation(number - 1));
        // The label stands inside the constellation (both halves of Serpens count as number 76).
        double where[3];
        c->getPosition(where);
        const Vector3 label = {where[0], where[1], where[2]};
        EXPECT_EQ(GetConstellationAtPosition(&label), number == 89 ? 76 : number);
        EXPECT_GT(c->getPointCount(), 3);
        EXPECT_GT(c->getAngularDiameter(), 0.0f);
        if (number > 88) continue;
        // Every star of the figure is in the star catalogue.
        const int16_t* figure = GetConstellationFigure(number - 1);
        ASSERT_NE(figure, nullptr);
        EXPECT_LT(figure[0], 0);
        for (int k = 0; k < kConstellationFigureLength && figure[k] != 0; k++)
            EXPECT_NE(db_->getStarByHRNumber(std::abs(figure[k])), nullptr) << "HR " << std::abs(figure[k]);
    }
    // The 24 asterisms follow the constellations.
    CSkyDataFile* file = db_->getConstellationsFile();
    bool resident = false;
    CSkyObject* bigDipper = file->getObject(0, 89, &resident);
    ASSERT_NE(bigDipper, nullptr);
    EXPECT_EQ(CSkyObject::getType(bigDipper), 41);
    EXPECT_STREQ(AsConstellation(bigDipper)->getNameText(), "Big Dipper");
    EXPECT_NE(file->getObject(0, 112, &resident), nullptr);
    EXPECT_EQ(file->getObject(0, 113, &resident), nullptr);
}

// Walks a file's region tree and counts the objects that lie outside their region's box or
// magnitude range, as the chart's region culling sees them. `place` gives an object's point in
// the box's space and the magnitude its region ranges over (false to skip the object).
using PlaceOf = bool (*)(CSkyObject* object, Vector3* point, double* magnitude);

void CheckRegions(CSkyDataFile* file, CSkyDataRegion* region, PlaceOf place, int* objects, int* outside)
{
    if (region->recordCount() > 0) {
        const bool wasLoaded = region->isLoaded();
        ASSERT_GE(file->loadRegion(region), 0);
        const float* lo = region->boxMin();
        const float* hi = region->boxMax();
        for (uint32_t i = 0; i < region->objectCount(); i++) {
            Vector3 p;
            double m;
            if (!place(region->object(i), &p, &m)) continue;
            ++*objects;
            const double c[3] = {p.x, p.y, p.z};
            bool inside = m >= region->brightest() - 0.01 && m <= region->faintest() + 0.01;
            for (int k = 0; k < 3; k++) {
                const double slack = 1e-5 * std::max(1.0, std::fabs(c[k]));
                inside = inside && c[k] >= lo[k] - slack && c[k] <= hi[k] + slack;
            }
            if (!inside) ++*outside;
        }
        if (!wasLoaded) region->unloadObjects();
    }
    for (int k = 0; k < 8; k++)
        if (CSkyDataRegion* child = region->child(k)) CheckRegions(file, child, place, objects, outside);
}

// The central projection of a direction onto the cube face its region lies in: the axis of the
// largest component is scaled to +1 or -1.
Vector3 OnCubeFace(const Vector3& d)
{
    const double a = std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
    return {d.x / a, d.y / a, d.z / a};
}

TEST_F(BuiltCatalogues, RegionBoxesAndRangesHoldTheirObjects)
{
    // The main star file: positions in parsecs (stars farther than 1,000 pc or without a
    // parallax stand at 1,000 pc) and absolute magnitudes.
    PlaceOf star = [](CSkyObject* object, Vector3* point, double* magnitude) {
        CStar* s = AsStar(object);
        if (!s || !std::isfinite(s->getVMagnitude())) return false;
        double u[3];
        s->getCatalogPosition(u);
        const double d = std::isfinite(s->getStarDistance()) ? std::min(s->getStarDistance(), 1000.0) : 1000.0;
        *point = {u[0] * d, u[1] * d, u[2] * d};
        *magnitude = s->getVMagnitude() - 5 * (std::log10(d) - 1);
        return true;
    };
    // Sky files: the direction on its cube face and the apparent magnitude.
    PlaceOf sky = [](CSkyObject* object, Vector3* point, double* magnitude) {
        CStar* s = AsStar(object);
        if (!s || !std::isfinite(s->getVMagnitude())) return false;
        double u[3];
        s->getCatalogPosition(u);
        *point = OnCubeFace({u[0], u[1], u[2]});
        *magnitude = s->getVMagnitude();
        return true;
    };
    const struct {
        CSkyDataFile* file;
        PlaceOf place;
        int expected;
    } files[] = {{db_->getStarsFile(), star, 100000},
                 {db_->getTychoStarsFile(), sky, 400000},
                 {db_->getDeepSkyDataFile(), sky, 5000}};
    for (const auto& f : files) {
        ASSERT_NE(f.file, nullptr);
        int objects = 0, outside = 0;
        CheckRegions(f.file, f.file->root(), f.place, &objects, &outside);
        EXPECT_GT(objects, f.expected);
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(BuiltCatalogues, SolarSystemBodiesInTheirPlaces)
{
    ASSERT_NE(db_->getSun(), nullptr);
    EXPECT_EQ(db_->getSun()->getNumber(), 0);
    ASSERT_NE(db_->getEarth(), nullptr);
    EXPECT_EQ(db_->getEarth()->getNumber(), 3);
    ASSERT_NE(db_->getMoon(), nullptr);
    EXPECT_EQ(db_->getMoon()->getNumber(), 301);
    EXPECT_EQ(db_->getPrimaryBody(db_->getMoon()), db_->getEarth());
    // Comets and asteroids by name, with the naming rules of their types.
    CSkyDataFile* file = db_->getSolarSystemFile();
    for (const char* name : {"1P/Halley", "C/1995 O1 (Hale-Bopp)", "Ceres"}) {
        const auto found = Find(file, 0, name);
        ASSERT_EQ(found.size(), 1u) << name;
        bool resident = false;
        CPlanet* body = AsPlanet(file->getObject(found.begin()->first, found.begin()->second, &resident));
        ASSERT_NE(body, nullptr);
        char text[64];
        body->getName(text, sizeof text);
        EXPECT_EQ(std::string(name) == "Ceres" ? std::string("(1) Ceres") : std::string(name), text);
        if (!resident) delete body;
    }
}

namespace {

// The places a plain scan of the entries, in index order, finds for a name (whole or beginning,
// case ignored), each place once and at most maximum: what any name lookup must give.
std::vector<std::pair<int32_t, uint16_t>> ScanNames(const std::vector<CIndexEntry>& entries, const std::string& text,
                                                    bool whole, size_t maximum)
{
    std::vector<std::pair<int32_t, uint16_t>> places;
    for (const CIndexEntry& e : entries) {
        if (places.size() == maximum) break;
        if (!e.name) continue;
        const bool match =
            whole ? strcasecmp(e.name, text.c_str()) == 0 : strncasecmp(e.name, text.c_str(), text.size()) == 0;
        const std::pair<int32_t, uint16_t> place{e.region, e.index};
        if (match && std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
    }
    return places;
}

std::vector<std::pair<int32_t, uint16_t>> Lookup(CSkyDataFile& file, const std::string& text, bool whole, int maximum)
{
    std::vector<CIndexEntry*> results(static_cast<size_t>(maximum));
    const int n = file.searchIndices(0, text.c_str(), whole ? kIndexNameWhole : 0, results.data(), maximum);
    std::vector<std::pair<int32_t, uint16_t>> places;
    for (int i = 0; i < n; i++) places.emplace_back(results[i]->region, results[i]->index);
    FreeIndexResults(results.data(), n);
    return places;
}

}  // namespace

TEST_F(BuiltCatalogues, NameIndexesAreSortedAndLookupsAgreeWithAPlainScan)
{
    // Every name index is in folded-name order, which lets a lookup on disk start from its key
    // sample and read once. Whole names and beginnings (short ones with long runs of matches, the
    // case changed, bytes beyond ASCII, a cut by the maximum, a text nothing starts with) are
    // looked up on disk and in memory, and must give what a plain scan gives.
    for (const char* catalogue : {"SolarSystem", "Stars", "DeepSky", "Constellations"}) {
        SCOPED_TRACE(catalogue);
        const std::string path = std::string(SKYDATA_DIR) + "/" + catalogue + ".skydat";
        CSkyDataFile onDisk(path.c_str()), loaded(path.c_str());
        for (CSkyDataFile* file : {&onDisk, &loaded}) {
            ASSERT_GT(file->readHeader(), 0);
            ASSERT_GT(file->readIndices(false), 0);
        }
        CSkyDataIndex* index = loaded.findIndex(0);
        ASSERT_NE(index, nullptr);
        ASSERT_GE(loaded.loadIndexEntries(index), 0);
        ASSERT_NE(onDisk.findIndex(0), nullptr);
        ASSERT_FALSE(onDisk.findIndex(0)->isLoaded());
        const std::vector<CIndexEntry>& entries = index->entries();
        ASSERT_GT(entries.size(), 20u);
        for (size_t k = 1; k < entries.size(); k++)
            ASSERT_LE(CompareFoldedPrefix(entries[k - 1].name, strlen(entries[k - 1].name), entries[k].name,
                                          strlen(entries[k].name)),
                      0)
                << entries[k - 1].name << " / " << entries[k].name;

        std::vector<std::string> texts = {"zzzz~", "a", "S", "Al"};
        const size_t step = std::max<size_t>(1, entries.size() / 40);
        for (size_t k = 0; k < entries.size(); k += step) {
            const std::string name = entries[k].name;
            std::string shouted = name;
            for (char& c : shouted) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            texts.insert(texts.end(), {name, shouted, name.substr(0, 1), name.substr(0, 3)});
        }
        auto beyondAscii = [](const CIndexEntry& e) {
            for (const char* c = e.name; *c; c++)
                if (static_cast<unsigned char>(*c) >= 0x80) return true;
            return false;
        };
        auto utf8 = std::find_if(entries.begin(), entries.end(), beyondAscii);
        if (utf8 != entries.end()) texts.push_back(utf8->name);
        for (const std::string& text : texts)
            for (bool whole : {false, true})
                for (int maximum : {1, 50, 2000}) {
                    const auto expected = ScanNames(entries, text, whole, static_cast<size_t>(maximum));
                    EXPECT_EQ(Lookup(onDisk, text, whole, maximum), expected)
                        << text << " whole " << whole << " max " << maximum;
                    EXPECT_EQ(Lookup(loaded, text, whole, maximum), expected)
                        << text << " whole " << whole << " max " << maximum;
                }
    }
}

TEST_F(BuiltCatalogues, SurfaceFeaturesOnTheirBodies)
{
    // Gazetteer places: planetocentric latitude and east longitude (degrees), feature type code.
    const struct {
        const char* name;
        int body;
        double latitude, longitude;
        int type;
    } cases[] = {{"Tycho", 301, -43.2958, 348.7847, 10}, {"Olympus Mons", 4, 18.6528, 226.1975, 33}};
    CSkyDataFile* file = db_->getSolarSystemFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = Find(file, 0, c.name);
        ASSERT_EQ(found.size(), 1u);
        CPlanetFeature* feature = db_->getSolarSystemFeature(found.begin()->second);
        ASSERT_NE(feature, nullptr);
        EXPECT_EQ(feature->getFeatureType(), c.type);
        CPlanet* body = db_->getPlanetOfFeature(feature);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->getNumber(), c.body);
        double latitude;
        const double longitude = feature->getLonLat(nullptr, &latitude);
        EXPECT_NEAR(longitude * 180 / M_PI, c.longitude, 1e-4);
        EXPECT_NEAR(latitude * 180 / M_PI, c.latitude, 1e-4);
    }
    EXPECT_GT(db_->getFeaturesOfPlanet(db_->getMoon(), nullptr, 0), 9000);
}

}  // namespace
