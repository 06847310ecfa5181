#pragma once
// Prepares outgoing values: dates and models become JSON-ready values, single parameters
// become text, and the Accept and Content-Type values are chosen from media-type lists.
// Subclass and override to change any step.

#include <GlimmeraApi/GlimmeraValue.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

extern const char* const kGlimmeraApplicationJSONType;  // "application/json"

// Raised when a value of a kind the library does not send is given; nothing is sent then.
class GlimmeraInvalidArgumentException : public std::invalid_argument {
public:
    explicit GlimmeraInvalidArgumentException(const std::string& description);
    static constexpr const char* name = "InvalidObjectArgumentException";
};

class GlimmeraSanitizer {
public:
    GlimmeraSanitizer();
    virtual ~GlimmeraSanitizer() = default;

    virtual GlimmeraValue sanitizeForSerialization(const GlimmeraValue& value) const;
    virtual std::string parameterToString(const GlimmeraValue& value) const;
    virtual std::string selectHeaderAccept(const std::vector<std::string>& accepts) const;
    virtual std::string selectHeaderContentType(const std::vector<std::string>& contentTypes) const;
    // ISO 8601 text of the date in the shared configuration's serialization time zone.
    static std::string dateToString(GlimmeraDate date);

private:
    std::regex jsonHeaderTypeExpression_;
};
