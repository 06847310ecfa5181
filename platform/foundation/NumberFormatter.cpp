/*
 * Formats and parses numbers with an ICU formatter that is built on first use. Setters only record
 * the wish and drop impl_; the next conversion calls rebuild(), which applies the style's defaults
 * and then the explicit settings. As const conversions may also build impl_, threads sharing one
 * formatter must take turns.
 */
#include "NumberFormatter.h"

#include <unicode/numfmt.h>

namespace fnd {

struct NumberFormatter::Impl {
    std::unique_ptr<icu::NumberFormat> format;
};

NumberFormatter::NumberFormatter() : NumberFormatter(Locale::current()) {}

NumberFormatter::NumberFormatter(const Locale& locale, Style style) : locale_(locale), style_(style) {}

// Defined here because deleting impl_ needs the complete Impl, which the header only declares.
NumberFormatter::~NumberFormatter() = default;

// The ICU formatter is not copied; the copy builds its own from the same settings when first used.
NumberFormatter::NumberFormatter(const NumberFormatter& other)
    : locale_(other.locale_),
      style_(other.style_),
      minimumFraction_(other.minimumFraction_),
      maximumFraction_(other.maximumFraction_),
      minimumInteger_(other.minimumInteger_),
      grouping_(other.grouping_)
{}

NumberFormatter& NumberFormatter::operator=(const NumberFormatter& other)
{
    if (this != &other) {
        locale_ = other.locale_;
        style_ = other.style_;
        minimumFraction_ = other.minimumFraction_;
        maximumFraction_ = other.maximumFraction_;
        minimumInteger_ = other.minimumInteger_;
        grouping_ = other.grouping_;
        impl_.reset();
    }
    return *this;
}

void NumberFormatter::setLocale(const Locale& locale)
{
    locale_ = locale;
    impl_.reset();
}

void NumberFormatter::setNumberStyle(Style style)
{
    style_ = style;
    // Choosing a style forgets earlier digit and grouping settings, so call this before the other
    // setters.
    minimumFraction_.reset();
    maximumFraction_.reset();
    minimumInteger_.reset();
    grouping_.reset();
    impl_.reset();
}

void NumberFormatter::setMinimumFractionDigits(int digits)
{
    minimumFraction_ = digits;
    // The latest call wins a conflict: with a maximum of 2, asking for at least 4 digits raises
    // the maximum to 4. The maximum's setter lowers the minimum in the same way.
    if (maximumFraction_ && *maximumFraction_ < digits) maximumFraction_ = digits;
    impl_.reset();
}

void NumberFormatter::setMaximumFractionDigits(int digits)
{
    maximumFraction_ = digits;
    if (minimumFraction_ && *minimumFraction_ > digits) minimumFraction_ = digits;
    impl_.reset();
}

void NumberFormatter::setMinimumIntegerDigits(int digits)
{
    minimumInteger_ = digits;
    impl_.reset();
}

void NumberFormatter::setUsesGroupingSeparator(bool uses)
{
    grouping_ = uses;
    impl_.reset();
}

void NumberFormatter::rebuild() const
{
    impl_ = std::make_unique<Impl>();
    const icu::Locale where(locale_.identifier().c_str());
    UErrorCode status = U_ZERO_ERROR;
    switch (style_) {
    case Style::None:
    case Style::Decimal: impl_->format.reset(icu::NumberFormat::createInstance(where, UNUM_DECIMAL, status)); break;
    case Style::Percent: impl_->format.reset(icu::NumberFormat::createInstance(where, UNUM_PERCENT, status)); break;
    case Style::Scientific:
        impl_->format.reset(icu::NumberFormat::createInstance(where, UNUM_SCIENTIFIC, status));
        break;
    }
    if (U_FAILURE(status) || !impl_->format) {
        // impl_ stays set with an empty format, which marks the failure: conversions then return
        // nothing, and ICU is not asked again until a setter drops impl_.
        impl_->format.reset();
        return;
    }
    auto& format = *impl_->format;
    // Under these defaults 1234.5678 in en_US reads "1235" for None and "1,234.568" for Decimal.
    if (style_ == Style::None) {
        format.setGroupingUsed(false);
        format.setMaximumFractionDigits(0);
    } else if (style_ == Style::Decimal) {
        format.setMaximumFractionDigits(3);
    }
    if (grouping_) format.setGroupingUsed(*grouping_);
    if (maximumFraction_) format.setMaximumFractionDigits(*maximumFraction_);
    // Applied after the maximum, because ICU raises a smaller maximum to fit: Decimal with a
    // minimum of 5 and no explicit maximum ends with 5, not the default 3.
    if (minimumFraction_) format.setMinimumFractionDigits(*minimumFraction_);
    if (minimumInteger_) format.setMinimumIntegerDigits(*minimumInteger_);
}

std::string NumberFormatter::stringFromNumber(double value) const
{
    if (!impl_) rebuild();
    if (!impl_->format) return {};
    icu::UnicodeString text;
    impl_->format->format(value, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<double> NumberFormatter::numberFromString(const std::string& text) const
{
    if (!impl_) rebuild();
    if (!impl_->format) return std::nullopt;
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    icu::Formattable result;
    icu::ParsePosition position(0);
    impl_->format->parse(input, result, position);
    // ICU stops at the first character it cannot use, so "12abc" ends at 2 of 6 and is refused.
    // The test for 0 catches empty text, where the end and the length agree.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length() || position.getIndex() == 0)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // A parsed whole number may be held as an integer; getDouble converts it.
    const double value = result.getDouble(status);
    if (U_FAILURE(status)) return std::nullopt;
    return value;
}

}  // namespace fnd
