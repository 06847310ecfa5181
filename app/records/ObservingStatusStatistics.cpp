/*
 * Turns the three stored lists of a record into shared entry lists with their smallest and largest
 * observer counts, from which an entry's display scale is worked out. A rebuild must come before
 * the lists are used; the static functions at the end do it when a new record arrives or when the
 * profile's own record has no lists yet. One mutex guards lists and bounds, and readers receive a
 * shared pointer that stays valid after the next rebuild.
 */
#include "ObservingStatusStatistics.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace app {

namespace {

// The order must match the enum below: the same index picks the key here, the list in lists_ and
// its limits in bounds_.
constexpr const char* kListKeys[3] = {"activeObservations", "hourlyObservations", "dailyObservations"};
enum { kActive, kHourly, kDaily };

class ObservingStatusStatisticsClass : public ZNPFObjectClass {
public:
    ObservingStatusStatisticsClass()
        : ZNPFObjectClass(ObservingStatusStatistics::kClassName,
                          [] { return std::make_shared<ObservingStatusStatistics>(); })
    {}
    // Written by the server for everybody: no owner.
    bool hasUserField() const override { return false; }
};

}  // namespace

void ObservingStatusStatistics::registerRecordClass()
{
    if (!ZNPFObjectClass::isRegistered(kClassName))
        ZNPFObjectClass::registerClass(std::make_shared<ObservingStatusStatisticsClass>());
}

double ObservingStatusStatistics::totalActiveObservers() const
{
    const nlohmann::json value = objectForKey("totalActiveObservers");
    return value.is_number() ? value.get<double>() : 0.0;
}

// Takes no lock, so the rebuild can call it while holding the mutex, which is not recursive.
int64_t ObservingStatusStatistics::userCountForDictionary(const SkyObjectDictionary* entry)
{
    if (!entry || !entry->parseDict().is_object()) return 0;
    const nlohmann::json& dict = entry->parseDict();
    const auto it = dict.find("observerCount");
    if (it == dict.end()) return 0;
    int64_t count = 0;
    if (it->is_number_integer()) {
        count = it->get<int64_t>();
    } else if (it->is_number()) {
        const double value = it->get<double>();
        // The limit lies just below the largest int64_t, since converting a larger double is
        // undefined. NaN fails both comparisons and counts 0.
        count = value >= 0 && value < 9.2e18 ? int64_t(value) : 0;
    } else if (it->is_string()) {
        // The leading decimal digits, as a number is read from text; anything else counts 0.
        const std::string& text = it->get_ref<const std::string&>();
        // strtoll reports overflow through errno but does not clear it on success, so an old error
        // would otherwise discard a good count. The text "12 users" gives 12, and a number too
        // large gives 0.
        errno = 0;
        char* end = nullptr;
        const long long parsed = std::strtoll(text.c_str(), &end, 10);
        count = errno == 0 ? parsed : 0;
    }
    // A user count is never negative: a record that says so counts nobody.
    return std::max<int64_t>(count, 0);
}

std::string ObservingStatusStatistics::userCountStringForDictionary(const SkyObjectDictionary* entry)
{
    if (!entry || !entry->parseDict().is_object()) return {};
    const nlohmann::json& dict = entry->parseDict();
    const auto it = dict.find("observerCount");
    if (it == dict.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

void ObservingStatusStatistics::rebuildFromParseObject()
{
    std::lock_guard<std::mutex> hold(lock_);
    for (int k = 0; k < 3; ++k) {
        auto list = std::make_shared<Entries>();
        Bounds bounds;
        const nlohmann::json stored = objectForKey(kListKeys[k]);
        if (stored.is_array()) {
            list->reserve(stored.size());
            for (const nlohmann::json& dict : stored) {
                SkyObjectDictionary::Ptr entry = SkyObjectDictionary::initWithParseDict(dict);
                // Dictionaries that yield no entry are left out of both the list and its bounds.
                if (!entry) continue;
                const int64_t count = userCountForDictionary(entry.get());
                // Compared as unsigned, so the starting -1 gives way to the first count.
                if (uint64_t(count) < uint64_t(bounds.minimum)) bounds.minimum = count;
                // Counts of 3, 10 and 5 end with a minimum of 3 and a maximum of 10.
                if (uint64_t(count) > uint64_t(bounds.maximum)) bounds.maximum = count;
                list->push_back(std::move(entry));
            }
        }
        // A key that holds no array still gets an empty list rather than null, which marks the
        // record as built.
        lists_[k] = std::move(list);
        bounds_[k] = bounds;
    }
}

float ObservingStatusStatistics::userCountScalingForDictionary_fromArray(const SkyObjectDictionary* entry,
                                                                         const EntriesPtr& list) const
{
    Bounds bounds;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The list is recognised by its pointer, not its contents, so a copy or a list from before
        // the last rebuild gets 1.0.
        int which = -1;
        for (int k = 0; k < 3; ++k)
            if (list && list == lists_[k]) which = k;
        if (which < 0) return 1.0f;
        bounds = bounds_[which];
    }
    // The span is at least 1, so a list whose counts are all equal does not divide by zero. With
    // bounds 3 and 11, a count of 7 gives t = 4 / 8 = 0.5 and a scale of 1.75.
    const double span = std::max<double>(double(bounds.maximum - bounds.minimum), 1.0);
    const double t = double(userCountForDictionary(entry) - bounds.minimum) / span;
    // The entry itself need not belong to the list, so its count may lie outside the bounds; the
    // clamp holds the scale between 1.0 and 2.5.
    return float(std::clamp(1.0 + 1.5 * t, 1.0, 2.5));
}

ObservingStatusStatistics::EntriesPtr ObservingStatusStatistics::activeSkyObjects() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return lists_[kActive];
}

ObservingStatusStatistics::EntriesPtr ObservingStatusStatistics::hourlySkyObjects() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return lists_[kHourly];
}

ObservingStatusStatistics::EntriesPtr ObservingStatusStatistics::dailySkyObjects() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return lists_[kDaily];
}

void ObservingStatusStatistics::setActiveSkyObjects(EntriesPtr list)
{
    std::lock_guard<std::mutex> hold(lock_);
    lists_[kActive] = std::move(list);
}

void ObservingStatusStatistics::setHourlySkyObjects(EntriesPtr list)
{
    std::lock_guard<std::mutex> hold(lock_);
    lists_[kHourly] = std::move(list);
}

void ObservingStatusStatistics::setDailySkyObjects(EntriesPtr list)
{
    std::lock_guard<std::mutex> hold(lock_);
    lists_[kDaily] = std::move(list);
}

ObservingStatusStatistics::Bounds ObservingStatusStatistics::activeBounds() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return bounds_[kActive];
}

void ObservingStatusStatistics::updateObservingStatusStatistics(UserProfile& profile, const Ptr& record)
{
    // The lists are built before the profile gets the record, so whoever it notifies finds them
    // ready. A null record is passed on as it is.
    if (record) record->rebuildFromParseObject();
    profile.updateObservingStatusStatistics(record);
}

ObservingStatusStatistics::Ptr ObservingStatusStatistics::observingStatusStatistics(UserProfile& profile)
{
    // A held record of another class gives null here. The null check on the active list releases
    // the mutex before the rebuild takes it again.
    auto held = std::dynamic_pointer_cast<ObservingStatusStatistics>(profile.observingStatusStatistics());
    // A version the profile read itself has its lists built on first use.
    if (held && !held->activeSkyObjects()) held->rebuildFromParseObject();
    return held;
}

bool ObservingStatusStatistics::hasObservingStatusStatistics(UserProfile& profile)
{
    // The lists are built here only if the profile reports a record in the first place.
    return profile.hasObservingStatusStatistics() && observingStatusStatistics(profile);
}

}  // namespace app
