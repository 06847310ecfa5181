#pragma once
// The library's error: a domain, a code, a human-readable description and further details.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

struct GlimmeraError {
    std::string domain;
    int64_t code = 0;
    std::string message;  // the localized description
    nlohmann::json userInfo = nlohmann::json::object();

    // The raw reply body kept under GlimmeraResponseObjectErrorKey, when there was one.
    std::optional<std::string> responseObject() const;
};

// Error domains of the transfer layer.
extern const char* const GlimmeraURLErrorDomain;  // the exchange failed (connection, time-out, TLS, cancel)
extern const char* const
    GlimmeraHTTPResponseErrorDomain;  // the device answered with a status outside 200-299; code = status
extern const char* const GlimmeraFileErrorDomain;  // a downloaded reply could not be stored; code = errno
// User-info keys of transfer errors.
extern const char* const GlimmeraHTTPStatusCodeKey;  // the reply's HTTP status
extern const char* const GlimmeraFailingURLKey;  // the request address, secrets masked

// Looks up the display text for a message key; the key itself when no translation is set.
std::string GlimmeraLocalizedString(const std::string& key);
// Installs a translation function for GlimmeraLocalizedString (empty function: none).
void GlimmeraSetLocalizer(std::function<std::string(const std::string&)> localizer);
// Fills the first "%@" placeholders of a format with the given texts, in order.
std::string GlimmeraFormat(const std::string& format, std::initializer_list<std::string> args);
