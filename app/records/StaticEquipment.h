// A read-only catalogue item (cloud class "StaticEquipment") that user items link to; the
// application only fetches and pins them.
#pragma once

#include "Equipment.h"

namespace app {

class StaticEquipment : public Equipment {
public:
    static constexpr const char* kClassName = "StaticEquipment";
    StaticEquipment() : Equipment(kClassName) {}
    std::string logName() const override;
};

}  // namespace app
