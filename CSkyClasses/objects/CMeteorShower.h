// A meteor shower (type 42): its radiant is the object's direction; it carries its activity and
// the orbit of its parent body.
#pragma once

#include "CSkyObjectWithName.h"

class CMeteorShower : public CSkyObjectWithName {
public:
    // AMS classes: 1 "I - Major Shower" to 4 "IV - Weak Shower", 0 none.
    static constexpr uint8_t kNoPeakHour = 0xFF;

    explicit CMeteorShower(int type);
    ~CMeteorShower() override;

    // Record: type, name, abbreviation, parent body, IAU number (uint16), AMS class, peak hour,
    // peak solar longitude, magnitude, entry velocity, peak rate, radiant (3 floats), q e i w node.
    size_t readRecord(const uint8_t* bytes, size_t length, bool swap) override;
    size_t writeRecord(uint8_t* bytes, size_t length, bool swap) override;

    virtual const char* getAbbreviation();
    virtual const char* getParentBody();
    virtual uint16_t getIAUNumber();
    virtual uint8_t getAMSClass();
    virtual uint8_t getPeakHour();
    virtual float getPeakSolarLongitude();
    virtual float getEntryVelocity();
    virtual float getPeakRate();
    virtual double getPerihelionDistance();
    virtual double getEccentricity();
    virtual double getInclination();
    virtual double getPerihelionArgument();
    virtual double getAscendingNode();

    // A peak hour of 24 or more means the shower has none.
    bool hasPeakHour() { return getPeakHour() < 24; }
    // A negative peak rate marks a shower whose rate varies from year to year.
    bool hasVariableRate() { return getPeakRate() < 0; }

private:
    char* abbreviation_ = nullptr;
    char* parentBody_ = nullptr;
    uint16_t iauNumber_ = 0;
    uint8_t amsClass_ = 0;
    uint8_t peakHour_ = kNoPeakHour;
    float peakSolarLongitude_;
    float entryVelocity_;
    float peakRate_;
    double orbit_[5];  // q (AU), e, i, argument of perihelion, ascending node (radians)
};
