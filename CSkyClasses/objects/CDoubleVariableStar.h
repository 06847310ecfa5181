// A double star whose primary is variable (type 4): one star part, one double and one variable part.
#pragma once

#include "CDoubleStar.h"
#include "CVariableStar.h"

class CDoubleVariableStar : public CDoubleStar, public CVariableStar {
public:
    explicit CDoubleVariableStar(int type) : CStar(type), CDoubleStar(type), CVariableStar(type) {}
    ~CDoubleVariableStar() override = default;
    // Star, variable and double parts.
    size_t readRecord(const uint8_t* bytes, size_t length, bool swap) override;
    size_t writeRecord(uint8_t* bytes, size_t length, bool swap) override;
    // Star, double-star and variable keys.
    bool readFromCSettings(const CSettings* list) override;
    bool writeToCSettings(CSettings* list) override;
};
