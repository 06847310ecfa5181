// Counted phrases ("1 object", "5 objects") by the plural rules of a locale (ICU/CLDR). A
// phrase holds the count as "%@", "%d", "%ld", "%lld" or "%lu", filled in as plain digits.
#pragma once

#include "Locale.h"

#include <map>
#include <string>

namespace fnd {

class PluralFormatter {
public:
    // The locale's category for count: "zero", "one", "two", "few", "many" or "other".
    static std::string category(const Locale& locale, long long count);
    // The form for count's category, else the "other" form; with the count filled in.
    static std::string format(const Locale& locale, long long count, const std::map<std::string, std::string>& forms);
    // Two forms: the singular for the category "one", the plural for every other category.
    static std::string format(const Locale& locale, long long count, const std::string& singular,
                              const std::string& plural);
    // The first count placeholder of phrase replaced by the count's digits.
    static std::string fillCount(const std::string& phrase, long long count);
};

}  // namespace fnd
