// A binary star whose primary is variable (type 5).
#pragma once

#include "CBinaryStar.h"
#include "CVariableStar.h"

class CBinaryVariableStar : public CBinaryStar, public CVariableStar {
public:
    explicit CBinaryVariableStar(int type) : CStar(type), CDoubleStar(type), CBinaryStar(type), CVariableStar(type) {}
    ~CBinaryVariableStar() override = default;
    // Star, variable, double and binary parts.
    size_t readRecord(const uint8_t* bytes, size_t length, bool swap) override;
    size_t writeRecord(uint8_t* bytes, size_t length, bool swap) override;
    // Star, double-star, binary and variable keys.
    bool readFromCSettings(const CSettings* list) override;
    bool writeToCSettings(CSettings* list) override;
};
