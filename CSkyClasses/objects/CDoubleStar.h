// A star with a double-star part (type 2, and the binary and variable double stars): the
// companion's magnitude, separation and position angle with its epoch, and the components.
#pragma once

#include "CStar.h"

class CDoubleStar : public virtual CStar {
public:
    explicit CDoubleStar(int type) : CStar(type) {}

    virtual void setComponents(const char* text);
    // The double-star part of a record at position; returns the position after it.
    virtual size_t readDoublePart(const uint8_t* bytes, size_t position, size_t length, bool swap);
    virtual size_t writeDoublePart(uint8_t* bytes, size_t position, size_t length, bool swap);
    ~CDoubleStar() override;
    size_t readRecord(const uint8_t* bytes, size_t length, bool swap) override;
    size_t writeRecord(uint8_t* bytes, size_t length, bool swap) override;
    bool readFromCSettings(const CSettings* list) override;
    bool writeToCSettings(CSettings* list) override;
    virtual float getCompanionMagnitude();
    virtual float getSeparation();
    virtual float getPositionAngle();
    virtual float getPositionAngleEpoch();
    virtual const char* getComponents();

protected:
    // The double-star keys alone ("Commag", "Sep", "Pa", "Pa_epoch", "Components").
    void readDoubleSettings(const CSettings* list);
    void writeDoubleSettings(CSettings* list);
    // The double-star part's fields in record order, for reading and writing alike.
    template <typename Io>
    void doubleFields(Io& io);

    char* components_ = nullptr;
    float separation_ = kUnknownFloat;
    float positionAngle_ = kUnknownFloat;
    float positionAngleEpoch_ = kUnknownFloat;
    int16_t companionMagnitude_ = kUnknownMagnitude;
};
