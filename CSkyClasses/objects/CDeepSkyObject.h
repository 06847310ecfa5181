// A deep-sky object (types 10 to 29): a star part whose names and numbers are deep-sky ones and
// whose spectral type holds the morphology, plus apparent size, orientation and outlines.
// Failure: +infinity (a value not known); see README.md.
#pragma once

#include "CDeepSkyContour.h"
#include "CStar.h"

class CDeepSkyObject : public CStar {
public:
    explicit CDeepSkyObject(int type) : CStar(type) {}
    ~CDeepSkyObject() override;

    // With outlines, the centre of the largest one; otherwise the computed direction.
    double* getPosition(double* out) override;
    float* getPositionFloat(float* out) override;
    size_t readRecord(const uint8_t* bytes, size_t length, bool swap) override;
    size_t writeRecord(uint8_t* bytes, size_t length, bool swap) override;
    bool readFromCSettings(const CSettings* list) override;
    bool writeToCSettings(CSettings* list) override;
    // Names, then every catalogue number in long form; without a buffer an engine-wide one.
    const char* getName(char* buffer, size_t size) override;
    // Physical size: distance x major size in radians (parsecs); +inf when either is unknown.
    float getRadius() override;

    // Major and minor sizes in arcseconds (0 unknown); orientation in tenths of a degree (0xFFFF unknown).
    virtual uint16_t getMajorSize();
    virtual uint16_t getMinorSize();
    virtual uint16_t getSizeAngle();
    virtual const char* getMorphology();
    virtual int getContourCount();
    virtual CDeepSkyContour* getContour(int index);
    // A new empty outline at the end of the list; null when memory runs out.
    virtual CDeepSkyContour* addContour();
    virtual void clearContours();
    // The outline of greatest radius (the last of equal ones), or null.
    virtual CDeepSkyContour* getLargestContour();

protected:
    uint16_t size1_ = 0;
    uint16_t size2_ = 0;
    uint16_t positionAngle_ = 0xFFFF;
    int32_t contourCount_ = 0;
    CDeepSkyContour** contours_ = nullptr;
    CDeepSkyContour* largestContour_ = nullptr;
};
