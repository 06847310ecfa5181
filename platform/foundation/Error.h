// The error value every asynchronous operation of the platform layer reports: a domain that
// names the subsystem, a code within it, a text for logs and alerts, and details as JSON.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace fnd {

struct Error {
    std::string domain;
    long code = 0;
    std::string message;
    nlohmann::json userInfo = nlohmann::json::object();

    // "domain code: message", for log lines.
    std::string description() const;
    bool is(const std::string& otherDomain, long otherCode) const { return domain == otherDomain && code == otherCode; }
};

// Domains and codes of the errors this layer raises itself.
namespace FileError {
inline constexpr const char* kDomain = "File";
inline constexpr long kNotFound = 4;
inline constexpr long kReadFailed = 256;
inline constexpr long kWriteFailed = 512;
inline constexpr long kUnsafeName = 518;
inline constexpr long kTooLarge = 519;
inline constexpr long kDamaged = 259;
}  // namespace FileError

}  // namespace fnd
