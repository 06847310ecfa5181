// libFuzzer target over the engine's readers of typed and stored text: the settings tree, dates
// in every calendar, sexagesimal angles and the planner's catalogue filter (which must only
// return). Whatever reads is written back and read again: the
// settings tree must write the same text twice, a date must come back to the same instant and
// an angle to the same value within the printed precision.
#include "AngleFormats.h"
#include "Calendars.h"
#include "CatalogFilter.h"
#include "CSettings.h"
#include "CSkyTime.h"
#include "SettingsText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Fail(const char* what, const std::string& detail)
{
    fprintf(stderr, "%s: %s\n", what, detail.c_str());
    abort();
}

void SettingsRoundTrip(const std::string& text)
{
    CSettings* list = SettingsFromText(text);
    if (!list) return;
    const std::string first = SettingsToText(list);
    DeleteCSettingsTree(list);
    // An object holding only empty objects is written with nothing inside and then, being empty
    // itself, not written at all: each writing drops one level of them, so the text settles
    // within as many writings as the tree is deep.
    std::string previous = first;
    for (int pass = 0; pass < 70; pass++) {
        CSettings* again = SettingsFromText(previous);
        const std::string next = again ? SettingsToText(again) : std::string();
        DeleteCSettingsTree(again);
        if (next == previous) return;
        previous = next;
    }
    Fail("settings written again and again never settle", first);
}

void DateRoundTrip(const std::string& text, unsigned char selector)
{
    static const int kCalendars[] = {kCalendarJulian,  kCalendarGregorian, kCalendarMixed, kCalendarHebrew,
                                     kCalendarIslamic, kCalendarPersian,   kCalendarIndian};
    static const char* const kPatterns[] = {"%Y/%m/%d %H:%M:%S", "%d.%m.%Y", "%m/%d/%Y %H:%M", "%Y-%m-%d"};
    const int calendar = kCalendars[selector % 7];
    const char* pattern = kPatterns[(selector / 7) % 4];
    // The text read is taken as UT: printed back in zone 0 without daylight saving.
    CSkyTime time(calendar, 2451545.0, 0.0);
    time.setDSTRule(0);
    (void)time.parseDateTime(text.c_str(), "%s");
    const double jd = time.parseDateTime(text.c_str(), pattern);
    if (!std::isfinite(jd)) return;
    char printed[256];
    time.formatDateTime(printed, sizeof printed, pattern, jd);
    const double again = time.parseDateTime(printed, pattern);
    if (!(std::fabs(again - jd) < 1e-6))
        Fail("a date printed does not read back", text + " -> " + printed + " calendar " + std::to_string(calendar));
}

void AngleRoundTrip(const std::string& text)
{
    // Read in degrees; the formatters take radians.
    const double value = ParseSexagesimal(text.c_str());
    const double radians = value * (3.14159265358979323846 / 180.0);
    char printed[128];
    FormatDegrees3(kAngleSexagesimal, printed, sizeof printed, radians);
    FormatHours(kAngleDecimalMinutes | kAngleDirection, printed, sizeof printed, radians);
    if (!std::isfinite(value) || std::fabs(value) >= 30000.0) return;
    FormatDegrees2(kAngleSexagesimal | kAngleSign, printed, sizeof printed, radians);
    const double again = ParseSexagesimal(printed);
    if (!(std::fabs(again - value) <= 0.051 / 3600.0))
        Fail("an angle printed does not read back", text + " -> " + printed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    // The first byte picks the calendar and pattern; the rest is the text.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    SettingsRoundTrip(text);
    const std::string line = text.substr(0, text.find('\0'));
    DateRoundTrip(line, data[0]);
    AngleRoundTrip(line);
    ParseCatalogFilterList(line.c_str());
    return 0;
}
