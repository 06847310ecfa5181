// A locale by identifier ("de_DE", "ru", "ja_JP") for formatting through ICU. The current
// locale comes from the environment (LC_ALL, LC_MESSAGES, LANG) or from setCurrent; the
// process locale of the C library is never changed.
#pragma once

#include <string>
#include <vector>

namespace fnd {

class Locale {
public:
    // The current locale.
    Locale();
    // "de_DE", "de-DE", "de_DE.UTF-8" are all accepted; "C" and "POSIX" mean "en_US_POSIX".
    explicit Locale(const std::string& identifier);

    static Locale current();
    // Overrides the environment's choice for this process ("" returns to the environment).
    static void setCurrent(const std::string& identifier);
    // The user's languages in order of preference (LANGUAGE, then the current locale), as
    // language codes with optional region ("de", "pt_BR").
    static std::vector<std::string> preferredLanguages();

    const std::string& identifier() const { return identifier_; }
    std::string languageCode() const;
    std::string countryCode() const;
    std::string decimalSeparator() const;
    std::string groupingSeparator() const;
    // Whether the locale measures in metric units: every measurement system but the United
    // States' (the United Kingdom's mixed system counts as metric).
    bool usesMetricSystem() const;

private:
    std::string identifier_;
};

}  // namespace fnd
