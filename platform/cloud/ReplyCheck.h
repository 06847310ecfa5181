// The check of a server reply before the record layer reads it: the members of records that the
// layer takes (alone, in "results", or as a batch's "success") must have the types it reads; a
// record of a query's "results" that nests deeper than the client reads is left out alone.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace cloud {

// The first such member of another type, named with its place ("results.createdAt"), or none.
std::optional<std::string> badReplyMember(const nlohmann::json& reply);

// The member that stands in a query reply's "results" for a record the client cannot read: the
// placeholder holds the record's "objectId" and this member (a text saying why).
inline constexpr const char* kUnreadableRecordMember = "__unreadable";

// The JSON value of a reply's text (a discarded value when it is not JSON), read as
// fnd::parseOutsideJSON reads it, except that a record of the top-level "results" list that nests
// deeper than the bound becomes a placeholder (its "objectId" and kUnreadableRecordMember) instead
// of making the whole reply unreadable.
nlohmann::json parseReply(std::string_view text);

}  // namespace cloud
