// The base of every star-like object; it adds nothing to CSkyObject.
#pragma once

#include "CSkyObject.h"

class CGAIAStar : public CSkyObject {
protected:
    explicit CGAIAStar(int type) : CSkyObject(type) {}
};
