/*
 * Lets an item show a catalogue item's values through its link. Type, name and make come from the
 * linked item once its data is available, and from the item's own fields until then. Linking also
 * copies those three into the own fields, so they can still be shown when the catalogue data is
 * not at hand. Editing properties requires an item without a link.
 */
#include "UserEquipment.h"

#include "StaticEquipment.h"

#include <CloudLog.h>

namespace app {

namespace {

struct Default {
    const char* type;
    const char* name;
    std::vector<std::pair<const char*, float>> properties;
};

// The type texts must be ones that SkyObjectObservation::listForType knows, or items made from
// them could not be added to an observation.
const std::vector<Default>& defaults()
{
    static const std::vector<Default> table = {
        {"telescope", "Untitled Telescope", {{"aperture", 200}, {"focalLength", 1200}}},
        {"barlowReducer", "Untitled Barlow or Reducer", {{"magnification", 2}}},
        {"binoculars", "Untitled Binocular or Finder", {{"aperture", 50}, {"magnification", 10}, {"fieldOfView", 6}}},
        {"camera",
         "Untitled Camera",
         {{"sensorWidthInPixels", 3326},
          {"sensorHeightInPixels", 2504},
          {"sensorPixelWidth", 5.4f},
          {"sensorPixelHeight", 5.4f},
          {"sensorOffsetX", 0},
          {"sensorOffsetY", 0}}},
        {"eyepiece", "Untitled Eyepiece", {{"focalLength", 10}, {"apparentFOV", 70}}},
    };
    return table;
}

}  // namespace

// Reads the link anew on each call, so linked_ follows the field. A null result also releases the
// item held before.
std::shared_ptr<Equipment> UserEquipment::staticEquipment() const
{
    // The item keeps its catalogue item alive: records in memory are shared by identifier only
    // while someone holds them, and a catalogue item fetched for this link must stay with it.
    linked_ = std::dynamic_pointer_cast<Equipment>(pointerForKey("staticEquipment"));
    return linked_;
}

std::string UserEquipment::type() const
{
    auto linked = staticEquipment();
    return linked && linked->isDataAvailable() ? linked->type() : Equipment::type();
}

std::string UserEquipment::name() const
{
    auto linked = staticEquipment();
    return linked && linked->isDataAvailable() ? linked->name() : Equipment::name();
}

std::string UserEquipment::make() const
{
    auto linked = staticEquipment();
    return linked && linked->isDataAvailable() ? linked->make() : Equipment::make();
}

// Unlike type, name and make, this asks the linked item even if its data has not arrived, with no
// fallback to the item's own properties.
std::optional<nlohmann::json> UserEquipment::propertyForKey(const std::string& key) const
{
    if (auto linked = staticEquipment()) return linked->propertyForKey(key);
    return Equipment::propertyForKey(key);
}

void UserEquipment::setProperty_forKey(const std::optional<nlohmann::json>& value, const std::string& key)
{
    if (staticEquipment()) {
        CloudLog("ERROR! Can't set a property on an Equipment item that references a static equipment item");
        return;
    }
    Equipment::setProperty_forKey(value, key);
}

// Copies nothing while the linked item has no data, so it has to be called again after that data
// arrives.
void UserEquipment::syncFieldsWithStaticEquipment()
{
    auto linked = staticEquipment();
    if (!linked || !linked->isDataAvailable()) return;
    setType(linked->type());
    setName(linked->name());
    setMake(linked->make());
}

void UserEquipment::setAndApplyStaticEquipment(const std::shared_ptr<Equipment>& item)
{
    if (!item) return;
    // The link must be set first, because the sync reads it back through staticEquipment().
    setPointer("staticEquipment", item);
    syncFieldsWithStaticEquipment();
}

// For "eyepiece" this gives "Untitled Eyepiece" with focalLength 10 and apparentFOV 70. An unknown
// type leaves type, name and properties alone, but the link is still removed and the make becomes
// "Custom".
UserEquipment& UserEquipment::setUserDefaultsForType(const std::string& type)
{
    setObject("sortOrder", 0);
    removeObjectForKey("staticEquipment");
    for (const Default& d : defaults()) {
        if (type != d.type) continue;
        setType(d.type);
        setName(d.name);
        nlohmann::json properties = nlohmann::json::object();
        for (const auto& [key, value] : d.properties) properties[key] = value;
        setObject("properties", properties);
    }
    setMake("Custom");
    return *this;
}

UserEquipment::Ptr UserEquipment::editableCopyOf(const UserEquipment& linked)
{
    // The getters resolve the link, so the copy receives the values shown to the user, not the
    // possibly older ones in the item's own fields.
    std::string type = linked.type();
    Ptr copy = createUserEquipmentForType(type);
    copy->setType(type);
    copy->setName("(Copy) " + linked.name());
    copy->setMake(linked.make());
    // The copy starts from the dimensions the linked item shows, so that it describes the same
    // optics until the user edits it.
    nlohmann::json properties = nlohmann::json::object();
    // A linked item whose data is not available falls through to the item's own stored properties.
    if (auto source = linked.staticEquipment(); source && source->isDataAvailable()) {
        nlohmann::json shown = source->objectForKey("properties");
        if (shown.is_object()) properties = shown;
    } else if (nlohmann::json own = linked.objectForKey("properties"); own.is_object()) {
        properties = own;
    }
    // With no dimensions from either source, the copy keeps the properties that
    // createUserEquipmentForType left it with.
    if (!properties.empty()) copy->setObject("properties", properties);
    return copy;
}

void UserEquipment::prepareForDeletion()
{
    Equipment::prepareForDeletion();
    removeObjectForKey("staticEquipment");
}

}  // namespace app
