/*
 * Answers offset and naming questions for a zone by passing them to an ICU zone object. The
 * factories local, utc, named and withOffset each obtain an ICU zone, and Make wraps it in an Impl
 * that owns it. Copies of a TimeZone share that Impl, which is const. Dates come in as seconds and
 * ICU works in milliseconds, so values are converted on the way in and out.
 */
#include "TimeZone.h"

#include "TimeZoneImpl.h"

#include <unicode/locid.h>
#include <unicode/simpletz.h>

#include <cmath>
#include <cstdio>

namespace fnd {

namespace {

std::string Utf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

TimeZone::Impl* Make(icu::TimeZone* zone) { return new TimeZone::Impl{std::unique_ptr<icu::TimeZone>(zone)}; }

}  // namespace

TimeZone::TimeZone(std::shared_ptr<const Impl> impl) : impl_(std::move(impl))
{
    icu::UnicodeString id;
    identifier_ = Utf8(impl_->zone->getID(id));
}

TimeZone TimeZone::local() { return TimeZone(std::shared_ptr<const Impl>(Make(icu::TimeZone::detectHostTimeZone()))); }

// getGMT returns a zone that ICU owns, so it is cloned before Make takes ownership.
TimeZone TimeZone::utc() { return TimeZone(std::shared_ptr<const Impl>(Make(icu::TimeZone::getGMT()->clone()))); }

std::optional<TimeZone> TimeZone::named(const std::string& identifier)
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier)));
    // ICU answers an unrecognised identifier with its "unknown" zone instead of failing, so the
    // result is compared with that zone.
    if (!zone || *zone == icu::TimeZone::getUnknown()) return std::nullopt;
    return TimeZone(std::shared_ptr<const Impl>(Make(zone.release())));
}

TimeZone TimeZone::withOffset(int secondsEastOfUTC)
{
    // The name is built from whole minutes: -12600 s gives 210 minutes and "GMT-0330". Leftover
    // seconds are missing from the name but still count in the offset.
    const int minutes = std::abs(secondsEastOfUTC) / 60;
    char name[32];
    std::snprintf(name, sizeof name, "GMT%c%02d%02d", secondsEastOfUTC < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return TimeZone(std::shared_ptr<const Impl>(Make(
        new icu::SimpleTimeZone(secondsEastOfUTC * 1000, icu::UnicodeString(secondsEastOfUTC == 0 ? "GMT" : name)))));
}

int TimeZone::offsetAt(double date) const
{
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false argument says the date is in UTC, not local wall time. In Berlin in summer raw and
    // dst are both 3600000, which gives 7200 s. An ICU failure gives 0.
    impl_->zone->getOffset(date * 1000.0, false, raw, dst, status);
    return U_SUCCESS(status) ? (raw + dst) / 1000 : 0;
}

int TimeZone::standardOffsetAt(double date) const
{
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    impl_->zone->getOffset(date * 1000.0, false, raw, dst, status);
    return U_SUCCESS(status) ? raw / 1000 : 0;
}

bool TimeZone::isDaylightSavingTime(double date) const
{
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    impl_->zone->getOffset(date * 1000.0, false, raw, dst, status);
    return U_SUCCESS(status) && dst != 0;
}

std::string TimeZone::localizedName(NameStyle style, const Locale& locale) const
{
    icu::Locale where(locale.identifier().c_str());
    icu::UnicodeString name;
    switch (style) {
    case NameStyle::Standard: return Utf8(impl_->zone->getDisplayName(false, icu::TimeZone::LONG, where, name));
    case NameStyle::ShortStandard: return Utf8(impl_->zone->getDisplayName(false, icu::TimeZone::SHORT, where, name));
    case NameStyle::Daylight: return Utf8(impl_->zone->getDisplayName(true, icu::TimeZone::LONG, where, name));
    case NameStyle::ShortDaylight: return Utf8(impl_->zone->getDisplayName(true, icu::TimeZone::SHORT, where, name));
    case NameStyle::Generic: return Utf8(impl_->zone->getDisplayName(false, icu::TimeZone::LONG_GENERIC, where, name));
    case NameStyle::ShortGeneric:
        return Utf8(impl_->zone->getDisplayName(false, icu::TimeZone::SHORT_GENERIC, where, name));
    }
    // Reached only for a value outside the enum, as each named style returns above.
    return {};
}

std::string TimeZone::abbreviationAt(double date, const Locale& locale) const
{
    return localizedName(isDaylightSavingTime(date) ? NameStyle::ShortDaylight : NameStyle::ShortStandard, locale);
}

}  // namespace fnd
