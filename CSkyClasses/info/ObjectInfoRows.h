// The row writer the object information builders share: headings and label/value rows,
// translated, stopped at the caller's capacity so that no builder can write past the array.
#pragma once

#include "CObjectInfo.h"
#include "EngineBridge.h"
#include "EngineStrings.h"
#include "SkyConstants.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

class CObjectInfo::Rows {
public:
    Rows(SkyObjectInfoString* rows, int capacity, bool portrait)
        : rows_(rows), capacity_(rows ? (capacity < 0 ? 0 : capacity) : 0), separator_(portrait ? "\n" : ", ")
    {}
    // A group heading with a translated title.
    void heading(const char* title)
    {
        if (count_ < capacity_) SetObjectInfoString(&rows_[count_++], nullptr, LocalizeEngineString(title));
    }
    // A row with a translated label; the value as given.
    void add(const char* label, const char* value, double jd = INFINITY)
    {
        if (count_ < capacity_) SetObjectInfoStringWithJD(&rows_[count_++], LocalizeEngineString(label), value, jd);
    }
    // A row whose label is already final (formatted or deliberately untranslated).
    void addRaw(const char* label, const char* value, double jd = INFINITY)
    {
        if (count_ < capacity_) SetObjectInfoStringWithJD(&rows_[count_++], label, value, jd);
    }
    // A number through a translated one-value format, or "unknown" when it is not finite.
    void addNumber(const char* label, const char* format, double x)
    {
        char value[256];
        if (std::isfinite(x))
            LocalizedFormat(value, sizeof value, format, x);
        else
            SafeStrCopy(value, LocalizeEngineString("unknown"), sizeof value);
        add(label, value);
    }
    bool full() const { return count_ >= capacity_; }
    int count() const { return count_; }
    const char* separator() const { return separator_; }
    // The label of the last row written, or null.
    const char* lastLabel() const { return count_ > 0 ? rows_[count_ - 1].pLabel : nullptr; }

private:
    SkyObjectInfoString* rows_;
    int capacity_;
    int count_ = 0;
    const char* separator_;
};

// Working buffers of one value (every value is at most 255 characters).
constexpr size_t kInfoValueSize = 256;

// What a satellite's stored search results (its passes, its flares) were found for: the chart
// time, the satellite and the observer's place. The results stand for another page of the same
// satellite at the same place while the chart time stays within a minute of theirs; a new place
// needs a new search, since passes and flares are seen from it.
struct SatelliteSearchKey {
    double jd = NAN;
    int number = -1;
    double longitude = NAN, latitude = NAN;

    bool holds(const SatelliteSearchKey& asked) const
    {
        return std::fabs(asked.jd - jd) <= kDaysPerMinute && asked.number == number && asked.longitude == longitude &&
               asked.latitude == latitude;
    }
};

// The class of a variability type code: the phrase of the rows and the noun of the page.
struct VariabilityClass {
    int first, last;
    const char* phrase;
    const char* noun;
};
const VariabilityClass* FindVariabilityClass(int code);
