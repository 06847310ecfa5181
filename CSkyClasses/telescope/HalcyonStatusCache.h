// The latest state the smart telescope reported, by device ("Source") and command: one JSON
// object each, the message without its routing members ("Command", "Destination", "Source",
// "Type"). Messages without an error add up member by member; a message with an error, or the
// first one after an error, replaces the entry whole. Safe to use from any thread: every step
// holds the one client mutex, and readers get copies.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

class HalcyonStatusCache {
public:
    // The process-wide cache of the smart-telescope client.
    static HalcyonStatusCache& shared();

    // Stores the members of one received message (an object; anything else counts as empty).
    void store(const nlohmann::json& members);
    // A copy of the entry, or null when none is stored.
    nlohmann::json lookup(const std::string& source, const std::string& command) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::map<std::string, nlohmann::json>> entries_;
};
