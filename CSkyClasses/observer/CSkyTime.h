// The chart's clock: one instant as a Julian date (UT) with everything needed to show it to a
// person: time zone, daylight-saving rule and state, calendar, delta T and dynamical time, the
// civil date and time broken into fields, and the date and time patterns (strftime).
//
// CSkyTime is the root of the chain CSkyTime -> CSkyCoordinates -> CSkyProjection -> CSkyMechanics,
// which a chart holds. Its setters are virtual so that the derived classes rebuild their
// frames and ephemerides whenever time changes; an override calls the base setter first.
// Failure: +infinity (date text that does not match); see README.md.
#pragma once

#include <cstddef>
#include <cstdint>

class CSkyTime {
public:
    static constexpr size_t kFormatSize = 256;

    CSkyTime();
    CSkyTime(int calendar, double julianDate, double timeZone);
    virtual ~CSkyTime();

    // Setters, in the order of the virtual table that the derived classes extend.
    virtual void setJulianDate(double jd);
    virtual void setDeltaT(bool automatic, double deltaTDays);
    virtual void setCivilDateTime(int year, int month, double day, int hour, int minute, double second);
    virtual void setTimeZone(double offsetDays);
    virtual void setDSTRule(int rule);
    virtual void setCalendar(int calendar);
    virtual void setDateFormat(const char* pattern);
    virtual void setTimeFormat(const char* pattern);

    // Local civil time (time zone plus the daylight hour when daylight saving applies at that
    // instant) in the chart's calendar. A non-finite JD leaves the buffer untouched; otherwise the
    // text is always terminated and cut to the buffer.
    void formatDateTime(char* buffer, size_t size, const char* pattern, double jd) const;
    void formatCurrentDateTime(char* buffer, size_t size, const char* pattern) const;
    void formatDate(char* buffer, size_t size, double jd) const;
    void formatTime(char* buffer, size_t size, double jd) const;
    void formatCurrentDate(char* buffer, size_t size) const;
    void formatCurrentTime(char* buffer, size_t size) const;
    void formatDateAndTime(char* buffer, size_t size, double jd) const;
    void formatCurrentDateAndTime(char* buffer, size_t size) const;
    // The same for another place: that place's daylight-saving rule and the given zone (days).
    void formatDateAndTimeAt(char* buffer, size_t size, double jd, double longitude, double latitude,
                             double timeZone) const;

    // Universal Time: no zone, no daylight saving, always the mixed calendar.
    void formatUTDateTime(char* buffer, size_t size, const char* pattern, double jd) const;
    void formatCurrentUTDateTime(char* buffer, size_t size, const char* pattern) const;
    void formatUTDateAndTime(char* buffer, size_t size, double jd) const;
    void formatCurrentUTDateAndTime(char* buffer, size_t size) const;

    // JD of the wall-clock reading in the text (offset 0: the caller subtracts the zone and the
    // daylight hour), read in the chart's calendar; +infinity when the text does not match.
    double parseDateTime(const char* text, const char* pattern) const;

    double julianDate() const { return julianDate_; }
    double dynamicalJulianDate() const { return dynamicalJulianDate_; }
    double deltaT() const { return deltaT_; }
    double manualDeltaT() const { return manualDeltaT_; }
    bool autoDeltaT() const { return autoDeltaT_; }
    double timeZone() const { return timeZone_; }
    int32_t year() const { return year_; }
    int16_t month() const { return month_; }
    double day() const { return day_; }
    int16_t hour() const { return hour_; }
    int16_t minute() const { return minute_; }
    double second() const { return second_; }
    int16_t weekday() const { return weekday_; }
    int16_t calendar() const { return calendar_; }
    int16_t dstRule() const { return dstRule_; }
    bool dstInEffect() const { return dstInEffect_; }
    const char* dateFormat() const { return dateFormat_; }
    const char* timeFormat() const { return timeFormat_; }

protected:
    // Offset of local civil time from UT: the zone plus the daylight hour while it applies.
    double civilOffset() const;
    // Recomputes the civil fields and the weekday from the Julian date and the stored DST state.
    void updateCivilFields();

    double julianDate_;
    double dynamicalJulianDate_;
    double deltaT_;
    double manualDeltaT_;
    bool autoDeltaT_;
    double timeZone_;
    int32_t year_;
    int16_t month_;
    double day_;
    int16_t hour_;
    int16_t minute_;
    double second_;
    int16_t weekday_;
    int16_t calendar_;
    int16_t dstRule_;
    bool dstInEffect_;
    char dateFormat_[kFormatSize];
    char timeFormat_[kFormatSize];

private:
    void formatWithOffset(char* buffer, size_t size, const char* pattern, double jd, double offset, int calendar,
                          bool universal) const;
    void joinDateAndTimeFormats(char* pattern) const;
};

// Copies source and blanks the first "BC" and then the first "AD" of the copy, so that a date
// parser never sees the era markers.
void StripEraMarkers(char* destination, const char* source, size_t size);
