// The five header members that stand beside the payload at the top level of every message:
// "Command", "Destination", "SequenceID", "Source" and "Type" (a message-type number, -1 for an
// unknown text).
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Member.h"

namespace Halcyon {

struct HeaderMembers {
    Member<std::string> command;
    Member<std::string> destination;
    Member<int32_t> sequenceId;
    Member<std::string> source;
    Member<int32_t> type{-1, false};

    void readHeaders(const nlohmann::json& object);
};

}  // namespace Halcyon
