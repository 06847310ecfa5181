#include <GlimmeraApi/GlimmeraObject.h>
#include <GlimmeraApi/GlimmeraResponseDeserializer.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "GlimmeraIso8601.h"
#include "GlimmeraJSONLimits.h"

const char* const GlimmeraDeserializationErrorDomainKey = "GlimmeraDeserializationErrorDomainKey";
const char* const GlimmeraJSONParseErrorDomain = "GlimmeraJSONParseErrorDomain";
const int64_t GlimmeraTypeMismatchErrorCode = 143553;
const int64_t GlimmeraEmptyValueOccurredErrorCode = 143509;
const int64_t GlimmeraUnknownResponseObjectErrorCode = 143528;

namespace {
constexpr auto kPatternFlags = std::regex::icase | std::regex::ECMAScript;

bool contains(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

std::string describe(const nlohmann::json& json)
{
    return json.is_string() ? json.get<std::string>()
                            : json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

GlimmeraError deserializationError(int64_t code, const std::string& message)
{
    GlimmeraError error{GlimmeraDeserializationErrorDomainKey, code, message, nlohmann::json::object()};
    return error;
}

// Reads a decimal number ("12.5", "-3", "1e3", "1,234.5" with grouping commas).
std::optional<double> readDecimal(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    text = text.substr(first, last - first + 1);
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}
}  // namespace

GlimmeraResponseDeserializer::GlimmeraResponseDeserializer()
    : arrayOfModelsPatExpression("NSArray<(.+)>", kPatternFlags),
      arrayOfPrimitivesPatExpression("NSArray\\* /\\* (.+) \\*/", kPatternFlags),
      dictPatExpression("NSDictionary\\* /\\* (.+?), (.+) \\*/", kPatternFlags),
      dictModelsPatExpression("NSDictionary\\<(.+?), (.+)*\\>", kPatternFlags)
{}

GlimmeraError GlimmeraResponseDeserializer::typeMismatchErrorWithExpectedType_data(const std::string& expected,
                                                                                   const std::string& data)
{
    return deserializationError(
        GlimmeraTypeMismatchErrorCode,
        GlimmeraFormat(GlimmeraLocalizedString("Received response [%@] is not an object of type %@"),
                       {data, expected}));
}

GlimmeraError GlimmeraResponseDeserializer::emptyValueOccurredError()
{
    return deserializationError(
        GlimmeraEmptyValueOccurredErrorCode,
        GlimmeraLocalizedString("Received response contains null value in dictionary or array response"));
}

GlimmeraError GlimmeraResponseDeserializer::unknownResponseErrorWithExpectedType_data(const std::string& expected,
                                                                                      const std::string& data)
{
    return deserializationError(
        GlimmeraUnknownResponseObjectErrorCode,
        GlimmeraFormat(GlimmeraLocalizedString("Unknown response expected type %@ [response: %@]"), {expected, data}));
}

GlimmeraValue GlimmeraResponseDeserializer::deserialize_class_error(const GlimmeraValue& data,
                                                                    const std::string& className,
                                                                    GlimmeraError* error) const
{
    if (data.isNone() || className.empty()) return {};
    std::string type = className;
    if (type.back() == '*') type.pop_back();
    if (contains(dataReturnTypes, type)) return data;

    nlohmann::json parsed;
    if (const auto* bytes = data.bytes()) {
        if (!glimmera_detail::JSONNestingWithin(bytes->data)) {
            if (error)
                *error = GlimmeraError{GlimmeraJSONParseErrorDomain, 1,
                                       "The reply nests lists and dictionaries more than " +
                                           std::to_string(glimmera_detail::kMaximumJSONNesting) + " levels deep",
                                       nlohmann::json::object()};
            return {};
        }
        std::string parseFailure;
        try {
            parsed = nlohmann::json::parse(bytes->data);
        } catch (const nlohmann::json::parse_error& failure) {
            parseFailure = failure.what();
        } catch (const nlohmann::json::exception& failure) {
            // JSON that cannot be held, such as a number beyond the range of a double: no text
            // reading of it would be meaningful either.
            if (error)
                *error = GlimmeraError{GlimmeraJSONParseErrorDomain, 1, failure.what(), nlohmann::json::object()};
            return {};
        }
        if (!parseFailure.empty()) {
            // Not JSON: taken as text, with the parse error kept beside whatever comes of it.
            if (error) *error = GlimmeraError{GlimmeraJSONParseErrorDomain, 1, parseFailure, nlohmann::json::object()};
            parsed = bytes->data;
            if (contains(basicReturnTypes, type)) return GlimmeraValue(parsed);
            return deserializeJSON(parsed, type, error);
        }
    } else if (const auto* json = data.json()) {
        parsed = *json;
    } else {
        return data;  // already decoded
    }
    if (parsed.is_null()) return {};
    if (contains(basicReturnTypes, type)) return GlimmeraValue(parsed);
    return deserializeJSON(parsed, type, error);
}

GlimmeraValue GlimmeraResponseDeserializer::deserializeJSON(const nlohmann::json& value, const std::string& type,
                                                            GlimmeraError* error) const
{
    if (contains(primitiveTypes, type)) return deserializePrimitiveValue_class_error(value, type, error);
    std::smatch match;
    if (std::regex_search(type, match, arrayOfModelsPatExpression) ||
        std::regex_search(type, match, arrayOfPrimitivesPatExpression))
        return deserializeArrayValue_innerType_error(value, match[1].str(), error);
    if (std::regex_search(type, match, dictPatExpression) || std::regex_search(type, match, dictModelsPatExpression))
        return deserializeDictionaryValue_valueType_error(value, match[2].str(), error);

    auto model = GlimmeraObject::newInstanceOfClass(type);
    if (!model) {
        if (error) *error = unknownResponseErrorWithExpectedType_data(type, describe(value));
        return {};
    }
    if (!model->initWithDictionary_error(value, error)) return {};
    return GlimmeraValue(std::move(model));
}

// Decodes one element or dictionary value; false when the whole result must fail.
template <class Each>
bool GlimmeraResponseDeserializer::collectElement(const nlohmann::json& element, const std::string& type,
                                                  GlimmeraError* error, Each&& store) const
{
    GlimmeraValue decoded = deserialize_class_error(GlimmeraValue(element), type, error);
    if (!decoded.isNone()) {
        store(std::move(decoded));
        return true;
    }
    if (element.is_null() && !treatNullAsError) return true;  // nulls are left out
    if (element.is_null() && error) *error = emptyValueOccurredError();
    return false;
}

GlimmeraValue GlimmeraResponseDeserializer::deserializeArrayValue_innerType_error(const nlohmann::json& value,
                                                                                  const std::string& innerType,
                                                                                  GlimmeraError* error) const
{
    if (!value.is_array()) {
        if (error) *error = typeMismatchErrorWithExpectedType_data("NSArray", describe(value));
        return {};
    }
    GlimmeraList out;
    out.reserve(value.size());
    for (const auto& element : value)
        if (!collectElement(element, innerType, error,
                            [&](GlimmeraValue decoded) { out.push_back(std::move(decoded)); }))
            return {};
    return GlimmeraValue(std::move(out));
}

GlimmeraValue GlimmeraResponseDeserializer::deserializeDictionaryValue_valueType_error(const nlohmann::json& value,
                                                                                       const std::string& valueType,
                                                                                       GlimmeraError* error) const
{
    if (!value.is_object()) {
        if (error) *error = typeMismatchErrorWithExpectedType_data("NSDictionary", describe(value));
        return {};
    }
    GlimmeraDict out;
    for (const auto& item : value.items()) {
        const std::string& key = item.key();
        if (!collectElement(item.value(), valueType, error,
                            [&](GlimmeraValue decoded) { out.set(key, std::move(decoded)); }))
            return {};
    }
    return GlimmeraValue(std::move(out));
}

GlimmeraValue GlimmeraResponseDeserializer::deserializePrimitiveValue_class_error(const nlohmann::json& value,
                                                                                  const std::string& className,
                                                                                  GlimmeraError* error) const
{
    if (className == "NSString") return GlimmeraValue(nlohmann::json(GlimmeraValue(value).description()));
    if (className == "NSDate") return deserializeDateValue_error(value, error);
    if (className == "NSNumber") {
        if (value.is_number() || value.is_boolean()) return GlimmeraValue(value);
        if (value.is_string()) {
            const std::string text = value.get<std::string>();
            std::string lower = text;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            if (lower == "true" || lower == "false") return GlimmeraValue(nlohmann::json(lower == "true"));
            if (const auto number = readDecimal(text)) return GlimmeraValue(nlohmann::json(*number));
            if (text.empty()) return {};
        }
        if (error) *error = typeMismatchErrorWithExpectedType_data("NSNumber", describe(value));
        return {};
    }
    return {};
}

GlimmeraValue GlimmeraResponseDeserializer::deserializeDateValue_error(const nlohmann::json& value,
                                                                       GlimmeraError* error) const
{
    const std::string text = value.is_string() ? value.get<std::string>() : describe(value);
    if (const auto date = GlimmeraIso8601Date(text)) return GlimmeraValue(*date);
    if (!text.empty() && error) *error = typeMismatchErrorWithExpectedType_data("NSDate", text);
    return {};
}
