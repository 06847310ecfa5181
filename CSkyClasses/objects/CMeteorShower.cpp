/*
 * Keeps a meteor shower's data and moves it to and from a binary record. readRecord and
 * writeRecord are mirror images: the same fields with the same widths in the same order, so a
 * change to one must be made in the other. Name, magnitude and radiant go through the inherited
 * accessors, while the rest lives in members of this class.
 */
#include "CMeteorShower.h"

#include "RecordFields.h"

#include <cmath>
#include <cstdlib>

// Infinity stands for a value not known. It also keeps hasVariableRate false for a new shower,
// since only a negative rate counts as variable.
CMeteorShower::CMeteorShower(int type)
    : CSkyObjectWithName(type),
      peakSolarLongitude_(INFINITY),
      entryVelocity_(INFINITY),
      peakRate_(INFINITY),
      orbit_{INFINITY, INFINITY, INFINITY, INFINITY, INFINITY}
{}

// Only the two texts replaced through ReplaceOwnedText are released here; the name is set through
// the inherited setName and is not this class's to free.
CMeteorShower::~CMeteorShower()
{
    free(abbreviation_);
    free(parentBody_);
}

size_t CMeteorShower::readRecord(const uint8_t* bytes, size_t length, bool swap)
{
    RecordReader r(bytes, length, swap);
    type_ = r.read<uint8_t>(type_);
    setName(r.readString());
    ReplaceOwnedText(&abbreviation_, r.readString());
    ReplaceOwnedText(&parentBody_, r.readString());
    iauNumber_ = r.read<uint16_t>(0);
    amsClass_ = r.read<uint8_t>(0);
    peakHour_ = r.read<uint8_t>(kNoPeakHour);
    peakSolarLongitude_ = r.read<float>(INFINITY);
    setMagnitude(r.read<float>(INFINITY));
    entryVelocity_ = r.read<float>(INFINITY);
    peakRate_ = r.read<float>(INFINITY);
    // The direction is held by the base class, so its three floats are gathered here and handed
    // over in one call.
    float radiant[3];
    for (float& v : radiant) v = r.read<float>(INFINITY);
    setPositionFloat(radiant);
    for (double& v : orbit_) v = r.read<double>(INFINITY);
    return r.position();
}

size_t CMeteorShower::writeRecord(uint8_t* bytes, size_t length, bool swap)
{
    RecordWriter w(bytes, length, swap);
    w.write<uint8_t>(type_);
    w.writeString(getNameText());
    // The getters turn a null pointer into an empty string, so an unset text still takes its place
    // in the record.
    w.writeString(getAbbreviation());
    w.writeString(getParentBody());
    w.write<uint16_t>(iauNumber_);
    w.write<uint8_t>(amsClass_);
    w.write<uint8_t>(peakHour_);
    w.write<float>(peakSolarLongitude_);
    w.write<float>(getMagnitude());
    w.write<float>(entryVelocity_);
    w.write<float>(peakRate_);
    float radiant[3];
    getPositionFloat(radiant);
    for (float v : radiant) w.write<float>(v);
    for (double v : orbit_) w.write<double>(v);
    return w.position();
}

const char* CMeteorShower::getAbbreviation() { return abbreviation_ ? abbreviation_ : ""; }
const char* CMeteorShower::getParentBody() { return parentBody_ ? parentBody_ : ""; }
uint16_t CMeteorShower::getIAUNumber() { return iauNumber_; }
uint8_t CMeteorShower::getAMSClass() { return amsClass_; }
uint8_t CMeteorShower::getPeakHour() { return peakHour_; }
float CMeteorShower::getPeakSolarLongitude() { return peakSolarLongitude_; }
float CMeteorShower::getEntryVelocity() { return entryVelocity_; }
float CMeteorShower::getPeakRate() { return peakRate_; }
// The orbit getters rely on the order of orbit_, which is also the order the five doubles have in
// the record.
double CMeteorShower::getPerihelionDistance() { return orbit_[0]; }
double CMeteorShower::getEccentricity() { return orbit_[1]; }
double CMeteorShower::getInclination() { return orbit_[2]; }
double CMeteorShower::getPerihelionArgument() { return orbit_[3]; }
double CMeteorShower::getAscendingNode() { return orbit_[4]; }
