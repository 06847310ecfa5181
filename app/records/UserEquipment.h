// An item of the user (cloud class "Equipment"): editable with its own name, make and properties,
// or linked to a catalogue item ("staticEquipment"), whose values it shows and which it cannot
// change.
#pragma once

#include "Equipment.h"

namespace app {

class StaticEquipment;

class UserEquipment : public Equipment {
public:
    using Ptr = std::shared_ptr<UserEquipment>;
    static constexpr const char* kClassName = "Equipment";
    UserEquipment() : Equipment(kClassName) {}

    std::string type() const override;
    std::string name() const override;
    std::string make() const override;
    std::optional<nlohmann::json> propertyForKey(const std::string& key) const override;
    // Refused (and logged) while linked.
    void setProperty_forKey(const std::optional<nlohmann::json>& value, const std::string& key) override;
    bool isEditableEquipment() const override { return !staticEquipment(); }

    std::shared_ptr<Equipment> staticEquipment() const;
    void syncFieldsWithStaticEquipment();
    // Links the item to a catalogue item and takes its type, name and make; none is ignored.
    void setAndApplyStaticEquipment(const std::shared_ptr<Equipment>& item);
    UserEquipment& setUserDefaultsForType(const std::string& type);
    // An editable copy of a linked item: same type, name prefixed with "(Copy) ", the linked
    // item's dimensions, no link.
    static Ptr editableCopyOf(const UserEquipment& linked);
    void prepareForDeletion() override;

private:
    mutable std::shared_ptr<Equipment> linked_;
};

}  // namespace app
