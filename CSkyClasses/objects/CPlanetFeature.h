// A named feature on the surface of a planet or moon (type 39): crater, mare, mountain, landing
// site, city on the Earth. Its position is a unit vector fixed to its body.
#pragma once

#include "CSkyObjectWithName.h"

class CPlanetFeature : public CSkyObjectWithName {
public:
    explicit CPlanetFeature(int type) : CSkyObjectWithName(type) {}
    ~CPlanetFeature() override;

    size_t readRecord(const uint8_t* bytes, size_t length, bool swap) override;
    size_t writeRecord(uint8_t* bytes, size_t length, bool swap) override;
    // After the name: "Pxyz" (required), "Feature_type", "Name_origin", "Planet_index", "Diameter".
    bool readFromCSettings(const CSettings* list) override;
    bool writeToCSettings(CSettings* list) override;

    const char* getNameOrigin() const { return nameOrigin_ ? nameOrigin_ : ""; }
    int getFeatureType() const { return featureType_; }
    // Index of the feature's body among the objects of the solar-system catalogue's top region.
    int getPlanetIndex() const { return planetIndex_; }
    // Kilometres; the population for a city.
    float getDiameter() const { return diameter_; }
    void getBodyVector(double* out) const;
    // Body-fixed longitude in [0, 2 pi) (returned) and latitude, radians.
    double getLonLat(double* longitude, double* latitude) const;

private:
    char* nameOrigin_ = nullptr;
    uint8_t featureType_ = 0;
    uint16_t planetIndex_ = 0;
    float diameter_ = 0;
    float bodyVector_[3] = {0, 0, 0};
};

// Name and definition of a feature type code (planetary nomenclature descriptor terms 1 to 56,
// additions 100 to 103); "" for a code not in the table.
const char* FeatureTypeName(int code);
const char* FeatureTypeDescription(int code);
