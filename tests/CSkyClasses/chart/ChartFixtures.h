// A chart over a small sky database: a solar-system catalogue holding the Sun, the planets and
// the Moon as real bodies, written by the project's catalogue writer into a temporary folder.
// Shared by the chart's tests and its benchmark; ok() says whether the catalogue opened.
#pragma once

#include "CPlanet.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyDataWriter.h"
#include "SkyObjects.h"
#include "TemporaryPaths.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace chartfixtures {

struct BodyRow {
    int type, number, primary;
    float diameter;
    const char* name;
};

// Records 0 to 9 of the root: the Sun and the planets; record 10: the Moon.
constexpr BodyRow kBodies[] = {
    {30, 0, 0, 1392000.0f, "Sun"},   {30, 1, 0, 4879.0f, "Mercury"}, {30, 2, 0, 12104.0f, "Venus"},
    {30, 3, 0, 12742.0f, "Earth"},   {30, 4, 0, 6779.0f, "Mars"},    {30, 5, 0, 139820.0f, "Jupiter"},
    {30, 6, 0, 116460.0f, "Saturn"}, {30, 7, 0, 50724.0f, "Uranus"}, {30, 8, 0, 49244.0f, "Neptune"},
    {30, 9, 0, 2376.6f, "Pluto"},    {31, 301, 3, 3474.8f, "Moon"}};

// Appends the body of a row to the root region.
inline void AddBody(CSkyDataWriter& writer, const BodyRow& row)
{
    std::unique_ptr<CSkyObject> object(CreateSkyObject(row.type));
    CPlanet* body = AsPlanet(object.get());
    body->setNumber(row.number);
    body->setPrimary(row.primary);
    body->setDiameter(row.diameter);
    body->setName(row.name);
    writer.addObject(0, object.get());
}

// The small sky of kBodies in a folder of its own; addMore may append objects after the bodies.
class SkyFolder {
public:
    explicit SkyFolder(const std::function<void(CSkyDataWriter&)>& addMore = {})
    {
        folder_ = testpaths::MakeTemporaryFolder("skychart");
        CSkyDataWriter writer;
        const float lo[3] = {-50, -50, -50}, hi[3] = {50, 50, 50};
        writer.addRegion(0, -27, 30, lo, hi);
        for (const BodyRow& row : kBodies) AddBody(writer, row);
        if (addMore) addMore(writer);
        writer.write((folder_ + "/SolarSystem.skydat").c_str(), CSkyDataWriter::ByteOrder::kLittle,
                     CSkyDataWriter::Form::kSingleFile);
        database_ = std::make_unique<CSkyDatabase>(folder_.c_str());
        ok_ = database_->openSolarSystemFile("SolarSystem.skydat", true) != nullptr;
    }
    bool ok() const { return ok_; }
    ~SkyFolder()
    {
        database_.reset();
        std::filesystem::remove_all(folder_);
    }
    CSkyDatabase* database() const { return database_.get(); }
    SkyObjectID bodyID(uint16_t index) const
    {
        SkyObjectID id;
        database_->fillSkyObjectID(&id, kSolarSystemFile, 0, index, 0, "", 0);
        return id;
    }

private:
    std::string folder_;
    std::unique_ptr<CSkyDatabase> database_;
    bool ok_ = false;
};

}  // namespace chartfixtures
