// The headers of a command the application sends: every member required. Made from a command id,
// its device and command names come from the command table (both empty for an id not in it).
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "HeaderMembers.h"

namespace Halcyon {

class CommandHeaders : public HeaderMembers {
public:
    CommandHeaders() = default;
    CommandHeaders(int commandId, int32_t sequence, const std::string& sender, int32_t messageType);

    virtual bool parseText(const std::string& text);
    virtual bool fromJson(const nlohmann::json& value);
    virtual bool hasRequiredFields() const;

    // The present members; "Type" as its text ("UNKNOWN" outside 0 to 2).
    nlohmann::json toJson() const;

    bool filled = false;
};

}  // namespace Halcyon
