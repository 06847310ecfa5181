// JSON text of the smart telescope's messages. Reading is standard JSON (no comments, nothing
// after the value) nested at most 200 deep; writing gives the one byte form the telescope and
// the message listeners see: object members in ascending byte order of their names, ", "
// between members and elements, ": " after a name, integers in decimal, other numbers as
// "%.17g" with a point whatever the locale (null when not finite), strings with JSON escapes.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

// False, with out unchanged, when the text is not one JSON value.
bool HalcyonParseJson(const std::string& text, nlohmann::json& out);
std::string HalcyonJsonText(const nlohmann::json& value);
