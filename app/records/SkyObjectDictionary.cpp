#include "SkyObjectDictionary.h"

#include "SkyObjectCatalogue.h"

#include <SkyObjects.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace app {

namespace {

constexpr uint32_t kPlaceholderRegion = UINT32_MAX;
constexpr uint16_t kPlaceholderIndex = UINT16_MAX;
// The engine reads names and designations into 256-byte buffers.
constexpr size_t kMaxPiece = 255;

// A stored number as text or as a JSON number, inside [min, max]; none otherwise.
std::optional<long long> readInteger(const nlohmann::json& value, long long min, long long max)
{
    long long n = 0;
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<unsigned long long>() > static_cast<unsigned long long>(INT64_MAX))
            return std::nullopt;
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

std::string trimmed(const std::string& piece)
{
    const char* space = " \t\n\r\f\v";
    size_t begin = piece.find_first_not_of(space);
    if (begin == std::string::npos) return {};
    return piece.substr(begin, piece.find_last_not_of(space) - begin + 1);
}

// The first `limit` pieces of a "%%"-joined text, trimmed; empty pieces and pieces too long for
// the engine take no part.
std::vector<std::string> pieces(const std::string& joined, size_t limit)
{
    std::vector<std::string> out;
    size_t start = 0, taken = 0;
    while (start <= joined.size() && taken < limit) {
        size_t end = joined.find("%%", start);
        if (end == std::string::npos) end = joined.size();
        ++taken;
        std::string piece = trimmed(joined.substr(start, end - start));
        if (!piece.empty() && piece.size() <= kMaxPiece) out.push_back(std::move(piece));
        if (end == joined.size()) break;
        start = end + 2;
    }
    return out;
}

std::string formatAngle(double radians)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.12f", radians);
    return buffer;
}

bool differs(const SkyObjectID& a, const SkyObjectID& b)
{
    return a.file != b.file || a.index != b.index || a.catalogNumber != b.catalogNumber ||
           std::strncmp(a.name, b.name, sizeof a.name) != 0;
}

}  // namespace

SkyObjectDictionary::Ptr SkyObjectDictionary::initWithSkyObjectID(const SkyObjectID& id)
{
    Ptr entry(new SkyObjectDictionary(nlohmann::json::object()));
    entry->setSkyObjectID(id);
    entry->dirty_ = true;
    return entry;
}

SkyObjectDictionary::Ptr SkyObjectDictionary::initWithParseDict(const nlohmann::json& dict)
{
    if (!dict.is_object()) return nullptr;
    nlohmann::json kept = nlohmann::json::object();
    for (auto it = dict.begin(); it != dict.end(); ++it) {
        const nlohmann::json& value = it.value();
        if (value.is_string() ? value.get_ref<const std::string&>().size() <= kMaxStoredText
                              : value.is_number() || value.is_boolean())
            kept[it.key()] = value;
    }
    return Ptr(new SkyObjectDictionary(std::move(kept)));
}

uint16_t SkyObjectDictionary::skyObjectIDFileForType(uint8_t type)
{
    if (type >= 1 && type <= 9) return 2;
    if (type >= 10 && type <= 29) return 4;
    return 1;
}

SkyObjectDictionary::Stored SkyObjectDictionary::stored() const
{
    Stored result;
    SkyObjectID& id = result.id;
    // A missing place reads as 0 (a placeholder when the entry names its type). A place given in
    // part, or with a value that is no number in range, is damaged: it becomes a placeholder, so
    // that it is never read as some other object's place.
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
    result.damaged = !file || !region || !index;
    result.missing = noPlace;
    if (!result.damaged) {
        id.file = static_cast<uint16_t>(*file);
        id.region = static_cast<uint32_t>(*region);
        id.index = static_cast<uint16_t>(*index);
    }
    auto catnum = dict_.find("catnum");
    if (catnum != dict_.end()) id.catalogNumber = readInteger(*catnum, INT64_MIN, INT64_MAX).value_or(0);
    if (auto type = dict_.find("type"); type != dict_.end()) {
        // The type's text ("KOxx"); a number is the form older entries of this program stored.
        if (type->is_string())
            id.type = static_cast<uint8_t>(ObjectTypeCodeFromName(type->get_ref<const std::string&>().c_str()));
        if (id.type == 0) id.type = static_cast<uint8_t>(readInteger(*type, 0, 42).value_or(0));
    }
    if (result.damaged || (dict_.contains("type") && id.file == 0 && id.region == 0 && id.index == 0)) {
        // Only the type is known: a place in the catalogue of that type that validation finds
        // again by names and designations.
        id.region = kPlaceholderRegion;
        id.index = kPlaceholderIndex;
        id.file = skyObjectIDFileForType(id.type);
    }
    // Names longer than the field or not plain ASCII are not read back.
    std::string name = text(dict_, "name");
    if (name.size() < sizeof id.name && isASCII(name)) std::memcpy(id.name, name.c_str(), name.size() + 1);
    return result;
}

void SkyObjectDictionary::setSkyObjectID(const SkyObjectID& id)
{
    dict_["file"] = std::to_string(id.file);
    dict_["region"] = std::to_string(id.region);
    dict_["index"] = std::to_string(id.index);
    dict_["catnum"] = std::to_string(id.catalogNumber);
    if (id.type != 0) {
        // The type of the object found at the place; the reference's own when none is found, so
        // that the entry keeps its kind.
        const SkyObjectCatalogue* catalogue = SkyObjectCatalogue::installed();
        std::optional<SkyObjectCatalogue::Found> found = catalogue ? catalogue->lookUp(id) : std::nullopt;
        const char* type = ObjectTypeNameFromCode(found ? found->type : id.type);
        if (type && *type) dict_["type"] = type;
        if (found) addPositionInfo(id);
    }
    std::string name(id.name, strnlen(id.name, sizeof id.name));
    if (isASCII(name))
        dict_["name"] = name;
    else
        dict_.erase("name");
}

bool SkyObjectDictionary::getSkyObjectID(SkyObjectID* out) { return getSkyObjectID_validateIfNecessary(out, true); }

bool SkyObjectDictionary::getSkyObjectID_validateIfNecessary(SkyObjectID* out, bool validate)
{
    if (!out) return false;
    if (validate) validateIfNecessary();
    return getSkyObjectIDWithoutValidating(out);
}

bool SkyObjectDictionary::getSkyObjectIDWithoutValidating(SkyObjectID* out) const
{
    if (!out) return false;
    // A name that cannot be read back leaves the field empty, never with what the caller's
    // (possibly uninitialised) reference held.
    Stored s = stored();
    *out = s.id;
    return !s.damaged;
}

bool SkyObjectDictionary::validateIfNecessary()
{
    if (valid_) return *valid_;
    return validate(nullptr);
}

bool SkyObjectDictionary::revalidateFull(bool* positionWritten)
{
    if (isValid()) return true;
    return validate_agressive(positionWritten, true);
}

bool SkyObjectDictionary::validate_agressive(bool* positionWritten, bool aggressive)
{
    if (positionWritten) *positionWritten = false;
    const SkyObjectCatalogue* catalogue = SkyObjectCatalogue::installed();
    // Without catalogues nothing is decided: the next use checks again.
    if (!catalogue) return false;
    const std::vector<std::string> names = pieces(commonNames(), 4);
    const std::vector<std::string> designations = pieces(text(dict_, "catalogNumbers"), 16);
    const Stored s = stored();
    SkyObjectID working = s.id;
    // Without a readable place the entry can only be found by its names and designations: its
    // place 0 would otherwise stand for the Sun, which a single name (half of one, rounded down,
    // must agree) never rules out.
    const bool placeUnknown = s.damaged || s.missing;
    if (placeUnknown) {
        working.region = kPlaceholderRegion;
        working.index = kPlaceholderIndex;
        working.file = skyObjectIDFileForType(s.id.type);
    }

    if (names.empty() && designations.empty()) {
        // Nothing to find it again by: the stored place must still hold an object of the stored
        // type. A comet whose place no longer holds it is looked for by its name.
        std::optional<SkyObjectCatalogue::Found> found = placeUnknown ? std::nullopt : catalogue->lookUp(s.id);
        if (s.id.type == 34 && s.id.name[0] && (!found || found->name.find(s.id.name) == std::string::npos)) {
            if (auto comet = catalogue->findSolarSystemObjectNamed(s.id.name)) {
                setSkyObjectID(*comet);
                if (needsValidationInfo()) addValidationInfo();
                dirty_ = true;
                return true;
            }
        }
        // Not recorded: the check runs again on the next use.
        return found && (s.id.type == 0 || found->type == s.id.type);
    }

    bool reset = false;
    if (aggressive && (placeUnknown || !catalogue->matches(working, names, designations, s.id.type))) {
        working.region = kPlaceholderRegion;
        working.index = kPlaceholderIndex;
        working.catalogNumber = -1;
        working.file = skyObjectIDFileForType(s.id.type);
        reset = true;
    }
    bool ok = catalogue->resolve(working, names, designations, aggressive);
    if (ok) {
        // A place that was damaged or missing and has been found is written whole.
        if (placeUnknown || differs(working, s.id)) {
            setSkyObjectID(working);
            dirty_ = true;
            if (reset || needsValidationInfo()) addValidationInfo();
        }
        if (!dict_.contains("ra") || !dict_.contains("dec") || reset) {
            if (addPositionInfo(working) && positionWritten) *positionWritten = true;
        }
    }
    valid_ = ok;
    return ok;
}

bool SkyObjectDictionary::needsValidationInfo() const
{
    return !dict_.contains("catalogNumbers") || !dict_.contains("commonNames") || !dict_.contains("type");
}

void SkyObjectDictionary::addValidationInfo()
{
    SkyObjectID id{};
    const bool readable = getSkyObjectID_validateIfNecessary(&id, false);
    const SkyObjectCatalogue* catalogue = SkyObjectCatalogue::installed();
    std::optional<SkyObjectCatalogue::Names> names = catalogue && readable ? catalogue->names(id) : std::nullopt;
    if (names) {
        dict_["commonNames"] = names->commonNames;
        dict_["catalogNumbers"] = names->catalogNumbers;
        if (!names->type.empty()) dict_["type"] = names->type;
    } else {
        // Not in the catalogues: the reference's own name and number are what can find it again.
        dict_["commonNames"] = std::string(id.name);
        std::string number;
        if (id.catalogNumber != 0) number = std::to_string(id.catalogNumber);
        dict_["catalogNumbers"] = number;
    }
    dirty_ = true;
}

bool SkyObjectDictionary::addPositionInfo(const SkyObjectID& id)
{
    if (id.type > 28) return false;
    const SkyObjectCatalogue* catalogue = SkyObjectCatalogue::installed();
    std::optional<std::pair<double, double>> place = catalogue ? catalogue->position(id) : std::nullopt;
    if (!place) return false;
    dict_["ra"] = formatAngle(place->first);
    dict_["dec"] = formatAngle(place->second);
    dirty_ = true;
    return true;
}

std::string SkyObjectDictionary::commonNames() const { return text(dict_, "commonNames"); }

std::string SkyObjectDictionary::getNameForInvalidObject() const
{
    std::string name = text(dict_, "name");
    if (!name.empty()) return name;
    std::string common = commonNames();
    if (!common.empty()) return common;
    if (!dict_.contains("catalogNumbers")) return common;
    std::string numbers = text(dict_, "catalogNumbers");
    std::string first = numbers.substr(0, numbers.find("%%"));
    // Bayer codes are stored as "$" followed by the designation.
    if (!first.empty() && first.front() == '$') first.erase(0, 1);
    return first;
}

bool SkyObjectDictionary::isEqualToSkyObject(const SkyObjectDictionary* other) const
{
    if (!other) return false;
    Stored a = stored(), b = other->stored();
    return !a.damaged && !b.damaged && SkyObjectIDsEqual(&a.id, &b.id);
}

std::string SkyObjectDictionary::placeKey() const
{
    Stored s = stored();
    if (s.damaged) return {};
    return std::to_string(s.id.file) + "," + std::to_string(s.id.region) + "," + std::to_string(s.id.index);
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

nlohmann::json SkyObjectDictionary::valueForKey(const std::string& key) const
{
    const auto found = dict_.find(key);
    return found == dict_.end() ? nlohmann::json() : *found;
}

void SkyObjectDictionary::setValue_forKey(nlohmann::json value, const std::string& key)
{
    if (value.is_null())
        dict_.erase(key);
    else
        dict_[key] = std::move(value);
    dirty_ = true;
}

}  // namespace app
