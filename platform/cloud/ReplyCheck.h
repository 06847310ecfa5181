// The check of a server reply before the record layer reads it: the members of records that the
// layer takes (alone, in "results", or as a batch's "success") must have the types it reads.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace cloud {

// The first such member of another type, named with its place ("results.createdAt"), or none.
std::optional<std::string> badReplyMember(const nlohmann::json& reply);

}  // namespace cloud
