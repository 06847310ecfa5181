// The default sky data built into the build folder (SkyData and SkyImages), opened as the chart
// view opens them: every catalogue, the constellation artwork index, and a chart looking at
// Orion on a dark night. ok() is false when the data has not been built.
#pragma once

#include "CatalogNumbers.h"
#include "CDeepSkyObject.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "DefaultSkyDatabase.h"
#include "SkyObjects.h"
#include "TestChart.h"

#include <memory>
#include <string>

namespace defaultsky {

constexpr double kDeg = M_PI / 180;

inline std::string DataFolder() { return DefaultSkyDataFolder(); }
inline std::string ImageFolder() { return std::string(ZENITHARA_BUILD_DIR) + "/SkyImages"; }

class DefaultSky {
public:
    DefaultSky()
    {
        database_ = OpenDefaultSkyDatabase();
        ok_ = database_ != nullptr;
        if (ok_) ReadConstellationArtIndex((ImageFolder() + "/Constellations/Index.txt").c_str(), database_.get());
    }
    ~DefaultSky() { ClearConstellationArtIndex(); }
    bool ok() const { return ok_; }
    CSkyDatabase* database() const { return database_.get(); }

    // The ID of a Messier object from the deep-sky root region, where the bright ones live.
    bool messierID(int number, SkyObjectID* id) const
    {
        CSkyDataFile* file = database_->getDeepSkyDataFile();
        CSkyDataRegion* root = file->root();
        if (!root->isLoaded()) file->loadRegion(root);
        for (uint32_t i = 0; i < root->objectCount(); i++) {
            CDeepSkyObject* dso = AsDeepSkyObject(root->object(i));
            if (dso && (dso->getCatalogNumberIn(kCatalogMessier) & 0xFFFFFF) == number) {
                database_->makeSkyObjectID(id, kDeepSkyFile, 0, uint16_t(i), root->object(i));
                return true;
            }
        }
        return false;
    }

    // Orion at the centre of a dark equatorial chart of the given size and field, with figures,
    // boundaries, names and deep-sky labels on; Messier 42 selected.
    void lookAtOrion(TestChart* chart, int width, int height, double fovDegrees) const
    {
        chart->setViewport(0, 0, float(width), float(height), 0, 0, 0, 0);
        chart->setLocation(0.0, 40 * kDeg, 100);
        chart->setJulianDate(2461056.4167);  // 2026 January 15, 22:00 UT
        chart->setDisplayCoordSystem(kCoordEquatorial);
        chart->setFieldOfView(fovDegrees * kDeg);
        chart->setDisplayCenter(kCoordEquatorial, 83.8 * kDeg, 1.0 * kDeg, 0);
        chart->changeDocument([&](ChartDocument& d) { d.showHorizon = 0; });
        chart->changeDocument([&](ChartDocument& d) { d.showDaylight = 0; });
        chart->changeDocument([&](ChartDocument& k) {
            k.showConstellations = 1;
            k.showConstellationsTraditional = 1;
            k.showConstellationsModern = 0;
            k.showConstellationsBoundary = 1;
            k.showConstellationNames = 1;
            k.showStarProperNames = 1;
            k.showDeepSkyNames = 1;
            k.starNameDensity = 0.1f;
            k.showGrid = 1;
            // The scene's own look: no Milky Way or zenith mark, full-size stars in half colour,
            // most deep-sky objects labelled, every planet and minor body bright enough.
            k.showMilkyWay = false;
            k.showZenith = false;
            k.starScale = 1.0f;
            k.starColorIntensity = 0.5f;
            k.deepSkyNameDensity = 0.8f;
        });
        chart->setPlanetMagLimit(INFINITY);
        chart->setStarMagLimit(9);
        chart->setDeepSkyMagLimit(10);
        SkyObjectID m42;
        if (messierID(42, &m42)) chart->setSelectedObject(&m42);
    }

private:
    std::unique_ptr<CSkyDatabase> database_;
    bool ok_ = false;
};

}  // namespace defaultsky
