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
    // Makes the item's data available here: from the local datastore, else (with the server
    // connected, as the profile says) from the server, then pinned under its class. The block gets
    // the item and the error of the last step that failed (none when its data is at hand).
    void fetchAndPin(const UserProfile& profile,
                     std::function<void(const std::shared_ptr<StaticEquipment>& item, const fnd::Error* error)> block);
};

}  // namespace app
