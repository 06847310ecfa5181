// Error domains and codes of the cloud backend client. Failures the server reports carry the
// server's own code in kDomain; a connection that could not be made or was lost is
// kConnectionFailed; a reply that is not readable JSON is kUnreadableReply in kSystemDomain; a
// batch in which several records failed is kAggregate in kTaskDomain, with the single errors in
// userInfo["errors"].
#pragma once

#include <Error.h>

#include <nlohmann/json.hpp>

#include <string>

namespace cloud {

inline constexpr const char* kDomain = "Cloud";
inline constexpr const char* kTaskDomain = "Task";
inline constexpr const char* kSystemDomain = "System";

enum Code : long {
    kInternalServerError = 1,
    kConnectionFailed = 100,
    kObjectNotFound = 101,
    kInvalidQuery = 102,
    kMissingObjectId = 104,
    kInvalidJSON = 107,
    kCommandUnavailable = 108,
    kOperationForbidden = 119,
    kCacheMiss = 120,
    kDuplicateValue = 137,
    kExceededQuota = 140,
    kScriptFailed = 141,
    kValidationFailed = 142,
    kRequestLimitExceeded = 155,
    kUsernameMissing = 200,
    kPasswordMissing = 201,
    kUsernameTaken = 202,
    kEmailTaken = 203,
    kSessionMissing = 206,
    kInvalidSessionToken = 209,
};
inline constexpr long kAggregate = 80175001;
inline constexpr long kUnreadableReply = 3840;

fnd::Error makeError(long code, std::string message);
// kUnreadableReply in kSystemDomain: the reply is not JSON (member empty) or its member has
// another type than the client reads.
fnd::Error unreadableReply(const std::string& member = std::string());
// The error a failed reply carries: the server's {"code", "error"} when the body has them, else
// kConnectionFailed for transport failures and bodiless server errors.
fnd::Error errorFromReply(long httpStatus, const nlohmann::json& body, const fnd::Error* transport);

}  // namespace cloud
