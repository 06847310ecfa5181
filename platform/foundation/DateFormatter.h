// Dates (seconds since 1970) to text and back in a locale and time zone, by an ICU pattern
// ("yyyy-MM-dd HH:mm"), by date and time styles, or by a template of fields that the locale
// orders and punctuates itself ("dMMMHHmm").
#pragma once

#include "Locale.h"
#include "TimeZone.h"

#include <memory>
#include <optional>
#include <string>

namespace fnd {

class DateFormatter {
public:
    enum class Style { None, Short, Medium, Long, Full };

    // Current locale, local zone, no pattern and no styles (empty text) until one is set.
    DateFormatter();
    DateFormatter(const Locale& locale, const TimeZone& timeZone);
    ~DateFormatter();
    DateFormatter(const DateFormatter& other);
    DateFormatter& operator=(const DateFormatter& other);

    void setLocale(const Locale& locale);
    void setTimeZone(const TimeZone& timeZone);
    // A fixed pattern; clears the styles.
    void setDateFormat(const std::string& pattern);
    // The locale's best pattern for the fields of a template; clears the styles.
    void setLocalizedDateFormatFromTemplate(const std::string& fieldsTemplate);
    void setDateStyle(Style style);
    void setTimeStyle(Style style);

    const Locale& locale() const { return locale_; }
    const TimeZone& timeZone() const { return timeZone_; }
    // The pattern in use (from the styles when those are set).
    std::string dateFormat() const;

    std::string stringFromDate(double date) const;
    // The date the whole text stands for; nothing when it does not match.
    std::optional<double> dateFromString(const std::string& text) const;

private:
    void rebuild() const;

    Locale locale_;
    TimeZone timeZone_;
    std::string pattern_;
    Style dateStyle_ = Style::None;
    Style timeStyle_ = Style::None;
    struct Impl;
    mutable std::unique_ptr<Impl> impl_;
};

}  // namespace fnd
