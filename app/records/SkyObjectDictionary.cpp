#include "SkyObjectDictionary.h"

#include "SkyObjectCatalogue.h"

#include <SkyObjects.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace app {

namespace {

// A stored number as text or as a JSON number, inside [0, max]; none otherwise.
std::optional<long long> readInteger(const nlohmann::json& value, long long min, long long max)
{
    long long n = 0;
    if (value.is_number_integer()) {
        n = value.get<long long>();
    } else if (value.is_number_float()) {
        double d = value.get<double>();
        if (!std::isfinite(d) || d != std::floor(d) || d < double(min) || d > double(max)) return std::nullopt;
        n = static_cast<long long>(d);
    } else if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (n < min || n > max) return std::nullopt;
    return n;
}

bool isASCII(const std::string& text)
{
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

std::string text(const nlohmann::json& dict, const char* key)
{
    auto it = dict.find(key);
    return it != dict.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

SkyObjectDictionary::Ptr SkyObjectDictionary::initWithSkyObjectID(const SkyObjectID& id)
{
    Ptr entry(new SkyObjectDictionary(nlohmann::json::object()));
    entry->storeID(id);
    entry->dirty_ = true;
    return entry;
}

SkyObjectDictionary::Ptr SkyObjectDictionary::initWithParseDict(const nlohmann::json& dict)
{
    if (!dict.is_object()) return nullptr;
    return Ptr(new SkyObjectDictionary(dict));
}

uint16_t SkyObjectDictionary::skyObjectIDFileForType(uint8_t type)
{
    if (type >= 1 && type <= 9) return 2;
    if (type >= 10 && type <= 29) return 4;
    return 1;
}

std::optional<SkyObjectID> SkyObjectDictionary::storedID() const
{
    // An entry without any of the three keys reads as place 0 (a placeholder when it names its
    // type); a place given in part, or with a value that is no number in range, is unreadable, so
    // that a damaged entry never resolves to some other object.
    const bool noPlace = !dict_.contains("file") && !dict_.contains("region") && !dict_.contains("index");
    auto field = [this, noPlace](const char* key, long long max) -> std::optional<long long> {
        if (noPlace) return 0;
        auto it = dict_.find(key);
        if (it == dict_.end()) return std::nullopt;
        return readInteger(*it, 0, max);
    };
    auto file = field("file", UINT16_MAX);
    auto region = field("region", UINT32_MAX);
    auto index = field("index", UINT16_MAX);
    if (!file || !region || !index) return std::nullopt;
    SkyObjectID id{};
    id.file = static_cast<uint16_t>(*file);
    id.region = static_cast<uint32_t>(*region);
    id.index = static_cast<uint16_t>(*index);
    id.catalogNumber = readInteger(dict_.value("catnum", nlohmann::json()), INT64_MIN, INT64_MAX).value_or(0);
    if (auto type = dict_.find("type"); type != dict_.end()) {
        // The type's text ("KOxx"); a number is the form older entries of this program stored.
        if (type->is_string())
            id.type = static_cast<uint8_t>(ObjectTypeCodeFromName(type->get_ref<const std::string&>().c_str()));
        if (id.type == 0) id.type = static_cast<uint8_t>(readInteger(*type, 0, UINT8_MAX).value_or(0));
        // Only the type is known: a place in the catalogue of that type that validation finds
        // again by names and designations.
        if (id.file == 0 && id.region == 0 && id.index == 0) {
            id.region = UINT32_MAX;
            id.index = UINT16_MAX;
            id.file = skyObjectIDFileForType(id.type);
        }
    }
    // Names longer than the field or not plain ASCII are not read back.
    std::string name = text(dict_, "name");
    if (name.size() < sizeof id.name && isASCII(name)) std::memcpy(id.name, name.c_str(), name.size() + 1);
    return id;
}

void SkyObjectDictionary::storeID(const SkyObjectID& id)
{
    dict_["file"] = std::to_string(id.file);
    dict_["region"] = std::to_string(id.region);
    dict_["index"] = std::to_string(id.index);
    dict_["catnum"] = std::to_string(id.catalogNumber);
    if (id.type != 0 && *ObjectTypeNameFromCode(id.type)) dict_["type"] = ObjectTypeNameFromCode(id.type);
    std::string name(id.name, strnlen(id.name, sizeof id.name));
    if (isASCII(name))
        dict_["name"] = name;
    else
        dict_.erase("name");
}

bool SkyObjectDictionary::getSkyObjectID(SkyObjectID* out)
{
    if (!out) return false;
    if (!valid_) validate(nullptr);
    auto id = storedID();
    if (!id) return false;
    *out = *id;
    return true;
}

bool SkyObjectDictionary::isValid()
{
    if (!valid_) validate(nullptr);
    return *valid_;
}

bool SkyObjectDictionary::revalidateFull(bool* changed)
{
    if (valid_ && *valid_) return true;
    return validate(changed);
}

bool SkyObjectDictionary::validate(bool* changed)
{
    if (changed) *changed = false;
    auto id = storedID();
    const SkyObjectCatalogue* catalogue = SkyObjectCatalogue::installed();
    if (!id || !catalogue) {
        valid_ = false;
        return false;
    }
    SkyObjectID found = *id;
    valid_ = catalogue->resolve(found);
    if (*valid_ && !SkyObjectIDsEqual(&found, &*id)) {
        storeID(found);
        dirty_ = true;
        if (changed) *changed = true;
    }
    return *valid_;
}

bool SkyObjectDictionary::needsValidationInfo() const
{
    return !dict_.contains("catalogNumbers") || !dict_.contains("commonNames") || !dict_.contains("type");
}

void SkyObjectDictionary::addValidationInfo()
{
    auto id = storedID();
    const SkyObjectCatalogue* catalogue = SkyObjectCatalogue::installed();
    if (!id || !catalogue) return;
    auto names = catalogue->names(*id);
    if (!names) return;
    dict_["type"] = names->type;
    dict_["commonNames"] = names->commonNames;
    dict_["catalogNumbers"] = names->catalogNumbers;
    dirty_ = true;
}

std::string SkyObjectDictionary::commonNames() const { return text(dict_, "commonNames"); }

std::string SkyObjectDictionary::getNameForInvalidObject() const
{
    std::string name = text(dict_, "name");
    if (!name.empty()) return name;
    std::string common = commonNames();
    if (!common.empty()) return common;
    std::string numbers = text(dict_, "catalogNumbers");
    std::string first = numbers.substr(0, numbers.find("%%"));
    // Bayer codes are stored as "$" followed by the designation.
    if (!first.empty() && first.front() == '$') first.erase(0, 1);
    return first;
}

bool SkyObjectDictionary::isEqualToSkyObject(const SkyObjectDictionary* other) const
{
    if (!other) return false;
    auto a = storedID(), b = other->storedID();
    return a && b && SkyObjectIDsEqual(&*a, &*b);
}

std::string SkyObjectDictionary::placeKey() const
{
    auto id = storedID();
    if (!id) return {};
    return std::to_string(id->file) + "," + std::to_string(id->region) + "," + std::to_string(id->index);
}

long SkyObjectDictionary::sortOrder() const
{
    auto it = dict_.find("sortOrder");
    if (it == dict_.end()) return 0;
    return static_cast<long>(readInteger(*it, 0, INT32_MAX).value_or(0));
}

void SkyObjectDictionary::setSortOrder(long order)
{
    dict_["sortOrder"] = order;
    dirty_ = true;
}

}  // namespace app
