// What the events finder looks for, from the user's filters in the user defaults: the one place
// where the filter keys turn into the bits of an EventSearchRequest, the values a key family has
// until the user changes them, the filter pages' Reset, and the search run under a request. A key
// family is chosen by a suffix appended to every key name; the events finder's own family, the
// one the finder, the tonight screen and the widget document use, has the empty suffix.
//
// The finder screen and its main filter page take these operations as their own class methods
// (EventsFinderViewController::fillSkyEventConfiguration_fromUserDefaultsWithKeySuffix,
// EventsFinderSettingsViewController::initializeUserDefaults); the application core, which sits
// below the screens, calls them here.
#pragma once

#include "EventsFinder.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ObserverState;

namespace fnd {
class UserDefaults;
}

namespace events {

class EventSearchConfiguration {
public:
    // The most events one search lists: the earliest of what it finds.
    static constexpr int kMaximumEvents = 500;

    // Stores, for each key of the family that has no value yet, the value it starts with:
    // "ShowEventsVisibleAnywhere" NO, and YES for the keys of registrationKeys(); then writes the
    // user defaults when it stored anything.
    static void initializeUserDefaultsForSuffix(fnd::UserDefaults& defaults, const std::string& suffix);
    static void initializeUserDefaults(fnd::UserDefaults& defaults)
    {
        initializeUserDefaultsForSuffix(defaults, std::string());
    }
    // The keys (without suffix) that start as YES, in the order they are stored.
    static const std::vector<const char*>& registrationKeys();
    // The filter pages' Reset: "ShowEventsVisibleAnywhere" NO and YES under every filter key of
    // the pages (and the appulse and quadrature switches, which no page shows) except the
    // solstice and equinox keys, for the finder's own (unsuffixed) family; the appulse thresholds
    // keep their values. Then writes the user defaults.
    static void resetFilters(fnd::UserDefaults& defaults);
    // The keys Reset stores YES under, in order.
    static const std::vector<const char*>& resetKeys();

    // The OR of the bits whose key reads YES in the user defaults.
    static uint64_t filterFrom(const fnd::UserDefaults& defaults, const std::map<uint64_t, std::string>& keys);
    // Registers the family's defaults, then fills the request from the family's keys. Every
    // category, kind and list is set afresh; a category that is off leaves its kinds 0 and its
    // lists empty.
    static void fillSkyEventConfiguration_fromUserDefaultsWithKeySuffix(fnd::UserDefaults& defaults,
                                                                        EventSearchRequest* config,
                                                                        const std::string& suffix);

    // Empties the list and fills it with the events of the request between start and end (UT,
    // passed on as given: an end before the start finds nothing) seen by the observer, at most
    // kMaximumEvents, the earliest first, with their date and time texts in the observer's zone
    // and formats. Runs on any thread. Between the searches of two categories it asks cancelled
    // (when given); once that answers true it stops, leaves the list empty and returns 0.
    // Returns the number of events in the list; 0 for a null list or request.
    template <typename Cancelled>
    static int64_t findEvents_forStart_end_config(std::vector<SkyEvent>* events, double start, double end,
                                                  const EventSearchRequest* config, const ObserverState& observer,
                                                  Cancelled cancelled);
    static int64_t findEvents_forStart_end_config(std::vector<SkyEvent>* events, double start, double end,
                                                  const EventSearchRequest* config, const ObserverState& observer);

private:
    // The request cut into one request per category that runs a search, in the engine's order.
    static std::vector<EventSearchRequest> requestsByCategory(const EventSearchRequest& config);
    // Merges the lists of the categories into events: in time order, cut to kMaximumEvents.
    static int64_t mergeFound(std::vector<std::vector<SkyEvent>>* found, std::vector<SkyEvent>* events);
};

template <typename Cancelled>
int64_t EventSearchConfiguration::findEvents_forStart_end_config(std::vector<SkyEvent>* events, double start,
                                                                 double end, const EventSearchRequest* config,
                                                                 const ObserverState& observer, Cancelled cancelled)
{
    if (!events) return 0;
    events->clear();
    if (!config) return 0;
    std::vector<std::vector<SkyEvent>> found;
    for (const EventSearchRequest& request : requestsByCategory(*config)) {
        if (cancelled()) return 0;
        found.emplace_back();
        FindSkyEvents(observer, &request, &found.back(), kMaximumEvents, start, end);
    }
    if (cancelled()) return 0;
    return mergeFound(&found, events);
}

}  // namespace events
