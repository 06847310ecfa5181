#include <GlimmeraApi/GlimmeraDefaultConfiguration.h>
#include <GlimmeraApi/GlimmeraObject.h>
#include <GlimmeraApi/GlimmeraQueryParamCollection.h>
#include <GlimmeraApi/GlimmeraSanitizer.h>

#include <algorithm>
#include <cctype>

#include "GlimmeraIso8601.h"

const char* const kGlimmeraApplicationJSONType = "application/json";

GlimmeraInvalidArgumentException::GlimmeraInvalidArgumentException(const std::string& description)
    : std::invalid_argument("*** The argument object: " + description + " is invalid")
{}

namespace {
std::string lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

[[noreturn]] void invalid(const GlimmeraValue& value)
{
    throw GlimmeraInvalidArgumentException(value.isNone() ? "(null)" : value.description());
}

// A parsed JSON value that may be sent: no null anywhere.
nlohmann::json sanitizeJSON(const nlohmann::json& json)
{
    if (json.is_null()) throw GlimmeraInvalidArgumentException("<null>");
    if (json.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& element : json) out.push_back(sanitizeJSON(element));
        return out;
    }
    if (json.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& [key, value] : json.items()) out[key] = sanitizeJSON(value);
        return out;
    }
    return json;
}
}  // namespace

GlimmeraSanitizer::GlimmeraSanitizer()
    : jsonHeaderTypeExpression_("(.*)application(.*)json(.*)", std::regex::icase | std::regex::ECMAScript)
{}

GlimmeraValue GlimmeraSanitizer::sanitizeForSerialization(const GlimmeraValue& value) const
{
    if (value.isNone()) return {};
    if (const auto* json = value.json()) {
        if (json->is_string() || json->is_number() || json->is_boolean()) return value;
        return GlimmeraValue(sanitizeJSON(*json));
    }
    if (value.collection()) return value;
    if (const auto* date = value.date()) return GlimmeraValue(dateToString(*date));
    if (const auto* list = value.list()) {
        GlimmeraList out;
        out.reserve(list->size());
        for (const auto& element : *list)
            if (auto sanitized = sanitizeForSerialization(element)) out.push_back(std::move(sanitized));
        return GlimmeraValue(std::move(out));
    }
    if (const auto* dict = value.dict()) {
        GlimmeraDict out;
        for (const auto& [key, element] : *dict)
            if (auto sanitized = sanitizeForSerialization(element)) out.set(key, std::move(sanitized));
        return GlimmeraValue(std::move(out));
    }
    if (const auto model = value.model()) return GlimmeraValue(model->toDictionary());
    invalid(value);
}

std::string GlimmeraSanitizer::parameterToString(const GlimmeraValue& value) const
{
    if (const auto* json = value.json(); json && (json->is_string() || json->is_number() || json->is_boolean()))
        return value.description();
    if (const auto* date = value.date()) return dateToString(*date);
    if (const auto* list = value.list()) {
        std::string out;
        for (size_t i = 0; i < list->size(); ++i) out += (i ? "," : "") + parameterToString((*list)[i]);
        return out;
    }
    invalid(value);
}

std::string GlimmeraSanitizer::dateToString(GlimmeraDate date)
{
    return GlimmeraIso8601String(date, GlimmeraDefaultConfiguration::sharedConfig()->serializationTimeZone());
}

std::string GlimmeraSanitizer::selectHeaderAccept(const std::vector<std::string>& accepts) const
{
    if (accepts.empty()) return "";
    std::string joined;
    for (const auto& type : accepts) {
        if (std::regex_search(type, jsonHeaderTypeExpression_)) return kGlimmeraApplicationJSONType;
        joined += (joined.empty() ? "" : ", ") + lowercase(type);
    }
    return joined;
}

std::string GlimmeraSanitizer::selectHeaderContentType(const std::vector<std::string>& contentTypes) const
{
    if (contentTypes.empty()) return kGlimmeraApplicationJSONType;
    for (const auto& type : contentTypes)
        if (std::regex_search(type, jsonHeaderTypeExpression_)) return kGlimmeraApplicationJSONType;
    return lowercase(contentTypes.front());
}
