/*
 * Gives equipment records their texts and tolerant access to their stored values, and keeps a
 * profile's equipment sorted into one array per type. Labels and summaries come from one table
 * looked up by the type string, while measurements sit in a JSON object under "properties". On the
 * class side, loaded records are split into the type arrays, and a combined list is built back
 * from them when needed. The refresh walks that combined list to bring the linked catalogue items
 * up to date.
 */
#include "Equipment.h"

#include "ProfileCollections.h"
#include "StaticEquipment.h"
#include "UserEquipment.h"

#include <CloudDate.h>
#include <CloudLog.h>
#include <PagedQuery.h>
#include <User.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace app {

namespace {

// The summary is a printf format; its conversions must match, in number and order, the doubles
// that detailTextLabel passes for that type.
struct TypeTexts {
    const char* type;
    const char* label;
    const char* plural;
    const char* create;
    const char* summary;
};

// In the order of the equipment types.
constexpr TypeTexts kTypes[] = {
    {"telescope", "Telescope", "Telescopes", "Create Custom Telescope", "Aperture = %0.1f mm, FL = %0.1f mm"},
    {"barlowReducer", "Barlow or Focal Reducer", "Barlows & Focal Reducers", "Create Custom Barlow or Focal Reducer",
     "Magnification = %0.1fx"},
    {"binoculars", "Binocular or Finder", "Binoculars & Finders", "Create Custom Binocular or Finder",
     "Aperture = %0.1f mm, Mag = %0.1fx"},
    {"camera", "Camera", "Cameras", "Create Custom Camera", "%.1f x %0.1f mm"},
    {"eyepiece", "Eyepiece", "Eyepieces", "Create Custom Eyepiece", "AFOV = %.0f\u00ba, FL = %0.1f mm"},
};

// The match is exact, case included. Null means an unknown type, which the callers turn into an
// empty text or false.
const TypeTexts* textsFor(const std::string& type)
{
    for (const auto& t : kTypes)
        if (type == t.type) return &t;
    return nullptr;
}

// Both numbers are always passed; printf ignores the second when the format has one conversion, as
// for "barlowReducer". Text beyond 127 characters is cut off.
std::string format(const char* fmt, double a, double b = 0)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, fmt, a, b);
    return buffer;
}

}  // namespace

bool Equipment::isValidEquipmentType(const std::string& type) { return textsFor(type) != nullptr; }

std::string Equipment::equipmentTypeLabelForType(const std::string& type)
{
    const TypeTexts* t = textsFor(type);
    if (!t) return {};
    std::string label = t->label;
    // The unsigned char parameter matters: toupper is undefined for the negative values a plain
    // char can hold.
    std::transform(label.begin(), label.end(), label.begin(), [](unsigned char c) { return std::toupper(c); });
    return label;
}

std::string Equipment::equipmentTypePluralLabelForType(const std::string& type)
{
    const TypeTexts* t = textsFor(type);
    return t ? t->plural : "";
}

std::string Equipment::equipmentTypeCreateCustomLabelForType(const std::string& type)
{
    const TypeTexts* t = textsFor(type);
    return t ? t->create : "";
}

std::shared_ptr<UserEquipment> Equipment::createUserEquipmentForType(const std::string& type)
{
    // The static cast relies on the class registered under this name making UserEquipment objects,
    // as the factory in EquipmentClass's constructor does.
    auto item = std::static_pointer_cast<UserEquipment>(ZNPFObject::object(UserEquipment::kClassName));
    item->setUserDefaultsForType(type);
    if (cloud::User::Ptr user = cloud::User::currentUser()) item->setPointer("user", user);
    return item;
}

// A missing value or one of another JSON type reads as an empty string; without the check, get
// would throw on a non-string.
std::string Equipment::storedText(const char* key) const
{
    nlohmann::json value = objectForKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

std::string Equipment::type() const { return storedText("type"); }
std::string Equipment::name() const { return storedText("name"); }
std::string Equipment::make() const { return storedText("make"); }

// Nothing is returned while the record's data is not loaded, when "properties" is not an object or
// when the key is absent. A key stored as JSON null does come back, as a null value.
std::optional<nlohmann::json> Equipment::propertyForKey(const std::string& key) const
{
    if (!isDataAvailable()) return std::nullopt;
    nlohmann::json properties = objectForKey("properties");
    if (!properties.is_object() || !properties.contains(key)) return std::nullopt;
    return properties[key];
}

// Zero stands for every unusable value: absent, not a number, or not finite as a float, such as
// 1e39, which is beyond a float's range.
float Equipment::propertyForKeyAsFloat(const std::string& key) const
{
    auto value = propertyForKey(key);
    if (!value || !value->is_number()) return 0;
    float f = value->get<float>();
    return std::isfinite(f) ? f : 0;
}

// Changes a copy of the whole "properties" object and stores it back, since editing the copy alone
// would not reach the record. No value erases the key, and anything that is not an object is
// replaced by a new one.
void Equipment::setProperty_forKey(const std::optional<nlohmann::json>& value, const std::string& key)
{
    nlohmann::json properties = objectForKey("properties");
    if (!properties.is_object()) properties = nlohmann::json::object();
    if (value)
        properties[key] = *value;
    else
        properties.erase(key);
    setObject("properties", properties);
}

std::string Equipment::detailTextLabel() const
{
    if (!isDataAvailable()) return "Fetching...";
    std::string t = type();
    const TypeTexts* texts = textsFor(t);
    if (!texts) return {};
    if (t == "telescope") return format(texts->summary, aperture(), focalLength());
    if (t == "barlowReducer") return format(texts->summary, magnification());
    if (t == "binoculars") return format(texts->summary, aperture(), magnification());
    if (t == "camera") return format(texts->summary, sensorWidthInMm(), sensorHeightInMm());
    // Only the eyepiece is left here. A type added to the table needs its own branch above, or its
    // summary would be filled with these two values.
    return format(texts->summary, apparentFOV(), focalLength());
}

// Gives, for example, "telescope 'Dob' (a1)", or "telescope a1" when the name is empty or not
// loaded. The "uuid" stands in until the record has an object id.
std::string Equipment::logName() const
{
    std::string id = objectId().empty() ? storedText("uuid") : objectId();
    std::string n = isDataAvailable() ? name() : std::string();
    return type() + " " + (n.empty() ? id : "'" + n + "' (" + id + ")");
}

// --- The class side: the five type arrays of the profile

EquipmentClass::EquipmentClass()
    : ZNPFObjectClass(UserEquipment::kClassName, [] { return std::make_shared<UserEquipment>(); })
{}

// The combined list is refilled from the type arrays on each call, so changes made to it directly
// are lost at the next one.
ZNPFObjectClass::List& EquipmentClass::arrayForUserProfile(UserProfile& profile) const
{
    List& all = profile.collectionForKey(keyForUserProfile());
    all.clear();
    for (const auto& type : records::AllEquipmentTypes()) {
        List* items = records::ArrayForEquipmentType(profile, type);
        all.insert(all.end(), items->begin(), items->end());
    }
    return all;
}

// Records that are not Equipment, or whose type is not listed, are left out. The loaded list must
// not itself be one of the type arrays, because each is cleared before the list is read.
void EquipmentClass::installObjects_intoUserProfile(const List& loaded, UserProfile& profile) const
{
    for (const auto& type : records::AllEquipmentTypes()) {
        List* items = records::ArrayForEquipmentType(profile, type);
        items->clear();
        for (const auto& record : loaded)
            if (auto item = std::dynamic_pointer_cast<Equipment>(record); item && item->type() == type)
                items->push_back(record);
        // A missing or non-numeric "sortOrder" counts as 0, and equal ones keep their loaded
        // order: 2, none, 1 becomes none, 1, 2.
        std::stable_sort(items->begin(), items->end(), [](const Ptr& a, const Ptr& b) {
            nlohmann::json x = a->objectForKey("sortOrder"), y = b->objectForKey("sortOrder");
            return (x.is_number() ? x.get<double>() : 0) < (y.is_number() ? y.get<double>() : 0);
        });
        for (const auto& record : *items) record->finalizeForUserProfile(profile);
        // Listeners run once this type's array is filled, sorted and finalized; the types after it
        // still hold their old contents then.
        profile.callFetchedDataListenersForKey(records::KeyForEquipmentType(type));
    }
}

void EquipmentClass::removeObjectsFromUserProfile(UserProfile& profile) const
{
    for (const auto& type : records::AllEquipmentTypes()) {
        records::ArrayForEquipmentType(profile, type)->clear();
        profile.callFetchedDataListenersForKey(records::KeyForEquipmentType(type));
    }
}

// Gathers the catalogue items that the user's equipment links to, each id once, and notes
// separately those whose data is not loaded.
void EquipmentClass::refreshLoadedObjectsForUserProfile(UserProfile& profile) const
{
    if (ZNPFObject::dontSynchronize()) return;
    std::vector<std::string> identifiers;
    std::optional<double> newest;
    List missing;
    for (const Ptr& record : arrayForUserProfile(profile)) {
        auto item = std::dynamic_pointer_cast<UserEquipment>(record);
        std::shared_ptr<Equipment> linked = item ? item->staticEquipment() : nullptr;
        if (!linked) continue;
        const std::string& id = linked->objectId();
        if (!id.empty() && std::find(identifiers.begin(), identifiers.end(), id) == identifiers.end()) {
            identifiers.push_back(id);
            if (linked->isDataAvailable() && linked->updatedAt() && (!newest || *linked->updatedAt() > *newest))
                newest = linked->updatedAt();
        }
        if (!linked->isDataAvailable() && std::find(missing.begin(), missing.end(), linked) == missing.end())
            missing.push_back(linked);
    }
    if (identifiers.empty()) return;
    // Catalogue items changed since the newest one held, then the items never loaded, fetched
    // and pinned so that later loads need no server.
    auto query = std::make_shared<cloud::Query>(StaticEquipment::kClassName);
    query->whereKeyContainedIn("objectId", identifiers);
    // With items updated on days 3 and 7, only changes after day 7 are asked for. Unloaded items
    // do not count towards the newest date, so they are fetched separately below. With none loaded
    // there is no date limit.
    if (newest) query->whereKeyGreaterThan("updatedAt", cloud::dateJSON(*newest));
    PagedQuery::findPagedObjectsInBackgroundWithBlock(
        query, [missing](const std::vector<cloud::Object::Ptr>&, const fnd::Error*) {
            // The list was captured by value because this can run after the method has returned.
            // The query's own results and error are not looked at, so the fetch goes ahead either
            // way.
            if (missing.empty()) return;
            const ZNPFObjectClass& catalogue = ZNPFObjectClass::named(StaticEquipment::kClassName);
            catalogue.fetchAllZNPFInBackground_block(missing, [&catalogue](const List& fetched, const fnd::Error*) {
                if (fetched.empty()) return;
                std::vector<cloud::Object::Ptr> objects(fetched.begin(), fetched.end());
                const std::string count = std::to_string(fetched.size());
                cloud::Object::pinAllInBackground(
                    objects, catalogue.pinName(), [&catalogue, count](bool ok, const fnd::Error* error) {
                        catalogue.logSuccessOrFailure(ok, error, "pinAllInBackground of all (" + count + ") %@",
                                                      std::string(StaticEquipment::kClassName));
                    });
            });
        });
}

// Asks for the linked catalogue item along with each record, so that it need not be fetched on its
// own afterwards.
cloud::Query& EquipmentClass::addIncludeKeysToQuery(cloud::Query& query) const
{
    query.includeKey("staticEquipment");
    return query;
}

}  // namespace app
