/*
 * Reduces locale names from callers or the environment to one ICU spelling and answers questions
 * about language, region, units and separators from it. A Locale made from text goes through
 * Canonical, and the default one copies the result of current(). The override behind setCurrent is
 * the only shared state and is guarded by a mutex; a Locale already made keeps its identifier when
 * the override changes.
 */
#include "Locale.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/ulocdata.h>

#include <cstdlib>
#include <mutex>

namespace fnd {

namespace {

std::mutex gCurrentMutex;
std::string gCurrent;

// "de_DE.UTF-8@euro" -> "de_DE"; "C"/"POSIX" -> "en_US_POSIX".
std::string Canonical(const std::string& text)
{
    // Encoding and modifier are cut before the test below, so "C.UTF-8" is recognised as "C" too.
    std::string id = text.substr(0, text.find_first_of(".@"));
    if (id.empty() || id == "C" || id == "POSIX") return "en_US_POSIX";
    for (char& c : id)
        if (c == '-') c = '_';
    icu::Locale locale(id.c_str());
    if (locale.isBogus()) return "en_US_POSIX";
    return locale.getName();
}

std::string EnvironmentLocale()
{
    // The first variable with text wins; one set to an empty string counts as unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return "C";
}

std::string Utf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

Locale::Locale() : identifier_(current().identifier_) {}

Locale::Locale(const std::string& identifier) : identifier_(Canonical(identifier)) {}

Locale Locale::current()
{
    std::string id;
    {
        std::lock_guard lock(gCurrentMutex);
        id = gCurrent;
    }
    // Without an override the environment is read again on each call.
    return Locale(id.empty() ? EnvironmentLocale() : id);
}

void Locale::setCurrent(const std::string& identifier)
{
    std::lock_guard lock(gCurrentMutex);
    gCurrent = identifier;
}

std::vector<std::string> Locale::preferredLanguages()
{
    std::vector<std::string> languages;
    auto add = [&](const std::string& entry) {
        if (entry.empty()) return;
        // Entries are compared in canonical form, so "pt-BR" and "pt_BR.UTF-8" give one entry, the
        // earlier. "C" and "POSIX" name no language and drop out.
        const std::string id = Canonical(entry);
        if (id == "en_US_POSIX") return;
        for (const auto& known : languages)
            if (known == id) return;
        languages.push_back(id);
    };
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        std::string text = list;
        // For "de:pt_BR" the first pass adds "de" and moves start to 3; the second finds no colon,
        // adds the rest and stops.
        for (size_t start = 0; start <= text.size();) {
            const size_t end = text.find(':', start);
            add(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    add(current().identifier());
    // A plain "C" environment leaves nothing, and the caller still gets one language.
    if (languages.empty()) languages.push_back("en");
    return languages;
}

std::string Locale::languageCode() const { return icu::Locale(identifier_.c_str()).getLanguage(); }

std::string Locale::countryCode() const { return icu::Locale(identifier_.c_str()).getCountry(); }

bool Locale::usesMetricSystem() const
{
    UErrorCode status = U_ZERO_ERROR;
    const UMeasurementSystem system = ulocdata_getMeasurementSystem(identifier_.c_str(), &status);
    // When ICU cannot tell, the answer is metric.
    return U_FAILURE(status) || system != UMS_US;
}

std::string Locale::decimalSeparator() const
{
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(icu::Locale(identifier_.c_str()), status);
    return U_SUCCESS(status) ? Utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol)) : ".";
}

std::string Locale::groupingSeparator() const
{
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(icu::Locale(identifier_.c_str()), status);
    return U_SUCCESS(status) ? Utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol)) : ",";
}

}  // namespace fnd
