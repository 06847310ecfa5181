/*
 * Turns the profile's sessions and observations into the rows of two lists: gather, then filter,
 * then sort. For sessions, BuildSessionRows runs the three steps over one SessionRows, whose
 * counts, names and dates are keyed by record address and are filled on the way for the later
 * steps. For observations the steps are separate calls on a plain list. Searches compare lowered
 * text with lowered text, so the search text must be lowered before it is passed in. Dates are
 * shown by the clock of the session's site when that is known.
 */
#include "SessionRows.h"

#include <ObservingSession.h>
#include <ObservingSite.h>
#include <ProfileCollections.h>
#include <SkyObjectDictionary.h>
#include <Utility.h>

#include <QString>

#include <algorithm>
#include <cmath>

namespace sessions {

namespace {

// A missing or non-numeric value reads as 0, which the date texts take as "no start" and the
// latest-first sorts place after every positive date.
double Number(const app::ZNPFObject& record, const char* key)
{
    const nlohmann::json value = record.objectForKey(key);
    return value.is_number() ? value.get<double>() : 0.0;
}

std::string Text(const app::ZNPFObject& record, const char* key)
{
    const nlohmann::json value = record.objectForKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each "%%" starts a new name, so n separators give n + 1 names: "M31%%Andromeda" is cut at 3,
// goes on from 5 and gives "M31" and "Andromeda". An empty text gives one empty name, not an empty
// list.
std::vector<std::string> SplitNames(const std::string& joined)
{
    std::vector<std::string> names;
    size_t from = 0;
    while (from <= joined.size()) {
        const size_t at = joined.find("%%", from);
        names.push_back(joined.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 2;
    }
    return names;
}

}  // namespace

// With a span of 10 to 20, picking 25 as the start gives 25 to 25, and picking 5 as the end gives
// 5 to 5. The comparison has to come before the assignment, because picked refers to the caller's
// own value.
bool PickSpanTime(double& start, double& end, bool pickedStart, double jd)
{
    double& picked = pickedStart ? start : end;
    const bool changed = picked != jd;
    picked = jd;
    if (pickedStart && jd > end) end = jd;
    if (!pickedStart && jd < start) start = jd;
    return changed;
}

std::string Lowered(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

std::string TrimmedSearchText(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

// Each missing link (no session, another kind of record, no site, site data not there, no
// coordinates) ends in no clock, and the date formatter is then called without one.
std::optional<kit::Utility::SiteClock> SessionClock(app::UserProfile& profile, const app::ZNPFObject* session)
{
    const auto* record = dynamic_cast<const app::ObservingSession*>(session);
    if (!record) return std::nullopt;
    const std::shared_ptr<app::ObservingSite> site = record->site(profile);
    if (!site || !site->isDataAvailable()) return std::nullopt;
    const auto at = site->latitudeLongitude();
    if (!at) return std::nullopt;
    // The pair holds latitude first and the clock takes its second value first, so the two are
    // swapped on purpose.
    return kit::Utility::SiteClock{at->second, at->first, site->timezone()};
}

std::string SessionDateText(app::UserProfile& profile, const app::ZNPFObject& session)
{
    const double start = Number(session, "startJD");
    if (start == 0) return {};
    return kit::Utility::formatLocalDateTime_forSite(start, SessionClock(profile, &session));
}

// Searches the whole collection for each call, which is why GatherSessions tries its own index
// first. The profile's record is preferred so that the observation leads to the same address the
// rows are keyed by.
app::ZNPFObject::Ptr SessionOf(app::UserProfile& profile, const app::SkyObjectObservation& observation)
{
    const nlohmann::json pointer = observation.objectForKey("session");
    if (pointer.is_null()) return nullptr;
    if (app::UserProfile::List* all = profile.existingCollectionForKey(app::UserProfile::kObservingSessionsKey))
        for (const app::ZNPFObject::Ptr& record : *all)
            if (record && app::records::PointsTo(pointer, *record)) return record;
    return app::ZNPFObject::cast(cloud::Object::objectFromPointer(pointer));
}

std::string ObservationDateText(app::UserProfile& profile, const app::SkyObjectObservation& observation)
{
    const double start = observation.beginJD();
    if (start == 0) return {};
    const app::ZNPFObject::Ptr session = SessionOf(profile, observation);
    return kit::Utility::formatLocalDateTime_forSite(start, SessionClock(profile, session.get()));
}

int SessionRows::countFor(const app::ZNPFObject* session) const
{
    const auto found = counts.find(session);
    return found == counts.end() ? 0 : found->second;
}

// The first text made for a session is kept, an empty one included, so a later change to its start
// or site shows only in newly gathered rows.
std::string SessionRows::dateFor(app::UserProfile& profile, const app::ZNPFObject& session)
{
    const auto found = dates.find(&session);
    if (found != dates.end()) return found->second;
    return dates[&session] = SessionDateText(profile, session);
}

// Lists the profile's sessions first, then walks the observations once to count them and to add
// sessions the first pass did not list. The maps use raw addresses as keys, and the shared
// pointers in rows.sessions keep those records alive while they are listed.
SessionRows GatherSessions(app::UserProfile& profile)
{
    SessionRows rows;
    rows.sessions.reserve(16);
    std::unordered_map<const app::ZNPFObject*, bool> listed;
    // The sessions by the key a pointer names them with: most observations name one of the
    // profile's sessions, found here without a search of the collection for each observation.
    std::unordered_map<std::string, app::ZNPFObject::Ptr> byPointer;
    // The letters "o" and "l" keep the two kinds of id apart, so an objectId can't be mistaken for
    // an equal localId. The objectId wins when a pointer has both. A pointer with neither gives an
    // empty key, which no session is stored under.
    const auto pointerKey = [](const nlohmann::json& pointer) -> std::string {
        if (!pointer.is_object()) return {};
        if (pointer.contains("objectId") && pointer["objectId"].is_string())
            return "o" + pointer["objectId"].get<std::string>();
        if (pointer.contains("localId") && pointer["localId"].is_string())
            return "l" + pointer["localId"].get<std::string>();
        return {};
    };
    if (app::UserProfile::List* all = profile.existingCollectionForKey(app::UserProfile::kObservingSessionsKey))
        for (const app::ZNPFObject::Ptr& session : *all) {
            // The emplace has to stay last: it marks the session as listed, and a deleted one must
            // not be marked, or the observation pass could count it without ever giving it a row.
            if (!session || session->isDeleted() || !listed.emplace(session.get(), true).second) continue;
            rows.sessions.push_back(session);
            // A session with an objectId is stored under both keys, since an observation may name
            // it by either one.
            if (!session->objectId().empty()) byPointer.emplace("o" + session->objectId(), session);
            byPointer.emplace("l" + session->localId(), session);
        }
    for (const app::ZNPFObject::Ptr& record : app::records::Observations(profile)) {
        auto* observation = dynamic_cast<app::SkyObjectObservation*>(record.get());
        if (!observation || observation->hasNoSession()) continue;
        const nlohmann::json pointer = observation->objectForKey("session");
        const auto known = byPointer.find(pointerKey(pointer));
        // A hit in the index still has to pass PointsTo. A miss or a refused hit falls back to the
        // full search, which may also return a record from outside the collection.
        app::ZNPFObject::Ptr session = known != byPointer.end() && app::records::PointsTo(pointer, *known->second)
                                           ? known->second
                                           : SessionOf(profile, *observation);
        if (!session) continue;
        // The emplace succeeds only the first time an address is seen, so a session named by
        // several observations gets one row while its count goes on rising.
        if (listed.emplace(session.get(), true).second) rows.sessions.push_back(session);
        ++rows.counts[session.get()];
        std::vector<std::string>& names = rows.names[session.get()];
        // An observation without an object is counted but adds no name, so the names can be fewer
        // than the count.
        if (const app::SkyObjectDictionary::Ptr& object = observation->skyObjectDictionary())
            names.push_back(object->commonNames());
    }
    return rows;
}

// Keeps the rows in their order and leaves the maps untouched. The search tries the name, then the
// date, then the observed names, and stops at the first hit, so a date is formatted only when the
// name did not match.
void FilterSessions(app::UserProfile& profile, SessionRows& rows, int64_t filters, const std::string& loweredText)
{
    app::ZNPFObject::List kept;
    kept.reserve(rows.sessions.size());
    for (const app::ZNPFObject::Ptr& session : rows.sessions) {
        const bool fetched = session->isDataAvailable();
        // A session whose data has not arrived fails this filter even when observations were
        // counted for it.
        if ((filters & kOnlySessionsWithObservations) && (!fetched || rows.countFor(session.get()) == 0)) continue;
        if (!loweredText.empty()) {
            // Without its data a session can't be searched, so any search text hides it; with an
            // empty text it stays listed.
            if (!fetched) continue;
            bool found = Contains(Lowered(Text(*session, "name")), loweredText);
            if (!found) {
                const std::string date = rows.dateFor(profile, *session);
                found = !date.empty() && Contains(Lowered(date), loweredText);
            }
            if (!found) {
                const auto names = rows.names.find(session.get());
                if (names != rows.names.end())
                    found = std::any_of(names->second.begin(), names->second.end(), [&](const std::string& entry) {
                        return Contains(Lowered(entry), loweredText);
                    });
            }
            if (!found) continue;
        }
        kept.push_back(session);
    }
    rows.sessions = std::move(kept);
}

// Both sorts are stable, so full ties keep the gathered order, and an unknown sort type changes
// nothing. By count, sessions with 3, 5 and 3 observations and starts 10, 1 and 20 come out as 5,
// then 3 (start 20), then 3 (start 10).
void SortSessions(SessionRows& rows, int64_t sortType)
{
    const auto latestFirst = [](const app::ZNPFObject::Ptr& a, const app::ZNPFObject::Ptr& b) {
        return Number(*a, "startJD") > Number(*b, "startJD");
    };
    if (sortType == kSessionsByDate) {
        std::stable_sort(rows.sessions.begin(), rows.sessions.end(), latestFirst);
    } else if (sortType == kSessionsByObservationCount) {
        std::stable_sort(rows.sessions.begin(), rows.sessions.end(),
                         [&](const app::ZNPFObject::Ptr& a, const app::ZNPFObject::Ptr& b) {
                             const int ca = rows.countFor(a.get()), cb = rows.countFor(b.get());
                             return ca != cb ? ca > cb : latestFirst(a, b);
                         });
    }
}

SessionRows BuildSessionRows(app::UserProfile& profile, int64_t sortType, int64_t filters,
                             const std::string& searchText)
{
    SessionRows rows = GatherSessions(profile);
    // The text is trimmed and lowered once here, because FilterSessions compares it as given.
    FilterSessions(profile, rows, filters, Lowered(TrimmedSearchText(searchText)));
    SortSessions(rows, sortType);
    return rows;
}

// For the name "Night 1", the text "andro" and two entries "M31%%Andromeda Galaxy", the title is
// "Night 1 [Andromeda Galaxy]", provided the date does not match: "M31" is passed over, the second
// name is taken and the repeat is dropped.
std::string SessionRowTitle(const std::string& name, const std::string& dateText,
                            const std::vector<std::string>& nameList, const std::string& loweredText)
{
    if (loweredText.empty() || Contains(Lowered(name), loweredText) || Contains(Lowered(dateText), loweredText))
        return name;
    std::vector<std::string> found;
    for (const std::string& entry : nameList)
        for (const std::string& common : SplitNames(entry))
            if (Contains(Lowered(common), loweredText)) {
                if (std::find(found.begin(), found.end(), common) == found.end()) found.push_back(common);
                // Leaves the entry at its first matching name even if that name was already found,
                // so one entry never adds two names.
                break;
            }
    if (found.empty()) return name;
    std::string joined;
    for (const std::string& common : found) joined += (joined.empty() ? "" : ", ") + common;
    return name + " [" + joined + "]";
}

// A preset list is returned as it is, before any other setting is looked at. Otherwise the
// settings widen each other: with both an object and a session set, an observation matching either
// one is taken.
app::ZNPFObject::List GatherObservations(app::UserProfile& profile, const ObservationsConfiguration& configuration)
{
    if (configuration.presetObservations) return *configuration.presetObservations;
    app::ZNPFObject::List listed;
    for (const app::ZNPFObject::Ptr& record : app::records::Observations(profile)) {
        auto* observation = dynamic_cast<app::SkyObjectObservation*>(record.get());
        if (!observation) continue;
        bool take = configuration.showAll;
        if (!take && configuration.skyObjectDict) {
            const app::SkyObjectDictionary::Ptr& object = observation->skyObjectDictionary();
            take = object && object->isEqualToSkyObject(configuration.skyObjectDict.get());
        }
        if (!take && configuration.session)
            take = app::records::PointsTo(observation->objectForKey("session"), *configuration.session);
        // Reached with neither object nor session set and showAll off: only then are the
        // observations without a session listed.
        if (!take && !configuration.skyObjectDict && !configuration.session) take = observation->hasNoSession();
        if (take) listed.push_back(record);
    }
    return listed;
}

bool ObservationMatches(app::UserProfile& profile, app::SkyObjectObservation& observation,
                        const std::string& loweredText)
{
    // These checks must come first, since the next line uses the object's dictionary without
    // testing it for null.
    if (!observation.isDataAvailable() || !observation.isSkyObjectDictionaryValid()) return false;
    if (Contains(Lowered(observation.skyObjectDictionary()->commonNames()), loweredText)) return true;
    return Contains(Lowered(ObservationDateText(profile, observation)), loweredText);
}

void FilterObservations(app::UserProfile& profile, app::ZNPFObject::List& observations, int64_t filters,
                        const std::string& loweredText)
{
    std::erase_if(observations, [&](const app::ZNPFObject::Ptr& record) {
        auto* observation = dynamic_cast<app::SkyObjectObservation*>(record.get());
        // Records that are not observations are dropped whatever the filter, which
        // SortObservations relies on when it sorts by name.
        if (!observation) return true;
        if ((filters & kOnlyObservationsWithSession) &&
            (!observation->isDataAvailable() || observation->hasNoSession()))
            return true;
        // An empty search text skips the match altogether, so observations still waiting for their
        // data stay in the list.
        return !loweredText.empty() && !ObservationMatches(profile, *observation, loweredText);
    });
}

void SortObservations(app::ZNPFObject::List& observations, int64_t sortType, const NameOf& nameOf)
{
    const auto as = [](const app::ZNPFObject::Ptr& record) {
        // The cast is unchecked: every record in the list must be a non-null observation.
        return static_cast<app::SkyObjectObservation*>(record.get());
    };
    if (sortType == kObservationsByStart || sortType == kObservationsByEnd) {
        const char* key = sortType == kObservationsByStart ? "beginJD" : "endJD";
        std::stable_sort(observations.begin(), observations.end(),
                         [&](const auto& a, const auto& b) { return Number(*a, key) > Number(*b, key); });
    } else if (sortType == kObservationsByName) {
        // Each name is made once and sorted together with its record, instead of calling nameOf in
        // every comparison. Bytes decide the order, so "M10" comes before "M2".
        std::vector<std::pair<std::string, app::ZNPFObject::Ptr>> named;
        named.reserve(observations.size());
        for (const app::ZNPFObject::Ptr& record : observations) named.emplace_back(nameOf(*as(record)), record);
        std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < named.size(); ++i) observations[i] = named[i].second;
    }
}

std::string ObservationNameForDisplay(app::SkyObjectObservation* observation)
{
    if (!observation || !observation->isDataAvailable() || !observation->isSkyObjectDictionaryValid()) return {};
    SkyObjectID id{};
    if (!observation->skyObjectDictionary()->getSkyObjectID(&id)) return {};
    return kit::Utility::nameForObject_style(id, 1);
}

// An empty optional means refused text, while 0 is a valid result, so callers must test the
// optional and not the number. The point is the decimal sign in every locale: "3.5" is taken and
// "3,5" is refused.
std::optional<float> ConditionFieldValue(const std::string& text)
{
    const QString trimmed = QString::fromStdString(text).trimmed();
    if (trimmed.isEmpty()) return 0.0f;
    bool ok = false;
    const float value = trimmed.toFloat(&ok);
    // The parser accepts words such as "inf" and "nan" as numbers, so a successful parse alone is
    // not enough.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace sessions
