// An artificial Earth satellite (type 35): a solar-system body whose orbit comes from a mean
// element set propagated by SGP4 or SDP4, with up to four category codes.
#pragma once

#include "CPlanet.h"
#include "SGP4.h"

class CSatellite : public CPlanet {
public:
    static constexpr int kCategorySlots = 4;

    explicit CSatellite(int type);
    ~CSatellite() override = default;

    // The planet record, then B*, the mean-motion derivatives, the deep-space flag and, when four
    // bytes remain, the category codes.
    size_t readRecord(const uint8_t* bytes, size_t length, bool swap) override;
    size_t writeRecord(uint8_t* bytes, size_t length, bool swap) override;
    // After the planet keys: "Primary" (default 3), "Bstar", "Xndt2o", "Xndd6o", "Deep", "Category".
    bool readFromCSettings(const CSettings* list) override;
    bool writeToCSettings(CSettings* list) override;

    virtual bool isDeepSpace();
    // Stores the code in the first empty slot; false when all four are used.
    virtual bool addCategory(int code);
    virtual bool hasCategory(int code);
    virtual bool setCategory(int slot, int code);
    virtual int getCategory(int slot);
    virtual void getElements(SatelliteElements* out);
    virtual void setElements(const SatelliteElements* in);
    // The model's working state, for the model the elements call for; null for the other.
    virtual SGP4State* getNearEarthState();
    virtual SDP4State* getDeepSpaceState();

private:
    void clearState();

    float bstar_ = 0;
    float meanMotionDot_ = 0;
    float meanMotionDotDot_ = 0;
    uint8_t deepSpace_ = 0;
    uint8_t categories_[kCategorySlots] = {0, 0, 0, 0};
    SGP4State nearEarthState_;
    SDP4State deepSpaceState_;
};
