// Outlines of planetary surface features read from shapefiles that the user places in the data
// folder: "<data folder>PlanetFeatures/<English body name>.shp" with its ".dbf" table. Each polygon or
// polyline record is joined to the body's feature of the same name (the table's "clean_name"
// field, else its "name" field); its x values are planetocentric east longitudes and its y values
// latitudes, in degrees, turned into unit vectors of the body-fixed frame like the features' own.
#pragma once

#include "SkyMath.h"

#include <cstdint>
#include <string>
#include <vector>

class CPlanet;
class CSkyDatabase;

struct PlanetFeatureOutline {
    uint16_t feature = 0;  // index of the feature in the solar-system data set
    std::vector<std::vector<Vector3>> parts;  // rings or lines of body-fixed unit vectors
};

// The path of a body's outline file in a data folder (kept with a final "/").
std::string PlanetFeatureOutlinePath(const char* dataFolder, const char* bodyName);

// Reads the body's outline file and returns the outlines of those of the listed features whose
// names it holds, one entry per feature (parts of several records of one name are joined). An
// absent or unreadable file yields none; a damaged file is reported once on standard error.
std::vector<PlanetFeatureOutline> LoadPlanetFeatureOutlines(CSkyDatabase* database, const uint16_t* features,
                                                            int featureCount, CPlanet* body);
