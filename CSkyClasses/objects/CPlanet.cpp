/*
 * Holds one solar-system body and converts it between binary records, settings lists and the
 * values the rest of the engine asks for. The record and settings functions fill the same members:
 * identity, orbital elements, and photometric and physical values. The orbit getters derive their
 * results from the elements on each call. Distances and the phase angle instead use the
 * heliocentric vector, which stays infinite until setHeliocentricPosition is called. The object
 * also owns its designation, orientation, trajectory table, segment chain, model and texture name,
 * and releases them in the destructor.
 */
#include "CPlanet.h"

#include "CSettings.h"
#include "EngineStrings.h"
#include "ObjectSettingsFields.h"
#include "Photometry.h"
#include "RecordVectors.h"
#include "SkyMath.h"
#include "SolarSystemBodies.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The keys stand in the order of the element enum (kT to kM), because the settings loops use one
// index for both arrays.
const char* const kElementKeysCPlanet[] = {"T", "Q", "E", "I", "W", "N", "M"};

// A row is found by type and number together, since numbers repeat between types: 4 occurs under
// both 30 and 33. A flattening of 0.0979624 means an axis of about 0.902 times the longest one.
struct BodyShape {
    int type, number;
    double equatorial, polar;
};

// Flattenings (1 - axis / longest axis) of the bodies whose figure the chart draws.
const BodyShape kShapes[] = {
    {30, 3, 0, 0.0033528131778969143},
    {30, 4, 0, 0.0064763},
    {30, 5, 0, 0.0648744},
    {30, 6, 0, 0.0979624},
    {30, 7, 0, 0.0229273},
    {30, 8, 0, 0.0171},
    {31, 401, 0.16417910447761197, 0.31343283582089554},
    {31, 402, 0.18666666666666676, 0.30666666666666664},
    {31, 505, 0.41600000000000004, 0.488},
    {31, 607, 0.2615213770127707, 0.42976124375347025},
    {31, 609, 0.00822669104204754, 0.06946983546617924},
    {33, 1, 0.004144218814753464, 0.07666804807293826},
    {33, 4, 0.02689486552567233, 0.22039818372336717},
};

// The moons drawn as major bodies.
bool IsMajorMoon(int number)
{
    return number == 301 || number == 401 || number == 402 || (number >= 501 && number <= 504) ||
           (number >= 601 && number <= 609) || (number >= 701 && number <= 705) || number == 801 || number == 802 ||
           number == 901;
}

Vector3 ToVectorCPlanet(const double* v) { return Vector3{v[0], v[1], v[2]}; }

void CopyVectorCPlanet(double* out, const double* v)
{
    for (int i = 0; i < 3; i++) out[i] = v[i];
}

double ReadUnknownElement(const CSettings* list, const char* key)
{
    return CSettings::getDouble(list, key, 0, INFINITY);
}

}  // namespace

// Infinite limits make the validity span unbounded, and infinite elements mean not known. The
// remaining members have their defaults in the class definition.
CPlanet::CPlanet(int type)
    : CSkyObjectWithName(type),
      validFrom_(-INFINITY),
      validTo_(INFINITY),
      elements_{INFINITY, INFINITY, INFINITY, INFINITY, INFINITY, INFINITY, INFINITY},
      heliocentricPosition_{INFINITY, INFINITY, INFINITY},
      heliocentricVelocity_{INFINITY, INFINITY, INFINITY}
{}

CPlanet::~CPlanet()
{
    free(designation_);
    delete orientation_;
    // The delete functions take the pointer by value, so they can null the member and still
    // release what it pointed to.
    deleteTrajectoryData(trajectoryData_);
    deleteModel(model_);
    free(textureName_);
    // A count of 0 frees both point arrays and allocates nothing.
    allocateTrajectory(0, 0, 0);
}

// The read order is the record layout and must match writePlanetPart field by field. Numeric reads
// are handed the member's current value.
size_t CPlanet::readPlanetPart(const uint8_t* bytes, size_t length, bool swap)
{
    RecordReader r(bytes, length, swap);
    type_ = r.read<uint8_t>(type_);
    number_ = r.read<int32_t>(number_);
    setName(r.readString());
    setDesignation(r.readString());
    primary_ = r.read<int32_t>(primary_);
    validFrom_ = r.read<double>(validFrom_);
    validTo_ = r.read<double>(validTo_);
    ReadRecordArray(r, elements_, kElementCount);
    meanMotion_ = r.read<double>(meanMotion_);
    absoluteMagnitude_ = r.read<int16_t>(absoluteMagnitude_);
    slope_ = r.read<int16_t>(slope_);
    color_ = r.read<int16_t>(color_);
    diameter_ = r.read<float>(diameter_);
    mass_ = r.read<float>(mass_);
    // Spacecraft drawn at their true size rather than as points.
    if (type_ == kTypeSpacecraft) {
        const char* english = getNameInLanguage(0);
        if (strstr(english, "JWST") || strstr(english, "Artemis")) diameter_ = 0.05f;
    }
    return r.position();
}

size_t CPlanet::writePlanetPart(uint8_t* bytes, size_t length, bool swap)
{
    RecordWriter w(bytes, length, swap);
    w.write<uint8_t>(type_);
    w.write<int32_t>(number_);
    // The stored name is written, not getNameText(), which for planets and moons gives the
    // body-table name in the engine's language and would put a translation into the record.
    w.writeString(name_);
    w.writeString(designation_);
    w.write<int32_t>(primary_);
    w.write<double>(validFrom_);
    w.write<double>(validTo_);
    WriteRecordArray(w, elements_, kElementCount);
    w.write<double>(meanMotion_);
    w.write<int16_t>(absoluteMagnitude_);
    w.write<int16_t>(slope_);
    w.write<int16_t>(color_);
    w.write<float>(diameter_);
    w.write<float>(mass_);
    return w.position();
}

size_t CPlanet::readRecord(const uint8_t* bytes, size_t length, bool swap)
{
    return readPlanetPart(bytes, length, swap);
}

size_t CPlanet::writeRecord(uint8_t* bytes, size_t length, bool swap) { return writePlanetPart(bytes, length, swap); }

bool CPlanet::readPlanetSettings(const CSettings* list)
{
    if (!CSkyObject::readFromCSettings(list)) return false;
    // Presence is tested separately because getInt falls back to 0, which is also a valid number.
    // When this fails, the base fields have already been read, so the object is partly changed.
    if (!CSettings::getValue(list, "Number", 0)) return false;
    number_ = CSettings::getInt(list, "Number", 0, 0);
    // The designation must be set before it is compared with the name below.
    setDesignation(CSettings::getString(list, "Desig", 0, ""));
    // A body without a name of its own is written with its designation as its first name; read
    // back as its name, an unnamed comet would show as "C/2023 A3 (C/2023 A3)".
    if (designation_ && name_ && strcmp(name_, designation_) == 0) setName("");
    primary_ = CSettings::getInt(list, "Primary", 0, 0);
    validFrom_ = CSettings::getDouble(list, "Tstart", 0, -INFINITY);
    validTo_ = CSettings::getDouble(list, "Tend", 0, INFINITY);
    for (int i = 0; i < kElementCount; i++) elements_[i] = ReadUnknownElement(list, kElementKeysCPlanet[i]);
    meanMotion_ = CSettings::getDouble(list, "MM", 0, 0);
    absoluteMagnitude_ = ReadMagnitudeField(list, "H");
    slope_ = ReadMagnitudeField(list, "G");
    color_ = ReadMagnitudeField(list, "Color");
    diameter_ = ReadFloatSetting(list, "Diam", 0);
    mass_ = ReadFloatSetting(list, "Mass", 0);
    return true;
}

// A key is left out exactly when its value equals the default that readPlanetSettings uses for a
// missing key, such as 0 for "Primary" or infinity for an element. Changing a default on one side
// therefore requires the same change on the other.
bool CPlanet::writePlanetSettings(CSettings* list)
{
    if (!CSkyObject::writeToCSettings(list)) return false;
    // Always written: reading requires it, and the Sun's number is 0.
    CSettings::appendInt(list, "Number", number_);
    AppendNonEmptyText(list, "Desig", designation_);
    if (primary_ != 0) CSettings::appendInt(list, "Primary", primary_);
    AppendFiniteDouble(list, "Tstart", validFrom_);
    AppendFiniteDouble(list, "Tend", validTo_);
    for (int i = 0; i < kElementCount; i++)
        if (elements_[i] != INFINITY) CSettings::appendDouble(list, kElementKeysCPlanet[i], elements_[i]);
    if (meanMotion_ != 0) CSettings::appendDouble(list, "MM", meanMotion_);
    AppendMagnitudeField(list, "H", absoluteMagnitude_);
    AppendMagnitudeField(list, "G", slope_);
    AppendMagnitudeField(list, "Color", color_);
    if (diameter_ != 0) CSettings::appendDouble(list, "Diam", diameter_);
    if (mass_ != 0) CSettings::appendDouble(list, "Mass", mass_);
    return true;
}

bool CPlanet::readFromCSettings(const CSettings* list) { return readPlanetSettings(list); }
bool CPlanet::writeToCSettings(CSettings* list) { return writePlanetSettings(list); }

const char* CPlanet::getNameInLanguage(int language)
{
    if (type_ == kTypePlanet || type_ == kTypeMoon) {
        const char* name = SolarSystemBodyName(number_, language != 0);
        if (name) return name;
    }
    // The base version is named explicitly: the virtual getNameText of this class calls
    // getNameInLanguage, so calling it here would recurse without end.
    return CSkyObjectWithName::getNameText();
}

const char* CPlanet::getNameText() { return getNameInLanguage(GetEngineLanguage()); }

// The result is the caller's buffer, or the name pointer itself when there is no usable buffer.
const char* CPlanet::getName(char* buffer, size_t size)
{
    if (!buffer || size == 0) return getNameText();
    const char* name = getNameText();
    const char* designation = getDesignation();
    // Emptied first because the asteroid branch appends, and an asteroid without a number has
    // nothing printed before the append.
    buffer[0] = '\0';
    if (type_ == kTypeAsteroid) {
        if (number_ >= 1) snprintf(buffer, size, "(%d) ", number_);
        // An unnamed asteroid shows its designation in place of the name.
        SafeStrCat(buffer, *name ? name : designation, size);
    } else if (type_ == kTypeComet) {
        // A numbered comet joins its designation and name with a slash; an unnumbered one puts the
        // name in parentheses, or leaves them out when it has no name.
        if (number_ >= 1)
            snprintf(buffer, size, "%s/%s", designation, name);
        else if (*name)
            snprintf(buffer, size, "%s (%s)", designation, name);
        else
            SafeStrCopy(buffer, designation, size);
    } else {
        SafeStrCopy(buffer, name, size);
    }
    return buffer;
}

void CPlanet::setDesignation(const char* text) { ReplaceOwnedText(&designation_, text); }
void CPlanet::setCommonName(const char* text) { setName(text); }
const char* CPlanet::getDesignation() { return designation_ ? designation_ : ""; }
int32_t CPlanet::getNumber() { return number_; }
int32_t CPlanet::getPrimary() { return primary_; }
void CPlanet::setPrimary(int32_t number) { primary_ = number; }

void CPlanet::getValidity(double* from, double* to)
{
    if (from) *from = validFrom_;
    if (to) *to = validTo_;
}

void CPlanet::setValidity(double from, double to)
{
    validFrom_ = from;
    validTo_ = to;
}

double CPlanet::getEpoch() { return elements_[kT]; }
double CPlanet::getMeanAnomalyAtEpoch() { return elements_[kM]; }

// The anomaly grows linearly from its value at the epoch. With a motion of 0.01 radians per day
// and 6 radians at the epoch, 100 days later gives 7, which wraps to about 0.717. Orbits with e of
// 1 or more do not repeat, so their value keeps its sign and size.
double CPlanet::getMeanAnomaly(double jd)
{
    double m = (jd - elements_[kT]) * meanMotion_ + elements_[kM];
    return elements_[kE] < 1 ? NormalizeAngle2Pi(m) : m;
}

double CPlanet::getMeanMotion() { return meanMotion_; }
double CPlanet::getPerihelionDistance() { return elements_[kQ]; }

// Follows from q = a(1 - e): with q = 1 and e = 0.5 the result is 1.5 / 0.5 = 3. An open orbit has
// no aphelion, hence infinity.
double CPlanet::getAphelionDistance()
{
    double e = elements_[kE];
    return e < 1 ? (1 + e) * elements_[kQ] / (1 - e) : INFINITY;
}

// The result is positive for hyperbolas too: q = 1 gives 2 for both e = 0.5 and e = 1.5. A
// parabola would divide by zero and is given as infinity.
double CPlanet::getSemiMajorAxis()
{
    double e = elements_[kE], q = elements_[kQ];
    if (e < 1) return q / (1 - e);
    if (e > 1) return q / (e - 1);
    return INFINITY;
}

double CPlanet::getEccentricity() { return elements_[kE]; }
double CPlanet::getInclination() { return elements_[kI]; }
double CPlanet::getPerihelionArgument() { return elements_[kW]; }
double CPlanet::getAscendingNode() { return elements_[kNode]; }
// Magnitudes are kept in hundredths, so 1534 means 15.34. The unknown marker 32767 must be tested
// before dividing, or it would come out as 327.67.
float CPlanet::getAbsoluteMagnitudeH()
{
    return absoluteMagnitude_ == kUnknownField ? INFINITY : absoluteMagnitude_ / 100.0f;
}
float CPlanet::getSlopeG() { return slope_ == kUnknownField ? INFINITY : slope_ / 100.0f; }
float CPlanet::getColor() { return color_ == kUnknownField ? INFINITY : color_ / 100.0f; }

// The cast drops digits beyond the hundredths rather than rounding: 0.756 is stored as 75 and read
// back as 0.75. Infinity and NaN become the unknown marker.
void CPlanet::setColor(float value)
{
    color_ = std::isfinite(value) ? static_cast<int16_t>(value * 100) : kUnknownField;
}

float CPlanet::getDiameter() { return diameter_; }
void CPlanet::setDiameter(float kilometres) { diameter_ = kilometres; }

void CPlanet::getShape(double* out)
{
    if (!out) return;
    // Zeros come first, so a body missing from the table is reported as a sphere. The first entry
    // stays 0 because the longest axis is the reference for the other two.
    out[0] = out[1] = out[2] = 0;
    for (const BodyShape& shape : kShapes) {
        if (shape.type == type_ && shape.number == number_) {
            out[1] = shape.equatorial;
            out[2] = shape.polar;
        }
    }
}

float CPlanet::getMass() { return mass_; }

double CPlanet::getOrbitalPeriod()
{
    if (elements_[kE] >= 1) return INFINITY;
    return meanMotion_ > 0 ? kTwoPi / meanMotion_ : 0;
}

double CPlanet::getPerihelionTime() { return meanMotion_ > 0 ? elements_[kT] - elements_[kM] / meanMotion_ : INFINITY; }

double CPlanet::getNearestPerihelionTime(double jd)
{
    if (meanMotion_ <= 0) return INFINITY;
    double m = getMeanAnomaly(jd);
    // Folds the second half of the orbit to negative angles, so the coming perihelion is chosen
    // over the last one. An anomaly of 6 becomes about -0.283, and at 0.01 radians per day the
    // result is some 28 days after jd instead of 600 before it.
    if (elements_[kE] < 1 && m >= kPi) m -= kTwoPi;
    return jd - m / meanMotion_;
}

double* CPlanet::getHeliocentricPosition(double* out)
{
    // This pointer leads into the object: writing through it moves the body, and it is valid only
    // as long as the body exists.
    if (!out) return heliocentricPosition_;
    CopyVectorCPlanet(out, heliocentricPosition_);
    return out;
}

void CPlanet::setHeliocentricPosition(const double* position)
{
    if (position) CopyVectorCPlanet(heliocentricPosition_, position);
}

double* CPlanet::getHeliocentricVelocity(double* out)
{
    if (!out) return heliocentricVelocity_;
    CopyVectorCPlanet(out, heliocentricVelocity_);
    return out;
}

void CPlanet::setHeliocentricVelocity(const double* velocity)
{
    if (velocity) CopyVectorCPlanet(heliocentricVelocity_, velocity);
}

void CPlanet::getOrientation(Matrix3* out)
{
    if (!out) return;
    if (orientation_)
        MatrixCopy(out, orientation_);
    else
        MatrixIdentity(out);
}

// The matrix is allocated on the first call and reused afterwards, so the returned pointer stays
// the same until the destructor deletes it.
Matrix3* CPlanet::setOrientation(const Matrix3* m)
{
    if (!orientation_) orientation_ = new (std::nothrow) Matrix3;
    if (orientation_ && m) MatrixCopy(orientation_, m);
    return orientation_;
}

int CPlanet::getTrajectoryCount() { return trajectoryCount_; }
double CPlanet::getTrajectoryStart() { return trajectoryStart_; }
double CPlanet::getTrajectoryStep() { return trajectoryStep_; }

int CPlanet::allocateTrajectory(int count, double start, double step)
{
    free(trajectoryPositions_);
    free(trajectoryVelocities_);
    trajectoryPositions_ = trajectoryVelocities_ = nullptr;
    // The count drops to 0 together with the arrays, so the point functions refuse every index
    // while there is no storage.
    trajectoryCount_ = 0;
    if (count <= 0) return 0;
    // Each point takes three consecutive doubles in each array, so point i starts at 3 * i.
    trajectoryPositions_ = static_cast<double*>(calloc(static_cast<size_t>(count) * 3, sizeof(double)));
    trajectoryVelocities_ = static_cast<double*>(calloc(static_cast<size_t>(count) * 3, sizeof(double)));
    if (!trajectoryPositions_ || !trajectoryVelocities_) {
        // One of the two allocations may have succeeded; the nested call frees it and leaves the
        // table empty.
        allocateTrajectory(0, 0, 0);
        return -1;
    }
    trajectoryCount_ = count;
    trajectoryStart_ = start;
    trajectoryStep_ = step;
    return count;
}

bool CPlanet::getTrajectoryPoint(int index, double* position, double* velocity)
{
    if (index < 0 || index >= trajectoryCount_) return false;
    if (position) CopyVectorCPlanet(position, trajectoryPositions_ + 3 * index);
    if (velocity) CopyVectorCPlanet(velocity, trajectoryVelocities_ + 3 * index);
    return true;
}

// Either vector may be null to leave that half of the point unchanged. The return value tells only
// whether the index exists.
bool CPlanet::setTrajectoryPoint(int index, const double* position, const double* velocity)
{
    if (index < 0 || index >= trajectoryCount_) return false;
    if (position) CopyVectorCPlanet(trajectoryPositions_ + 3 * index, position);
    if (velocity) CopyVectorCPlanet(trajectoryVelocities_ + 3 * index, velocity);
    return true;
}

TrajectorySegment* CPlanet::getTrajectoryData() { return trajectoryData_; }

void CPlanet::setTrajectoryData(TrajectorySegment* data)
{
    // The body takes over the chain. Setting the chain it already holds must not release it, hence
    // the comparison.
    if (data != trajectoryData_) deleteTrajectoryData(trajectoryData_);
    trajectoryData_ = data;
}

void CPlanet::deleteTrajectoryData(TrajectorySegment* data)
{
    // The member is cleared when its own chain is deleted, so that it does not point to freed
    // segments. Another chain can be released without touching it.
    if (data == trajectoryData_) trajectoryData_ = nullptr;
    while (data) {
        // The link is read before the segment that contains it is freed.
        TrajectorySegment* next = data->next;
        free(data->payload);
        free(data);
        data = next;
    }
}

void* CPlanet::getModel() { return model_; }

// Ownership passes to the body, so the model must come from malloc. Setting the same pointer again
// keeps it, and null releases the current one.
void CPlanet::setModel(void* model)
{
    if (model != model_) deleteModel(model_);
    model_ = model;
}

void CPlanet::deleteModel(void* model)
{
    if (model == model_) model_ = nullptr;
    free(model);
}

double CPlanet::distanceToVector(const double* position)
{
    Vector3 a = ToVectorCPlanet(heliocentricPosition_), b = ToVectorCPlanet(position);
    return VectorDistance(&a, &b);
}

double CPlanet::distanceToBody(CPlanet* other) { return distanceToVector(other->heliocentricPosition_); }

double CPlanet::getSunDistance()
{
    Vector3 v = ToVectorCPlanet(heliocentricPosition_);
    return VectorLength(&v);
}

double CPlanet::getAngularRadius()
{
    if (!std::isfinite(diameter_)) return 0;
    // The diameter is in kilometres and distance_ in astronomical units, so the distance is
    // converted before the two are combined.
    return AngularRadius(diameter_ / 2.0, distance_ * kKmPerAU);
}

double CPlanet::getAngularDiameter()
{
    if (!std::isfinite(diameter_)) return 0;
    return AngularDiameter(diameter_, distance_ * kKmPerAU);
}

// Both vectors point toward the body, one from the Sun and one from the observer. Reversing both
// leaves the angle between them unchanged, so it equals the angle at the body between the Sun and
// the observer.
double CPlanet::getPhaseAngle()
{
    Vector3 sunToBody = ToVectorCPlanet(heliocentricPosition_), direction = ToVectorCPlanet(position_);
    return AngleBetween(&sunToBody, &direction);
}

double CPlanet::getIlluminatedFraction() { return IlluminatedFraction(getPhaseAngle()); }

bool CPlanet::isMajorBody()
{
    switch (type_) {
    case kTypePlanet: return true;
    case kTypeMoon: return IsMajorMoon(number_);
    case kTypeAsteroid:
        // The stored magnitude is in hundredths, so the limit is 10.00, and an unknown one (32767)
        // never passes. One condition is enough: asteroid 5000 qualifies with a magnitude of 9.50
        // or a diameter of 12 km.
        return (number_ >= 1 && number_ <= 1999) || absoluteMagnitude_ < 1000 ||
               (std::isfinite(diameter_) && diameter_ > 10);
    // A numbered comet always qualifies. Others need a magnitude of 7.49 or brighter and an epoch
    // after the given date; an epoch not known is infinite and passes the date test.
    case kTypeComet: return number_ > 0 || (absoluteMagnitude_ <= 749 && elements_[kT] > 2415020.31352);
    default: return false;
    }
}

// Names the same bodies as getAtmosphereHeight, so a body added to one must be added to the other.
bool CPlanet::hasAtmosphere()
{
    return (type_ == kTypeMoon && number_ == 606) || (type_ == kTypePlanet && number_ >= 2 && number_ <= 4);
}

double CPlanet::getAtmosphereHeight(double scale)
{
    if (type_ == kTypeMoon && number_ == 606) return 200 * scale;
    if (type_ != kTypePlanet) return 0;
    switch (number_) {
    case 2: return 350 * scale;
    case 3: return 200 * scale;
    case 4: return 150 * scale;
    default: return 0;
    }
}

void CPlanet::setTextureName(const char* text)
{
    // Without this test, passing the stored pointer back in would free the text before it is
    // copied.
    if (text == textureName_) return;
    free(textureName_);
    textureName_ = text ? strdup(text) : nullptr;
}
