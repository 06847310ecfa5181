/*
 * Loads and saves a surface feature in two forms, a packed binary record and a settings list, and
 * looks up the fixed texts for its type code. The two readers fill the same members, and the
 * matching writers put them out in a form the readers take back. The name is handled by the base
 * classes, while its origin is a second owned string replaced through ReplaceOwnedText. The
 * position is kept as three floats and turned into angles only on request. The text lookups work
 * on a constant table and need no object.
 */
#include "CPlanetFeature.h"

#include "CSettings.h"
#include "ObjectSettingsFields.h"
#include "RecordVectors.h"
#include "SkyMath.h"

#include <cstdlib>

namespace {

// One row of the lookup table. Both pointers refer to string literals, so callers may keep them
// for the life of the program and must not free them.
struct FeatureType {
    int32_t code;
    const char* name;
    const char* description;
};

// The codes run from 1 to 56 and then jump to 100, so a code cannot be used as an index here. A
// code also has to fit the single byte that the feature record gives it.
const FeatureType kFeatureTypes[] = {
    {1, "Albedo Feature", "Geographic area distinguished by amount of reflected light"},
    {2, "Arcus", "Arc-shaped feature"},
    {3, "Astrum", "Radial-patterned features on Venus"},
    {4, "Catena", "Chain of craters"},
    {5, "Cavus", "Hollows, irregular steep-sided depressions usually in arrays or clusters"},
    {6, "Chaos", "Distinctive area of broken terrain"},
    {7, "Chasma", "A deep, elongated, steep-sided depression"},
    {8, "Collis", "Small hills or knobs"},
    {9, "Corona", "Ovoid-shaped feature"},
    {10, "Crater", "A circular depression; usually impact-related, but may be volcanic in origin"},
    {11, "Dorsum", "Ridge"},
    {12, "Eruptive center", "Active volcanic center on Io"},
    {13, "Facula", "Bright spot"},
    {14, "Farrum", "Pancake-like structure, or a row of such structures"},
    {15, "Flexus", "A very low curvilinear ridge with a scalloped pattern"},
    {16, "Fluctus", "Flow terrain"},
    {17, "Flumen", "Channel on Titan that might carry liquid"},
    {18, "Fossa", "Long, narrow depression"},
    {19, "Fretum", "Strait, a narrow passage of liquid connecting two larger areas of liquid"},
    {20, "Insula", "Island, an isolated land area surrounded or nearly surrounded by a liquid area"},
    {21, "Labes", "Landslide"},
    {22, "Labyrinthus", "Complex of intersecting valleys or ridges"},
    {23, "Lacuna", "Irregularly shaped depression on Titan having the appearance of a dry lake bed"},
    {24, "Lacus", "\"Lake\" or small plain; on Titan, a \"lake\" or small, dark plain with discrete, sharp boundaries"},
    {25, "Landing site name", "Lunar feature at or near Apollo landing site"},
    {26, "Large ringed feature", "Cryptic ringed features"},
    {27, "Lenticula", "Small dark spots on Europa"},
    {28, "Linea", "A dark or bright elongate marking, may be curved or straight"},
    {29, "Lingula", "Extension of plateau having rounded lobate or tongue-like boundaries"},
    {30, "Macula", "Dark spot, may be irregular"},
    {31, "Mare",
     "\"Sea\"; large circular plain; on Titan, large expanses of dark materials thought to be liquid hydrocarbons"},
    {32, "Mensa", "A flat-topped prominence with cliff-like edges"},
    {33, "Mons", "Mountain"},
    {34, "Oceanus", "A very large dark area on the Moon"},
    {35, "Palus", "\"Swamp\"; small plain"},
    {36, "Patera", "An irregular crater, or a complex one with scalloped edges"},
    {37, "Planitia", "Low plain"},
    {38, "Planum", "Plateau or high plain"},
    {39, "Plume", "Cryo-volcanic features on Triton"},
    {40, "Promontorium", "\"Cape\"; headland promontoria"},
    {41, "Regio",
     "A large area marked by reflectivity or color distinctions from adjacent areas, or a broad geographic region"},
    {42, "Reticulum", "Reticular (netlike) pattern on Venus"},
    {43, "Rima", "Fissure"},
    {44, "Rupes", "Scarp"},
    {45, "Satellite Feature", "A feature that shares the name of an associated feature"},
    {46, "Scopulus", "Lobate or irregular scarp"},
    {47, "Serpens", "Sinuous feature with segments of positive and negative relief along its length"},
    {48, "Sinus", "\"Bay\"; small plain"},
    {49, "Sulcus", "Subparallel furrows and ridges"},
    {50, "Terra", "Extensive land mass"},
    {51, "Tessera", "Tile-like, polygonal terrain"},
    {52, "Tholus", "Small domical mountain or hill"},
    {53, "Unda", "Dunes"},
    {54, "Vallis", "Valley"},
    {55, "Vastitas", "Extensive plain"},
    {56, "Virga", "A streak or stripe of color"},
    {100, "City", "Large human population center on Earth"},
    {101, "Impact Site", "Uncontrolled spacecraft impact site"},
    {102, "Lander", "Controlled spacecraft landing site"},
    {103, "Human Visit", "Manned spacecraft landing site"},
};
// 56 rows for codes 1 to 56 and 4 rows for 100 to 103 make 60. Adding or losing a row stops the
// build until this number is changed as well; a repeated code is not noticed here.
static_assert(sizeof kFeatureTypes / sizeof kFeatureTypes[0] == 60);

// Searches by code, not by place: code 100 is found in the 57th row. The first match wins. A code
// without a row, such as 0 or 57, gives null, which both callers below turn into an empty string.
const FeatureType* FindFeatureType(int code)
{
    for (const FeatureType& row : kFeatureTypes)
        if (row.code == code) return &row;
    return nullptr;
}

}  // namespace

const char* FeatureTypeName(int code)
{
    const FeatureType* row = FindFeatureType(code);
    return row ? row->name : "";
}

const char* FeatureTypeDescription(int code)
{
    const FeatureType* row = FindFeatureType(code);
    return row ? row->description : "";
}

// Releases only the origin text; the base class destructor then frees the name. The text comes
// from strdup in ReplaceOwnedText, so free is its proper partner, and a null pointer is harmless.
CPlanetFeature::~CPlanetFeature() { free(nameOrigin_); }

// The fields carry no tags, so their order and widths are the format itself. A change here needs
// the same change in writeRecord, or what follows the changed field is read from the wrong bytes.
size_t CPlanetFeature::readRecord(const uint8_t* bytes, size_t length, bool swap)
{
    RecordReader r(bytes, length, swap);
    type_ = r.read<uint8_t>(type_);
    featureType_ = r.read<uint8_t>(featureType_);
    setName(r.readString());
    ReplaceOwnedText(&nameOrigin_, r.readString());
    planetIndex_ = r.read<uint16_t>(planetIndex_);
    diameter_ = r.read<float>(diameter_);
    ReadRecordArray(r, bodyVector_, 3);
    return r.position();
}

size_t CPlanetFeature::writeRecord(uint8_t* bytes, size_t length, bool swap)
{
    RecordWriter w(bytes, length, swap);
    w.write<uint8_t>(type_);
    w.write<uint8_t>(featureType_);
    // Both getters give "" for an absent text, so a string is still written and the fields behind
    // it keep their place in the sequence.
    w.writeString(getNameText());
    w.writeString(getNameOrigin());
    w.write<uint16_t>(planetIndex_);
    w.write<float>(diameter_);
    WriteRecordArray(w, bodyVector_, 3);
    return w.position();
}

bool CPlanetFeature::readFromCSettings(const CSettings* list)
{
    if (!CSkyObject::readFromCSettings(list)) return false;
    // The base call has already replaced the name by now, so a list without a position returns
    // false with the new name set and the other members untouched.
    if (!CSettings::findNode(list, "Pxyz", 0)) return false;
    // The key holds three values in the order x, y, z, picked by index; writeToCSettings appends
    // them in that order.
    for (int i = 0; i < 3; i++) bodyVector_[i] = static_cast<float>(CSettings::getDouble(list, "Pxyz", i, 0));
    featureType_ = static_cast<uint8_t>(CSettings::getInt(list, "Feature_type", 0, 0));
    ReplaceOwnedText(&nameOrigin_, CSettings::getString(list, "Name_origin", 0, ""));
    planetIndex_ = static_cast<uint16_t>(CSettings::getInt(list, "Planet_index", 0, 0));
    diameter_ = ReadFloatSetting(list, "Diameter", 0);
    return true;
}

bool CPlanetFeature::writeToCSettings(CSettings* list)
{
    if (!CSkyObject::writeToCSettings(list)) return false;
    for (float c : bodyVector_) CSettings::appendDouble(list, "Pxyz", c);
    // Zero is left out here and below because the reader falls back to 0 for a missing key, so the
    // value survives a save and a load.
    if (featureType_ != 0) CSettings::appendInt(list, "Feature_type", featureType_);
    AppendNonEmptyText(list, "Name_origin", nameOrigin_);
    if (planetIndex_ != 0) CSettings::appendInt(list, "Planet_index", planetIndex_);
    if (diameter_ != 0) CSettings::appendDouble(list, "Diameter", diameter_);
    return true;
}

void CPlanetFeature::getBodyVector(double* out) const
{
    if (out)
        for (int i = 0; i < 3; i++) out[i] = bodyVector_[i];
}

// The radius is computed but dropped, since only the direction matters. Either pointer may be
// null; the longitude is returned in both cases. A vector of (0, 1, 0) gives longitude pi/2 and
// latitude 0.
double CPlanetFeature::getLonLat(double* longitude, double* latitude) const
{
    double lon, lat, radius;
    CartesianToSphericalOut(&lon, &lat, &radius, bodyVector_[0], bodyVector_[1], bodyVector_[2]);
    if (longitude) *longitude = lon;
    if (latitude) *latitude = lat;
    return lon;
}
