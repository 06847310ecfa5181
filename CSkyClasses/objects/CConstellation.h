// A constellation (type 40) or asterism (type 41) from the constellation catalogue: its names,
// its table number, the circle that encloses it and its boundary outline as J2000 unit vectors.
// Failure: false (index out of range or out of memory); see README.md.
#pragma once

#include "CSkyObjectWithName.h"

class CConstellation : public CSkyObjectWithName {
public:
    explicit CConstellation(int type) : CSkyObjectWithName(type) {}
    ~CConstellation() override;

    // Record: type, number (int32), name, abbreviation, genitive, extra name, direction (3 floats),
    // angular diameter (float, radians), point count N (int32), N points of three floats.
    size_t readRecord(const uint8_t* bytes, size_t length, bool swap) override;
    size_t writeRecord(uint8_t* bytes, size_t length, bool swap) override;

    // The name through the engine language, looked up once and kept.
    virtual const char* getLocalizedName();
    virtual const char* getAbbreviation();
    virtual const char* getGenitive();
    virtual const char* getExtraName();
    virtual int32_t getNumber();
    // A constellation (not an asterism) of the zodiac.
    virtual bool isZodiacal();
    virtual float getAngularDiameter();
    virtual void setAngularDiameter(float radians);
    virtual int32_t getPointCount();
    // Point access by index 0 to count - 1 (insert: 0 to count); false outside it or when memory
    // runs out, leaving the outline unchanged. Words are the raw bit patterns of the three floats.
    virtual bool getPointWords(int index, uint32_t* words);
    virtual bool getPoint(int index, double* point);
    virtual bool setPointWords(int index, const uint32_t* words);
    virtual bool insertPoint(int index, const uint32_t* words);
    virtual bool removePoint(int index);
    // The largest angle between two points of the outline; 0 for fewer than two points.
    virtual float getMaxPointSeparation();

    void setNumber(int32_t number) { number_ = number; }
    void setTexts(const char* abbreviation, const char* genitive, const char* extraName);

private:
    int32_t number_ = 0;
    char* abbreviation_ = nullptr;
    char* genitive_ = nullptr;
    char* extraName_ = nullptr;
    char* localizedName_ = nullptr;
    float angularDiameter_ = 0;
    int32_t pointCount_ = 0;
    float* points_ = nullptr;  // pointCount_ x 3
};
