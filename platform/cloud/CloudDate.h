// The server's dates: ISO 8601 texts in UTC with milliseconds ("2026-12-15T01:13:55.791Z"), held
// as seconds since 1970.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace cloud {

std::optional<double> parseDate(const std::string& text);
std::string formatDate(double seconds);
// {"__type": "Date", "iso": ...}, the form of a date inside fields and query conditions.
nlohmann::json dateJSON(double seconds);
// A date from either form (ISO text, or the typed object); nothing for anything else.
std::optional<double> dateFromJSON(const nlohmann::json& value);

}  // namespace cloud
