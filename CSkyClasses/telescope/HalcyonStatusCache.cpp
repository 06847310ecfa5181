#include "HalcyonStatusCache.h"

#include "halcyon/RecordReading.h"
#include "HalcyonVocabulary.h"

namespace {

std::string TextMember(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// An entry carries an error when its "ErrorCode" is a number that is not 0 once normalised.
bool CarriesError(const nlohmann::json& object)
{
    const auto found = object.find("ErrorCode");
    if (found == object.end() || !found->is_number()) return false;
    return HalcyonNormalizeErrorCode(Halcyon::SaturatedInt32(*found)) != 0;
}

}  // namespace

HalcyonStatusCache& HalcyonStatusCache::shared()
{
    static HalcyonStatusCache cache;
    return cache;
}

void HalcyonStatusCache::store(const nlohmann::json& members)
{
    nlohmann::json entry = members.is_object() ? members : nlohmann::json::object();
    const std::string source = TextMember(entry, "Source"), command = TextMember(entry, "Command");
    for (const char* routing : {"Command", "Destination", "Source", "Type"}) entry.erase(routing);

    std::lock_guard lock(mutex_);
    nlohmann::json& stored = entries_[source][command];
    if (!CarriesError(entry) && stored.is_object() && !CarriesError(stored))
        for (const auto& [name, value] : stored.items()) entry.emplace(name, value);
    stored = std::move(entry);
}

nlohmann::json HalcyonStatusCache::lookup(const std::string& source, const std::string& command) const
{
    std::lock_guard lock(mutex_);
    const auto device = entries_.find(source);
    if (device == entries_.end()) return nullptr;
    const auto found = device->second.find(command);
    return found == device->second.end() ? nlohmann::json() : found->second;
}

void HalcyonStatusCache::clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
}
