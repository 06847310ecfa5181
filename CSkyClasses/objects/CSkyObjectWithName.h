// A sky object with one owned name (absent until set; an absent name reads as "").
#pragma once

#include "CSkyObject.h"

class CSkyObjectWithName : public CSkyObject {
public:
    void setName(const char* text) override;
    ~CSkyObjectWithName() override;
    // With a buffer and a size, a bounded copy of the name into it; otherwise the name itself.
    const char* getName(char* buffer, size_t size) override;
    const char* getNameText() override;

protected:
    explicit CSkyObjectWithName(int type) : CSkyObject(type) {}

    char* name_ = nullptr;
};

// An owned copy of text (null for a null or empty text), replacing *slot; text may be *slot itself.
void ReplaceOwnedText(char** slot, const char* text);
