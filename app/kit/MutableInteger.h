// A counter that can change in place while it sits in a collection.
#pragma once

#include <cstdint>

namespace kit {

class MutableInteger {
public:
    int32_t value() const { return value_; }
    void setValue(int32_t value) { value_ = value; }

private:
    int32_t value_ = 0;
};

}  // namespace kit
