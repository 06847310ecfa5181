// Deep-sky catalogues for the search and list tests, written by the engine's own classes from
// a few rows of names, numbers, places and magnitudes.
#pragma once

#include "CSettings.h"
#include "CSkyDatabase.h"
#include "CSkyDataWriter.h"
#include "CSkyObject.h"
#include "SkyObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

struct DeepSkyRow {
    int type;
    double ra, dec;  // radians
    float magnitude;
    std::vector<std::string> names;
    std::vector<std::string> numbers;  // catalogue texts: "M 31", "NGC 224"
    uint32_t region;
};

inline std::unique_ptr<CSkyObject> MakeDeepSkyObject(const DeepSkyRow& row)
{
    std::unique_ptr<CSkyObject> object(CreateSkyObject(row.type));
    CSettings* list = new CSettings("CommonName", row.names[0].c_str());
    for (size_t i = 1; i < row.names.size(); i++) CSettings::appendString(list, "CommonName", row.names[i].c_str());
    CSettings::appendDouble(list, "RA", row.ra);
    CSettings::appendDouble(list, "Dec", row.dec);
    for (const std::string& number : row.numbers) CSettings::appendString(list, "CatalogNumber", number.c_str());
    CSettings::appendInt(list, "Vmag", static_cast<int>(std::lround(row.magnitude * 100.0f)));  // hundredths
    EXPECT_TRUE(object->readFromCSettings(list)) << row.names[0];
    DeleteCSettingsTree(list);
    return object;
}

// Adds the rows' objects to regions the writer already has; false when one does not go in.
template <typename Rows>
bool AddDeepSkyRows(CSkyDataWriter& writer, const Rows& rows)
{
    bool all = true;
    for (const DeepSkyRow& row : rows) {
        std::unique_ptr<CSkyObject> object = MakeDeepSkyObject(row);
        all = writer.addObject(row.region, object.get()) >= 0 && all;
    }
    return all;
}

// A catalogue file of one root region over the whole sphere holding the rows (their region
// fields are ignored), written by the engine's writer in one piece; false when it cannot be.
template <typename Rows>
bool WriteOneRegionCatalogue(const std::string& path, const Rows& rows, float brightest, float faintest)
{
    CSkyDataWriter writer;
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    writer.addRegion(0, brightest, faintest, lo, hi);
    bool all = true;
    for (const DeepSkyRow& row : rows) {
        std::unique_ptr<CSkyObject> object = MakeDeepSkyObject(row);
        all = writer.addObject(0, object.get()) >= 0 && all;
    }
    return all && writer.write(path.c_str(), CSkyDataWriter::ByteOrder::kLittle, CSkyDataWriter::Form::kSingleFile);
}

// The first names of the objects an ID list points to, in list order ("?" for one that does not
// load).
inline std::vector<std::string> FirstNamesOf(CSkyDatabase* db, const SkyObjectID* ids, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; i++) {
        bool resident = false;
        CSkyObject* object = db->getSkyObject(&ids[i], &resident);
        const char* first = nullptr;
        if (object) GetObjectNames(object, &first, 1);
        names.push_back(first ? first : "?");
        if (!resident) delete object;
    }
    return names;
}
