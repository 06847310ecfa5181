/*
 * Keeps a satellite's mean elements on top of the planet members and converts them between the
 * binary record, the settings list and the SatelliteElements structure used by the orbit models.
 * The deep-space flag decides which of the two model states callers may use. Those states are
 * working memory that belongs to one element set, so the constructor and the three loading paths
 * finish by zeroing them.
 */
#include "CSatellite.h"

#include "CSettings.h"
#include "MinorBodyOrbits.h"
#include "ObjectSettingsFields.h"
#include "RecordVectors.h"
#include "SkyMath.h"

#include <cstdio>
#include <cstring>

namespace {
// Earth's GM in Earth radii cubed per minute squared (the square of the models' XKE).
constexpr double kEarthGM = 0.005530438210224439;
}  // namespace

CSatellite::CSatellite(int type) : CPlanet(type)
{
    // Body 3 is the default primary; readFromCSettings falls back to the same number and
    // writeToCSettings leaves it out.
    primary_ = 3;
    clearState();
}

// Zeroes both states, not just the one in use, because the deep-space flag may have changed with
// the new elements.
void CSatellite::clearState()
{
    memset(&nearEarthState_, 0, sizeof nearEarthState_);
    memset(&deepSpaceState_, 0, sizeof deepSpaceState_);
}

size_t CSatellite::readRecord(const uint8_t* bytes, size_t length, bool swap)
{
    // The planet part comes first and its end position is where this part begins, so
    // readPlanetPart has to run before the satellite's own fields are read.
    size_t position = ReadRecordPart(bytes, readPlanetPart(bytes, length, swap), length, swap, [this](RecordReader& r) {
        bstar_ = r.read<float>(bstar_);
        meanMotionDot_ = r.read<float>(meanMotionDot_);
        meanMotionDotDot_ = r.read<float>(meanMotionDotDot_);
        deepSpace_ = r.read<uint8_t>(deepSpace_);
        // Records written before the categories end here.
        if (r.remaining() >= kCategorySlots)
            for (uint8_t& category : categories_) category = r.read<uint8_t>(0);
    });
    clearState();
    return position;
}

size_t CSatellite::writeRecord(uint8_t* bytes, size_t length, bool swap)
{
    return WriteRecordPart(bytes, writePlanetPart(bytes, length, swap), length, swap, [this](RecordWriter& w) {
        w.write<float>(bstar_);
        w.write<float>(meanMotionDot_);
        w.write<float>(meanMotionDotDot_);
        w.write<uint8_t>(deepSpace_);
        for (uint8_t category : categories_) w.write<uint8_t>(category);
    });
}

bool CSatellite::readFromCSettings(const CSettings* list)
{
    if (!readPlanetSettings(list)) return false;
    primary_ = CSettings::getInt(list, "Primary", 0, 3);
    bstar_ = ReadFloatSetting(list, "Bstar", 0);
    meanMotionDot_ = ReadFloatSetting(list, "Xndt2o", 0);
    meanMotionDotDot_ = ReadFloatSetting(list, "Xndd6o", 0);
    deepSpace_ = static_cast<uint8_t>(CSettings::getInt(list, "Deep", 0, 0));
    for (int i = 0; i < kCategorySlots; i++)
        categories_[i] = static_cast<uint8_t>(CSettings::getInt(list, "Category", i, 0));
    clearState();
    return true;
}

bool CSatellite::writeToCSettings(CSettings* list)
{
    if (!writePlanetSettings(list)) return false;
    if (primary_ != 3) CSettings::appendInt(list, "Primary", primary_);
    if (bstar_ != 0) CSettings::appendDouble(list, "Bstar", bstar_);
    if (meanMotionDot_ != 0) CSettings::appendDouble(list, "Xndt2o", meanMotionDot_);
    if (meanMotionDotDot_ != 0) CSettings::appendDouble(list, "Xndd6o", meanMotionDotDot_);
    if (deepSpace_ != 0) CSettings::appendInt(list, "Deep", deepSpace_);
    // Empty slots are skipped, so gaps close up: slots 5, 0, 7, 0 are saved as 5 and 7 and load as
    // 5, 7, 0, 0. The signed cast writes a stored byte of 255 as -1.
    for (uint8_t category : categories_)
        if (category != 0) CSettings::appendInt(list, "Category", static_cast<int8_t>(category));
    return true;
}

bool CSatellite::isDeepSpace() { return deepSpace_ != 0; }

// Zero marks a free slot, so adding code 0 returns true but leaves the slot free. Duplicates are
// not looked for.
bool CSatellite::addCategory(int code)
{
    for (uint8_t& category : categories_) {
        if (category == 0) {
            category = static_cast<uint8_t>(code);
            return true;
        }
    }
    return false;
}

// Bytes are compared as signed numbers, so only codes from -128 to 127 can match. Asking for 0
// tells whether a slot is still free.
bool CSatellite::hasCategory(int code)
{
    for (uint8_t category : categories_)
        if (static_cast<int8_t>(category) == code) return true;
    return false;
}

bool CSatellite::setCategory(int slot, int code)
{
    if (slot < 0 || slot >= kCategorySlots) return false;
    categories_[slot] = static_cast<uint8_t>(code);
    return true;
}

int CSatellite::getCategory(int slot)
{
    return slot >= 0 && slot < kCategorySlots ? static_cast<int8_t>(categories_[slot]) : 0;
}

void CSatellite::getElements(SatelliteElements* out)
{
    if (!out) return;
    // Starting from zeros leaves the designator empty when the designation does not have the
    // expected form.
    memset(out, 0, sizeof *out);
    // "1998-067A" becomes the two-line form "98067A".
    int year = 0, launch = 0;
    char piece = 0;
    // All three parts must be found. For "2004-012A" the year 2004 becomes 4, and the padding
    // makes the result "04012A".
    if (sscanf(getDesignation(), "%4d-%3d%c", &year, &launch, &piece) == 3 && launch != 0 && piece != 0)
        snprintf(out->designator, sizeof out->designator, "%02d%03d%c", year < 2000 ? year - 1900 : year - 2000, launch,
                 piece);
    getName(out->name, sizeof out->name);
    out->catalogueNumber = number_;
    out->epoch = elements_[kT];
    out->inclination = elements_[kI];
    out->ascendingNode = elements_[kNode];
    out->eccentricity = elements_[kE];
    out->argumentOfPerigee = elements_[kW];
    out->meanAnomaly = elements_[kM];
    // The object keeps the motion per day and the models want it per minute: 90 a day becomes 90 /
    // 1440 = 0.0625. setElements multiplies by the same factor.
    out->meanMotion = meanMotion_ / kMinutesPerDay;
    out->bstar = bstar_;
    out->meanMotionDot = meanMotionDot_;
    out->meanMotionDotDot = meanMotionDotDot_;
}

void CSatellite::setElements(const SatelliteElements* in)
{
    if (!in) return;
    // "98067A" becomes "1998-067A"; two-digit years below 57 are of this century.
    int year = 0, launch = 0;
    char piece = 0;
    if (sscanf(in->designator, "%2d%3d%c", &year, &launch, &piece) == 3 && launch != 0 && piece != 0) {
        char designation[32];
        // The turning point in numbers: 56 gives 2056 and 57 gives 1957.
        snprintf(designation, sizeof designation, "%04d-%03d%c", year < 57 ? year + 2000 : year + 1900, launch, piece);
        setDesignation(designation);
    }
    // The name field may fill its array with no terminator, so the copy has one extra byte for it.
    char name[sizeof in->name + 1];
    memcpy(name, in->name, sizeof in->name);
    name[sizeof in->name] = '\0';
    setName(name);
    number_ = in->catalogueNumber;
    primary_ = 3;
    elements_[kT] = in->epoch;
    // kEarthGM makes the result come out in Earth radii, which are then turned into kilometres and
    // astronomical units. It needs the motion in radians per minute: about 0.0743669 with
    // eccentricity 0 gives 1 Earth radius.
    elements_[kQ] = PericentreDistance(kEarthGM, in->meanMotion, in->eccentricity) * kWGS72EarthRadiusKm / kKmPerAU;
    elements_[kE] = in->eccentricity;
    elements_[kI] = in->inclination;
    elements_[kW] = in->argumentOfPerigee;
    elements_[kNode] = in->ascendingNode;
    elements_[kM] = in->meanAnomaly;
    meanMotion_ = in->meanMotion * kMinutesPerDay;
    slope_ = kUnknownField;
    color_ = 0;
    mass_ = 0;
    bstar_ = static_cast<float>(in->bstar);
    meanMotionDot_ = static_cast<float>(in->meanMotionDot);
    meanMotionDotDot_ = static_cast<float>(in->meanMotionDotDot);
    // The flag is taken from the elements themselves, and must be set before a state is asked for,
    // since it selects the one handed out.
    deepSpace_ = SGP4IsDeepSpace(in) ? 1 : 0;
    clearState();
}

// Exactly one of these two getters returns a pointer at a given time. It points into this object,
// so it must not be freed or used after the object is gone.
SGP4State* CSatellite::getNearEarthState() { return deepSpace_ == 0 ? &nearEarthState_ : nullptr; }
SDP4State* CSatellite::getDeepSpaceState() { return deepSpace_ != 0 ? &deepSpaceState_ : nullptr; }
