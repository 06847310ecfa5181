/*
 * Chooses the wording for a counted phrase. ICU's rules for the locale map the count to a
 * category, the category selects a form, and fillCount writes the digits into it. Both format
 * overloads take this path and differ in where the forms come from.
 */
#include "PluralFormatter.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <memory>

namespace fnd {

std::string PluralFormatter::category(const Locale& locale, long long count)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::PluralRules> rules(
        icu::PluralRules::forLocale(icu::Locale(locale.identifier().c_str()), status));
    // CLDR defines "other" for all locales, so it is the fallback when no rules can be loaded.
    if (U_FAILURE(status) || !rules) return "other";
    std::string out;
    rules->select(static_cast<double>(count)).toUTF8String(out);
    return out;
}

std::string PluralFormatter::format(const Locale& locale, long long count,
                                    const std::map<std::string, std::string>& forms)
{
    auto it = forms.find(category(locale, count));
    if (it == forms.end()) it = forms.find("other");
    // With neither form in the map, the bare digits still tell the reader the count.
    if (it == forms.end()) return std::to_string(count);
    return fillCount(it->second, count);
}

std::string PluralFormatter::format(const Locale& locale, long long count, const std::string& singular,
                                    const std::string& plural)
{
    return fillCount(category(locale, count) == "one" ? singular : plural, count);
}

std::string PluralFormatter::fillCount(const std::string& phrase, long long count)
{
    for (const char* placeholder : {"%@", "%lld", "%ld", "%lu", "%d"}) {
        const auto at = phrase.find(placeholder);
        if (at == std::string::npos) continue;
        std::string out = phrase;
        out.replace(at, std::char_traits<char>::length(placeholder), std::to_string(count));
        return out;
    }
    // A phrase without a placeholder, such as "One object", comes back unchanged.
    return phrase;
}

}  // namespace fnd
