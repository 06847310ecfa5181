/*
 * Keeps the latest reported members per source and command. A store prepares the message before
 * taking the lock, then inserts, replaces or merges it; lookup copies an entry out. entryCount_
 * must stay equal to the number of inner entries, since the size limit is tested against it.
 */
#include "HalcyonStatusCache.h"

#include "halcyon/RecordReading.h"
#include "HalcyonVocabulary.h"

namespace {

std::string TextMember(const nlohmann::json& object, const char* name)
{
    // Missing or non-text names become "", so messages without them share the entry under that
    // name.
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// An entry carries an error when its "ErrorCode" is a number that is not 0 once normalised.
bool CarriesError(const nlohmann::json& object)
{
    const auto found = object.find("ErrorCode");
    if (found == object.end() || !found->is_number()) return false;
    // Codes outside the accepted ranges normalise to -404, so an unlisted 5 counts as an error as
    // well.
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
    // Read before the loop below erases them.
    const std::string source = TextMember(entry, "Source"), command = TextMember(entry, "Command");
    for (const char* routing : {"Command", "Destination", "Source", "Type"}) entry.erase(routing);

    // Judged before trimming, which may cut "ErrorCode" itself.
    const bool error = CarriesError(entry);
    // An entry replaced whole keeps its first kMaxMembers members.
    if (entry.size() > kMaxMembers) {
        nlohmann::json kept = nlohmann::json::object();
        for (auto&& [name, value] : entry.items()) {
            if (kept.size() >= kMaxMembers) break;
            kept.emplace(name, std::move(value));
        }
        entry = std::move(kept);
    }

    std::lock_guard lock(mutex_);
    auto& device = entries_[source];
    auto found = device.find(command);
    if (found == device.end()) {
        if (entryCount_ >= kMaxEntries) {
            // The lookup by operator[] above has just created this source if it was new; left in
            // place, unknown sources would grow the map past the limit.
            if (device.empty()) entries_.erase(source);
            return;
        }
        device.emplace(command, std::move(entry));
        entryCount_++;
        return;
    }
    nlohmann::json& stored = found->second;
    if (error || !stored.is_object() || CarriesError(stored)) {
        stored = std::move(entry);
        return;
    }
    // The message's members over the stored ones, in the time of the message.
    for (auto&& [name, value] : entry.items()) {
        auto member = stored.find(name);
        // A full entry still takes new values for names it already has; only new names are turned
        // away.
        if (member != stored.end())
            *member = std::move(value);
        else if (stored.size() < kMaxMembers)
            stored.emplace(name, std::move(value));
    }
}

size_t HalcyonStatusCache::entryCount() const
{
    std::lock_guard lock(mutex_);
    return entryCount_;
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
    // Left standing, the old count would make store refuse new entries too early.
    entryCount_ = 0;
}
