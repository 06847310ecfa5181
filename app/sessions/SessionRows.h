// What the sessions and observations screens list, apart from the screens: the user's sessions
// with their observation counts and observed names, the observations of one configuration, their
// filters and sorts, the texts the rows show and the rule that keeps a start before its end.
// Everything runs on the main thread over the user profile's collections.
#pragma once

#include <SkyObjectObservation.h>
#include <UserProfile.h>
#include <Utility.h>
#include <ZNPFObject.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace app {
class ObservingSession;
class SkyObjectDictionary;
}  // namespace app

namespace sessions {

// Sets the picked end of a span to jd; the other end follows when the two would cross (a start
// after the end moves the end to it, an end before the start moves the start). True when the
// picked value changed.
bool PickSpanTime(double& start, double& end, bool pickedStart, double jd);

// Lower case by the Unicode rules, for the case-blind searches of both lists.
std::string Lowered(const std::string& text);
// The search field's text without white space and line ends around it.
std::string TrimmedSearchText(const std::string& text);

// The clock of the session's site (none without a session, a site or its data).
std::optional<kit::Utility::SiteClock> SessionClock(app::UserProfile& profile, const app::ZNPFObject* session);
// The session's start as local date and time at its site; "" when it has no start.
std::string SessionDateText(app::UserProfile& profile, const app::ZNPFObject& session);
// The observation's start as local date and time at its session's site; "" without a start.
std::string ObservationDateText(app::UserProfile& profile, const app::SkyObjectObservation& observation);
// The record the observation's "session" names: the profile's session, or the record the pointer
// names when the profile does not hold it; none without a session.
app::ZNPFObject::Ptr SessionOf(app::UserProfile& profile, const app::SkyObjectObservation& observation);

// The sessions list: sort types and the filter bit of the user defaults.
enum SessionSort : int64_t { kSessionsByDate = 0, kSessionsByObservationCount = 1 };
constexpr int64_t kOnlySessionsWithObservations = 1;
constexpr const char* kSessionsSortKey = "ObservingSessionsSortKey";
constexpr const char* kSessionsFilterKey = "ShowOnlyObservingSessionsWithObservationsFilterKey";

struct SessionRows {
    // The rows, in display order.
    app::ZNPFObject::List sessions;
    // Per session record: its number of observations and, one entry per observation, the observed
    // object's common names (names separated by "%%").
    std::unordered_map<const app::ZNPFObject*, int> counts;
    std::unordered_map<const app::ZNPFObject*, std::vector<std::string>> names;
    // The session's date text, kept from the filter for the rows.
    std::unordered_map<const app::ZNPFObject*, std::string> dates;

    int countFor(const app::ZNPFObject* session) const;
    std::string dateFor(app::UserProfile& profile, const app::ZNPFObject& session);
};

// The user's sessions (those marked deleted left out) and every session an observation names,
// with their counts and names; then filtered by the bit set and the lowered search text, and sorted.
SessionRows GatherSessions(app::UserProfile& profile);
void FilterSessions(app::UserProfile& profile, SessionRows& rows, int64_t filters, const std::string& loweredText);
void SortSessions(SessionRows& rows, int64_t sortType);
SessionRows BuildSessionRows(app::UserProfile& profile, int64_t sortType, int64_t filters,
                             const std::string& searchText);

// A row's title: the session's name, followed in square brackets by the observed common names that
// hold the search text when neither the name nor the date does (each entry's first matching name,
// without duplicates, in the order found).
std::string SessionRowTitle(const std::string& name, const std::string& dateText,
                            const std::vector<std::string>& nameList, const std::string& loweredText);

// The observations list: sort types and the filter bit of the user defaults.
enum ObservationSort : int64_t { kObservationsByStart = 0, kObservationsByEnd = 1, kObservationsByName = 2 };
constexpr int64_t kOnlyObservationsWithSession = 1;
constexpr const char* kObservationsSortKey = "ObservationsSortKey";
constexpr const char* kObservationsFilterKey = "ShowOnlyObservationsWithSessionsFilterKey";

struct ObservationsConfiguration {
    std::optional<app::ZNPFObject::List> presetObservations;
    std::shared_ptr<app::SkyObjectDictionary> skyObjectDict;
    app::ZNPFObject::Ptr session;
    bool showAll = false;
};

// The observations of the configuration in the profile's order; with nothing configured, those
// that belong to no session.
app::ZNPFObject::List GatherObservations(app::UserProfile& profile, const ObservationsConfiguration& configuration);
// Whether the observation passes the lowered search text (its common names or its start date).
bool ObservationMatches(app::UserProfile& profile, app::SkyObjectObservation& observation,
                        const std::string& loweredText);
void FilterObservations(app::UserProfile& profile, app::ZNPFObject::List& observations, int64_t filters,
                        const std::string& loweredText);
// Sort 2 orders by the names nameOf gives, by plain byte comparison.
using NameOf = std::function<std::string(app::SkyObjectObservation&)>;
void SortObservations(app::ZNPFObject::List& observations, int64_t sortType, const NameOf& nameOf);
// The observed object's name (designation and name); "" for none, an observation whose data has
// not arrived or whose object does not resolve.
std::string ObservationNameForDisplay(app::SkyObjectObservation* observation);

// A condition field's text as a value: an empty field is 0 (undefined); text that is not a finite
// number is refused.
std::optional<float> ConditionFieldValue(const std::string& text);

}  // namespace sessions
