/*
 * Joins the shapes of a user's outline file to a body's surface features by name and turns their
 * points into unit vectors. The loader first checks its inputs and that the file exists, then maps
 * the names of the listed features to their indexes, and last walks the shape records, adding each
 * matching one to its feature's entry. Every early exit returns an empty list.
 */
#include "PlanetFeatureOutlines.h"

#include "CPlanet.h"
#include "CShapeFile.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "SkyConstants.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

std::string PlanetFeatureOutlinePath(const char* dataFolder, const char* bodyName)
{
    return std::string(dataFolder ? dataFolder : "") + "PlanetFeatures/" + bodyName + ".shp";
}

std::vector<PlanetFeatureOutline> LoadPlanetFeatureOutlines(CSkyDatabase* database, const uint16_t* features,
                                                            int featureCount, CPlanet* body)
{
    std::vector<PlanetFeatureOutline> outlines;
    if (!database || !features || featureCount <= 0 || !body) return outlines;
    CSkyDataFile* file = database->getSolarSystemFile();
    CSkyDataRegion* root = file ? file->root() : nullptr;
    if (!root) return outlines;
    // Files are named by the body's English name whatever the engine language; a name that is
    // not a plain file name is not looked for.
    const char* bodyName = body->getNameInLanguage(0);
    if (!bodyName || !bodyName[0] || std::strchr(bodyName, '/') || !std::strcmp(bodyName, ".") ||
        !std::strcmp(bodyName, ".."))
        return outlines;
    char name[256], folder[256];
    const std::string path = PlanetFeatureOutlinePath(database->getDataDirectory(folder, sizeof folder), bodyName);
    // A missing file is the normal case and stays silent; the probe leaves the message below for
    // files that exist but cannot be read.
    if (FILE* probe = std::fopen(path.c_str(), "rb"))
        std::fclose(probe);
    else
        return outlines;  // the user has no outlines for this body

    CShapeFile shapes;
    if (!shapes.open(path)) {
        std::fprintf(stderr, "LoadPlanetFeatureOutlines: %s: %s\n", path.c_str(), shapes.error().c_str());
        return outlines;
    }
    int nameField = shapes.fieldIndex("clean_name");
    if (nameField < 0) nameField = shapes.fieldIndex("name");
    if (nameField < 0) return outlines;

    // The listed features by name.
    std::unordered_map<std::string, uint16_t> byName;
    for (int k = 0; k < featureCount; k++) {
        CSkyObject* object = root->object(features[k]);
        // Indexes that do not lead to a planet feature are skipped.
        if (!AsPlanetFeature(object)) continue;
        object->getName(name, sizeof name);
        // When two listed features share a name, emplace keeps the first and the later one gets no
        // outline.
        if (name[0]) byName.emplace(name, features[k]);
    }
    // Maps a feature to its position in outlines; a position stays right when the vector grows and
    // moves its elements, where a pointer would not.
    std::unordered_map<uint16_t, size_t> entry;
    // Shape r belongs to table record r, so the shorter of the two counts keeps both reads in
    // range.
    const size_t count = std::min(shapes.shapeCount(), shapes.recordCount());
    for (size_t r = 0; r < count; r++) {
        const CShapeFile::Shape& shape = shapes.shape(r);
        if (shape.type == CShapeFile::kNullShape || shape.x.empty()) continue;
        const auto found = byName.find(shapes.attribute(r, size_t(nameField)));
        if (found == byName.end()) continue;
        // The proposed position is that of the next new entry. A feature already seen keeps its
        // old slot, so a second record of the same name adds its parts there.
        auto [slot, added] = entry.emplace(found->second, outlines.size());
        if (added) {
            outlines.emplace_back();
            outlines.back().feature = found->second;
        }
        PlanetFeatureOutline& outline = outlines[slot->second];
        for (size_t part = 0; part < shape.partCount(); part++) {
            std::vector<Vector3> points;
            for (size_t i = shape.partStart[part]; i < shape.partEnd(part); i++) {
                const double lon = shape.x[i] * kPiFull / 180, lat = shape.y[i] * kPiFull / 180;
                // A dropped point leaves its neighbours joined directly.
                if (!std::isfinite(lon) || !std::isfinite(lat)) continue;
                // Longitude 90, latitude 0 gives (0, 1, 0).
                points.push_back({std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)});
            }
            // A single point makes no line; a feature left with none still has its entry, with
            // empty parts.
            if (points.size() >= 2) outline.parts.push_back(std::move(points));
        }
    }
    return outlines;
}
