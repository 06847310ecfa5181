// A time zone by IANA identifier or fixed offset, through ICU's zone data. Dates are seconds
// since 1970.
#pragma once

#include "Locale.h"

#include <memory>
#include <optional>
#include <string>

namespace fnd {

class TimeZone {
public:
    enum class NameStyle { Standard, ShortStandard, Daylight, ShortDaylight, Generic, ShortGeneric };

    // The system's zone: TZ when set, else the host's configured zone.
    static TimeZone local();
    static TimeZone utc();
    // A zone by identifier ("Europe/Berlin", "UTC"); nothing for an unknown identifier.
    static std::optional<TimeZone> named(const std::string& identifier);
    // A zone at a fixed offset east of UTC, without daylight saving.
    static TimeZone withOffset(int secondsEastOfUTC);

    const std::string& identifier() const { return identifier_; }
    // Seconds east of UTC at date, daylight saving included.
    int offsetAt(double date) const;
    bool isDaylightSavingTime(double date) const;
    // Seconds east of UTC of the zone's standard time in force at date (no daylight saving).
    int standardOffsetAt(double date) const;
    // The zone's name in a locale ("Central European Summer Time", "MESZ", "GMT+01:00").
    std::string localizedName(NameStyle style, const Locale& locale) const;
    // The short name in effect at date ("CET" or "CEST" in an English locale).
    std::string abbreviationAt(double date, const Locale& locale) const;

    struct Impl;
    const Impl& impl() const { return *impl_; }

private:
    explicit TimeZone(std::shared_ptr<const Impl> impl);
    std::shared_ptr<const Impl> impl_;
    std::string identifier_;
};

}  // namespace fnd
