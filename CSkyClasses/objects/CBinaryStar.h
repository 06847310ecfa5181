// A double star with an orbit (types 3 and 5): the seven orbit elements and where the record of
// its primary star lies in the same catalogue file.
#pragma once

#include "CDoubleStar.h"

class CBinaryStar : public virtual CDoubleStar {
public:
    explicit CBinaryStar(int type) : CStar(type), CDoubleStar(type) {}

    // The binary part of a record at position; returns the position after it.
    virtual size_t readBinaryPart(const uint8_t* bytes, size_t position, size_t length, bool swap);
    virtual size_t writeBinaryPart(uint8_t* bytes, size_t position, size_t length, bool swap);
    size_t readRecord(const uint8_t* bytes, size_t length, bool swap) override;
    size_t writeRecord(uint8_t* bytes, size_t length, bool swap) override;
    bool readFromCSettings(const CSettings* list) override;
    bool writeToCSettings(CSettings* list) override;
    virtual float getPeriastronYear();
    virtual float getOrbitPeriod();
    virtual float getOrbitSemiMajorAxis();
    virtual float getOrbitEccentricity();
    virtual float getOrbitInclination();
    virtual float getPeriastronArgument();
    virtual float getNodeAngle();
    virtual int32_t getPrimaryRegion();
    virtual void setPrimaryRegion(int32_t region);
    virtual uint16_t getPrimaryIndex();
    virtual void setPrimaryIndex(uint16_t index);
    ~CBinaryStar() override = default;

protected:
    // The binary keys alone ("T" to "N", "PrimaryRegion", "PrimaryIndex").
    void readBinarySettings(const CSettings* list);
    void writeBinarySettings(CSettings* list);
    // The binary part's fields in record order, for reading and writing alike.
    template <typename Io>
    void binaryFields(Io& io);

    // T (year of periastron), P (years), A (radians), E, I, W, N (radians).
    enum { kT, kP, kA, kE, kI, kW, kN, kElementCount };
    float elements_[kElementCount] = {kUnknownFloat, kUnknownFloat, kUnknownFloat, kUnknownFloat,
                                      kUnknownFloat, kUnknownFloat, kUnknownFloat};
    int32_t primaryRegion_ = -1;
    uint16_t primaryIndex_ = 0xFFFF;
};
