// Numbers to text and back in a locale through ICU. Styles follow the usual conventions:
// None (no grouping, no fraction digits), Decimal (grouping, up to 3 fraction digits), Percent
// (the value times 100, no fraction digits), Scientific. Digit settings made after the style win.
#pragma once

#include "Locale.h"

#include <memory>
#include <optional>
#include <string>

namespace fnd {

class NumberFormatter {
public:
    enum class Style { None, Decimal, Percent, Scientific };

    NumberFormatter();  // current locale, Style::None
    explicit NumberFormatter(const Locale& locale, Style style = Style::None);
    ~NumberFormatter();
    NumberFormatter(const NumberFormatter& other);
    NumberFormatter& operator=(const NumberFormatter& other);

    void setLocale(const Locale& locale);
    void setNumberStyle(Style style);
    void setMinimumFractionDigits(int digits);
    void setMaximumFractionDigits(int digits);
    void setMinimumIntegerDigits(int digits);
    void setUsesGroupingSeparator(bool uses);

    const Locale& locale() const { return locale_; }
    std::string decimalSeparator() const { return locale_.decimalSeparator(); }
    std::string groupingSeparator() const { return locale_.groupingSeparator(); }

    std::string stringFromNumber(double value) const;
    // The number the whole text stands for in this locale; nothing when it is not a number.
    std::optional<double> numberFromString(const std::string& text) const;

private:
    void rebuild() const;

    Locale locale_;
    Style style_ = Style::None;
    std::optional<int> minimumFraction_, maximumFraction_, minimumInteger_;
    std::optional<bool> grouping_;
    struct Impl;
    mutable std::unique_ptr<Impl> impl_;
};

}  // namespace fnd
