#pragma once
// Decodes a reply body into the value an operation promises, by a type name written as text:
// "GlimmeraStatus*", "NSArray<GlimmeraImageMetadata>*", "NSArray<NSString*>*", "NSNumber*",
// "NSString*", "NSDate*", "NSData*", "NSObject*", "NSDictionary<NSString*, GlimmeraGain>*", ...

#include <GlimmeraApi/GlimmeraError.h>
#include <GlimmeraApi/GlimmeraValue.h>

#include <regex>
#include <string>
#include <vector>

extern const char* const GlimmeraDeserializationErrorDomainKey;
extern const char* const GlimmeraJSONParseErrorDomain;  // a reply that is not JSON (code 1)
extern const int64_t GlimmeraTypeMismatchErrorCode;  // 143553
extern const int64_t GlimmeraEmptyValueOccurredErrorCode;  // 143509
extern const int64_t GlimmeraUnknownResponseObjectErrorCode;  // 143528

class GlimmeraResponseDeserializer {
public:
    GlimmeraResponseDeserializer();
    virtual ~GlimmeraResponseDeserializer() = default;

    // The decoded value, or nothing; on failure the error (when given) tells why. A reply that
    // is not JSON is decoded as text, and the parse error stays in the error beside the result.
    virtual GlimmeraValue deserialize_class_error(const GlimmeraValue& data, const std::string& className,
                                                  GlimmeraError* error) const;

    GlimmeraValue deserializeDictionaryValue_valueType_error(const nlohmann::json& value, const std::string& valueType,
                                                             GlimmeraError* error) const;
    GlimmeraValue deserializeArrayValue_innerType_error(const nlohmann::json& value, const std::string& innerType,
                                                        GlimmeraError* error) const;
    GlimmeraValue deserializePrimitiveValue_class_error(const nlohmann::json& value, const std::string& className,
                                                        GlimmeraError* error) const;
    GlimmeraValue deserializeDateValue_error(const nlohmann::json& value, GlimmeraError* error) const;

    static GlimmeraError typeMismatchErrorWithExpectedType_data(const std::string& expected, const std::string& data);
    static GlimmeraError emptyValueOccurredError();
    static GlimmeraError unknownResponseErrorWithExpectedType_data(const std::string& expected,
                                                                   const std::string& data);

    bool treatNullAsError = false;
    std::vector<std::string> primitiveTypes{"NSString", "NSDate", "NSNumber"};
    std::vector<std::string> basicReturnTypes{"NSObject", "id"};
    std::vector<std::string> dataReturnTypes{"NSData"};
    std::regex arrayOfModelsPatExpression;
    std::regex arrayOfPrimitivesPatExpression;
    std::regex dictPatExpression;
    std::regex dictModelsPatExpression;

private:
    GlimmeraValue deserializeJSON(const nlohmann::json& value, const std::string& className,
                                  GlimmeraError* error) const;
    template <class Each>
    bool collectElement(const nlohmann::json& element, const std::string& type, GlimmeraError* error,
                        Each&& store) const;
};
