// The latest state the smart telescope reported, by device ("Source") and command: one JSON
// object each, the message without its routing members ("Command", "Destination", "Source",
// "Type"). Messages without an error add up member by member; a message with an error, or the
// first one after an error, replaces the entry whole. Safe to use from any thread: every step
// holds the one client mutex, and readers get copies.
//
// A telescope (or anything speaking for it) bounds neither its messages nor their names: a store
// costs time in the size of the message alone, an entry keeps at most kMaxMembers members (names
// past them are not kept), and the cache at most kMaxEntries source and command pairs (messages
// of further pairs are not kept).
#pragma once

#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

class HalcyonStatusCache {
public:
    static constexpr size_t kMaxMembers = 512;
    static constexpr size_t kMaxEntries = 1024;

    // The process-wide cache of the smart-telescope client.
    static HalcyonStatusCache& shared();

    // Stores the members of one received message (an object; anything else counts as empty).
    void store(const nlohmann::json& members);
    // A copy of the entry, or null when none is stored.
    nlohmann::json lookup(const std::string& source, const std::string& command) const;
    void clear();
    // The source and command pairs stored.
    size_t entryCount() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::map<std::string, nlohmann::json>> entries_;
    size_t entryCount_ = 0;
};
