/*
 * Formats and parses dates through an ICU formatter that is built on first use and kept until a
 * setting changes. The setters store their value and drop the built object; formatting, parsing
 * and dateFormat() call rebuild() when none is there. Styles take precedence over the pattern, and
 * setting a pattern resets the styles. Because const calls may build the object without a lock,
 * threads sharing one formatter have to take turns even for those.
 */
#include "DateFormatter.h"

#include "TimeZoneImpl.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

namespace fnd {

namespace {

icu::DateFormat::EStyle IcuStyle(DateFormatter::Style style)
{
    switch (style) {
    case DateFormatter::Style::None: return icu::DateFormat::kNone;
    case DateFormatter::Style::Short: return icu::DateFormat::kShort;
    case DateFormatter::Style::Medium: return icu::DateFormat::kMedium;
    case DateFormatter::Style::Long: return icu::DateFormat::kLong;
    case DateFormatter::Style::Full: return icu::DateFormat::kFull;
    }
    // Reached only by a value outside the enumeration, since the switch covers its members.
    return icu::DateFormat::kNone;
}

}  // namespace

struct DateFormatter::Impl {
    std::unique_ptr<icu::DateFormat> format;  // null: nothing to format
};

DateFormatter::DateFormatter() : DateFormatter(Locale::current(), TimeZone::local()) {}

DateFormatter::DateFormatter(const Locale& locale, const TimeZone& timeZone) : locale_(locale), timeZone_(timeZone) {}

DateFormatter::~DateFormatter() = default;

// Copies the settings but not the ICU object, which has a single owner; the copy builds its own on
// first use.
DateFormatter::DateFormatter(const DateFormatter& other)
    : locale_(other.locale_),
      timeZone_(other.timeZone_),
      pattern_(other.pattern_),
      dateStyle_(other.dateStyle_),
      timeStyle_(other.timeStyle_)
{}

DateFormatter& DateFormatter::operator=(const DateFormatter& other)
{
    // Assigning an object to itself changes no setting, so the built formatter is kept.
    if (this != &other) {
        locale_ = other.locale_;
        timeZone_ = other.timeZone_;
        pattern_ = other.pattern_;
        dateStyle_ = other.dateStyle_;
        timeStyle_ = other.timeStyle_;
        impl_.reset();
    }
    return *this;
}

void DateFormatter::setLocale(const Locale& locale)
{
    locale_ = locale;
    impl_.reset();
}

void DateFormatter::setTimeZone(const TimeZone& timeZone)
{
    timeZone_ = timeZone;
    impl_.reset();
}

void DateFormatter::setDateFormat(const std::string& pattern)
{
    pattern_ = pattern;
    // Needed because rebuild() looks at the styles first; a style left over would hide the new
    // pattern.
    dateStyle_ = timeStyle_ = Style::None;
    impl_.reset();
}

// The template is resolved once, with the locale set at this moment, and stored as an ordinary
// pattern. A later setLocale() does not choose the field order anew, so set the locale first. On
// an ICU failure the earlier settings stay in force.
void DateFormatter::setLocalizedDateFormatFromTemplate(const std::string& fieldsTemplate)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale(locale_.identifier().c_str()), status));
    if (U_FAILURE(status)) return;
    icu::UnicodeString best = generator->getBestPattern(icu::UnicodeString::fromUTF8(fieldsTemplate), status);
    if (U_FAILURE(status)) return;
    std::string pattern;
    best.toUTF8String(pattern);
    setDateFormat(pattern);
}

void DateFormatter::setDateStyle(Style style)
{
    // The stored pattern is kept: it is ignored while either style is set and applies again once
    // both are None.
    dateStyle_ = style;
    impl_.reset();
}

void DateFormatter::setTimeStyle(Style style)
{
    timeStyle_ = style;
    impl_.reset();
}

// Leaves impl_ non-null even when no formatter results, so callers test impl_->format as well, and
// a bad pattern is not tried again until a setting changes.
void DateFormatter::rebuild() const
{
    impl_ = std::make_unique<Impl>();
    const icu::Locale where(locale_.identifier().c_str());
    if (dateStyle_ != Style::None || timeStyle_ != Style::None) {
        // A style of None leaves its half out, so a date style alone gives text without a time.
        impl_->format.reset(icu::DateFormat::createDateTimeInstance(IcuStyle(dateStyle_), IcuStyle(timeStyle_), where));
    } else if (!pattern_.empty()) {
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern_), where, status);
        if (U_SUCCESS(status)) impl_->format = std::move(format);
    }
    if (!impl_->format) return;
    impl_->format->setTimeZone(*timeZone_.impl().zone);
    // Strict parsing refuses impossible values such as 31 February instead of rolling them into
    // the next month.
    impl_->format->setLenient(false);
}

std::string DateFormatter::dateFormat() const
{
    if (!impl_) rebuild();
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(impl_->format.get());
    // Without an ICU pattern to read, the stored one is returned, which is empty if none was set.
    if (!simple) return pattern_;
    icu::UnicodeString pattern;
    std::string out;
    simple->toPattern(pattern).toUTF8String(out);
    return out;
}

std::string DateFormatter::stringFromDate(double date) const
{
    if (!impl_) rebuild();
    if (!impl_->format) return {};
    icu::UnicodeString text;
    // ICU dates count milliseconds, the interface counts seconds.
    impl_->format->format(date * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<double> DateFormatter::dateFromString(const std::string& text) const
{
    if (!impl_) rebuild();
    if (!impl_->format) return std::nullopt;
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    icu::ParsePosition position(0);
    const UDate date = impl_->format->parse(input, position);
    // ICU is content with a matching start of the text, so the end position is compared too:
    // "2024-01-05x" under "yyyy-MM-dd" stops at 10 of 11 and is refused.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return date / 1000.0;
}

}  // namespace fnd
