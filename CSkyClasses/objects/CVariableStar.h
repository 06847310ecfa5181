// A star with a variable part (types 6 and 7, and the variable double and binary stars):
// magnitude range, period, epoch of maximum and the variability type.
#pragma once

#include "CStar.h"

class CVariableStar : public virtual CStar {
public:
    explicit CVariableStar(int type) : CStar(type) {}

    virtual void setVariabilityType(const char* text);
    // The variable part of a record at position; returns the position after it.
    virtual size_t readVariablePart(const uint8_t* bytes, size_t position, size_t length, bool swap);
    virtual size_t writeVariablePart(uint8_t* bytes, size_t position, size_t length, bool swap);
    ~CVariableStar() override;
    size_t readRecord(const uint8_t* bytes, size_t length, bool swap) override;
    size_t writeRecord(uint8_t* bytes, size_t length, bool swap) override;
    bool readFromCSettings(const CSettings* list) override;
    bool writeToCSettings(CSettings* list) override;
    // The variable keys alone ("Minmag", "Maxmag", "Period", "Epoch", "Vartype").
    virtual void readVariableSettings(const CSettings* list);
    virtual void writeVariableSettings(CSettings* list);
    virtual float getMinMagnitude();
    virtual float getMaxMagnitude();
    virtual float getPeriod();
    // Julian date of the epoch; +inf when unknown.
    virtual double getEpoch();
    virtual const char* getVariabilityType();

protected:
    // The variable part's fields in record order, for reading and writing alike.
    template <typename Io>
    void variableFields(Io& io);

    int16_t minMagnitude_ = kUnknownMagnitude;
    int16_t maxMagnitude_ = kUnknownMagnitude;
    float period_ = kUnknownFloat;
    float epoch_ = kUnknownFloat;  // Julian date - 2451545.0
    char* variabilityType_ = nullptr;
};
