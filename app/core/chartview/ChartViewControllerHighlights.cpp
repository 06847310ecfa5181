// Observing-list highlights on the chart screen: one list at a time (a user's observing list, a
// built-in object list, or the live list of what others observe) has its objects circled and
// labelled on the chart. From the highlighted list the screen steps to the next object above the
// horizon or picks one at random; the selection can be added to a list, and a new observation of
// it started.
#include "ChartViewController.h"

#include "ChartView.h"
#include "CSkyChart.h"
#include "ListMgr.h"
#include "ObjectList.h"
#include "ObservationEditorOpener.h"
#include "ObservingList.h"
#include "ObservingSession.h"
#include "ObservingStatusStatistics.h"
#include "ProfileCollections.h"
#include "Settings.h"
#include "SkyConstants.h"
#include "SkyObjectDictionary.h"
#include "SkyObjectObservation.h"
#include "UserDefaults.h"
#include "UserProfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace app {

namespace {

// This suffix is what tells a user's list from the other names a highlight can have: "abc.skylist"
// is the user list with identifier "abc", while a name without it is a built-in title or
// kCoviewListName.
constexpr const char* kListExtension = ".skylist";

// The size test comes first because the subtraction would wrap around for a text shorter than the
// ending.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Identity is file, region and index together. The name field is left out, since
// refreshHighlightedList overwrites it with a display label.
bool SameObject(const SkyObjectID& a, const SkyObjectID& b)
{
    return a.file == b.file && a.region == b.region && a.index == b.index;
}

// Returns the first match. Lists marked deleted can still be in the collection, so they are passed
// over, as are records of another type, for which the cast gives null.
std::shared_ptr<ObservingList> FindUserList(UserProfile& profile, const std::string& identifier)
{
    for (const ZNPFObject::Ptr& record : profile.collectionForKey("observingLists"))
        if (auto list = std::dynamic_pointer_cast<ObservingList>(record);
            list && !list->isDeleted() && list->matchesId(identifier))
            return list;
    return nullptr;
}

// The identifiers of a built-in list, copied out of the list manager's shared buffer.
std::vector<SkyObjectID> BuiltInListIDs(const std::string& title)
{
    std::shared_ptr<ObjectList> list = ListMgr::getList(title);
    // A missing list, a null array and a count of zero or less all give an empty result; a
    // negative count would otherwise form an invalid range.
    if (!list || !list->list() || list->count() <= 0) return {};
    return std::vector<SkyObjectID>(list->list(), list->list() + list->count());
}

// Entries without a usable identifier are dropped. When kept is given it grows in step with the
// result, so kept[i] is the entry of ids[i]: from three entries with a bad second one, both hold
// the first and third at indices 0 and 1.
std::vector<SkyObjectID> EntryIDs(const ObservingListBase::Entries& entries,
                                  std::vector<SkyObjectDictionary::Ptr>* kept = nullptr)
{
    std::vector<SkyObjectID> ids;
    for (const SkyObjectDictionary::Ptr& entry : entries) {
        SkyObjectID id{};
        if (!entry || !entry->isValid() || !entry->getSkyObjectID(&id)) continue;
        ids.push_back(id);
        if (kept) kept->push_back(entry);
    }
    return ids;
}

// The statistics' objects observed now, while the profile follows them (none otherwise).
ObservingStatusStatistics::EntriesPtr CoviewEntries(UserProfile& profile)
{
    if (!ObservingStatusStatistics::hasObservingStatusStatistics(profile)) return nullptr;
    const ObservingStatusStatistics::Ptr held = ObservingStatusStatistics::observingStatusStatistics(profile);
    return held ? held->activeSkyObjects() : nullptr;
}

}  // namespace

// Changes of the highlighted list go through here, so that the member, the stored preference, the
// chart and the screen agree. An empty name means no highlight and removes the preference. Passing
// the current name again is allowed and rebuilds the highlight.
void ChartViewController::highlightList(const std::string& name)
{
    highlightedListName_ = name;
    fnd::UserDefaults& defaults = defaults_;
    if (name.empty())
        defaults.removeObjectForKey("HighlightedListName");
    else
        defaults.setString("HighlightedListName", name);
    defaults.synchronize();
    refreshHighlightedList();
    if (screen_) screen_->highlightChanged();
}

void ChartViewController::unhighlightList()
{
    highlightList({});
    if (chartView_) chartView_->drawImmediately();
}

// Gives null for a built-in list, for the live list, and for a user list that is deleted or
// unknown, so callers must test the result even when the name has the suffix.
std::shared_ptr<ObservingList> ChartViewController::highlightedObservingList() const
{
    if (!EndsWith(highlightedListName_, kListExtension)) return nullptr;
    return FindUserList(profile_,
                        highlightedListName_.substr(0, highlightedListName_.size() - std::strlen(kListExtension)));
}

// Rebuilds the chart's highlight from nothing: clear, collect identifiers according to the kind of
// list, fill in labels, hand the arrays to the chart and set the display flags. It is called again
// whenever the list or the data behind it may have changed.
void ChartViewController::refreshHighlightedList()
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return;
    // Clearing comes before the early returns, so an empty name or an empty list leaves no circles
    // or badges of the previous list behind.
    chart->clearHighlightedObjects();
    chart->setHighlightedObjectLabels(nullptr, 0);
    if (highlightedListName_.empty()) return;
    std::vector<SkyObjectID> ids;
    std::vector<CSkyChart::HighlightBadge> badges;
    // Non-null only for the live list while its statistics are followed. Besides supplying the
    // entries, this pointer decides below whether badges and the label preference apply.
    const ObservingStatusStatistics::EntriesPtr coview =
        highlightedListName_ == kCoviewListName ? CoviewEntries(profile_) : nullptr;
    if (coview) {
        // What others observe now, each with its number of observers as a badge (none for 0).
        for (const SkyObjectDictionary::Ptr& entry : *coview) {
            SkyObjectID id{};
            if (!entry || !entry->isValid() || !entry->getSkyObjectID(&id)) continue;
            ids.push_back(id);
            CSkyChart::HighlightBadge badge{};
            if (ObservingStatusStatistics::userCountForDictionary(entry.get()) != 0)
                std::snprintf(badge.text, sizeof badge.text, "%s",
                              ObservingStatusStatistics::userCountStringForDictionary(entry.get()).c_str());
            // A badge is added even when its text is blank, because badges and identifiers are
            // matched by index. With counts 3, 0 and 5 the second badge is empty, and the third
            // still belongs to the third object.
            badges.push_back(badge);
        }
    } else if (EndsWith(highlightedListName_, kListExtension)) {
        if (std::shared_ptr<ObservingList> list = highlightedObservingList())
            ids = EntryIDs(list->sortedAndFilteredObjects(profile_));
    } else {
        // The live list of what others observe is read like a built-in list's title while the
        // statistics are not followed.
        ids = BuiltInListIDs(highlightedListName_);
    }
    // The ids are local copies, so writing labels into them does not touch the list they came
    // from. An object without a label keeps the name it had, and a label too long for the field is
    // cut to fit.
    for (SkyObjectID& id : ids) {
        char label[256] = "";
        chart->objectInfo().getObjectLabelForID(&id, label, sizeof label, 0);
        if (label[0]) std::snprintf(id.name, sizeof id.name, "%s", label);
    }
    if (ids.empty()) return;
    chart->setHighlightedObjects(ids.data(), int(ids.size()));
    bool labels = true;
    if (coview) {
        chart->setHighlightedObjectLabels(badges.data(), int(badges.size()));
        fnd::UserDefaults& defaults = defaults_;
        // An unset preference is stored as true before it is read, so labels start out shown; a
        // false the user has stored is respected.
        if (defaults.objectForKey("CoviewShowLabels").is_null()) defaults.setBool("CoviewShowLabels", true);
        labels = defaults.boolForKey("CoviewShowLabels");
    }
    // Circles are turned on for any non-empty list. Labels are on too, except that the live list
    // follows its own preference.
    chart->changeDocument([labels](ChartDocument& d) {
        d.showHighlightedObjectCircles = true;
        d.showHighlightedObjectLabels = labels;
    });
    // Set on both paths, so that going from the live list to another non-empty list turns the
    // badges off again.
    chart->setShowHighlightBadges(coview != nullptr);
}

// Restores the highlight from the stored preference, after checking that the name still refers to
// a list that exists.
void ChartViewController::updateHighlightedList()
{
    std::string name = defaults_.stringForKey("HighlightedListName").value_or("");
    if (!name.empty()) {
        const std::vector<std::string>& titles = ListMgr::getTitlesOfLists();
        const bool builtIn = std::find(titles.begin(), titles.end(), name) != titles.end();
        if (!builtIn) {
            // A name that is not a built-in title must be a user list. The suffix is cut off if
            // present; otherwise the whole name is tried as the identifier.
            const std::string identifier =
                EndsWith(name, kListExtension) ? name.substr(0, name.size() - std::strlen(kListExtension)) : name;
            if (!FindUserList(profile_, identifier)) name.clear();
        }
    }
    // Called even when the name was cleared, which also removes the stale preference.
    highlightList(name);
    requestFrame();
}

// A missing chart does not hide the button by itself; only orbit mode of an existing chart does.
bool ChartViewController::currentListButtonHidden() const
{
    CSkyChart* chart = pSkyChart();
    return highlightedListName_.empty() || (chart && chart->isInOrbitMode()) || doingLiveAdjust_ ||
           highlightedListName_ == kCoviewListName;
}

// Names of built-in lists serve as their own titles, but a user list's name holds an identifier,
// so its title has to be looked up. A user list that is gone gives an empty title.
std::string ChartViewController::highlightedListTitle() const
{
    if (!EndsWith(highlightedListName_, kListExtension)) return highlightedListName_;
    const std::shared_ptr<ObservingList> list = highlightedObservingList();
    return list ? list->title() : std::string();
}

void ChartViewController::showCurrentList()
{
    // A user list that no longer exists opens the object-list screen, without a list.
    if (screen_ && !highlightedListName_.empty())
        screen_->openScreen(highlightedObservingList() ? "observingList" : "objectList");
}

void ChartViewController::showHighlightedListInGalaxyView()
{
    if (screen_) screen_->openScreen("highlightedListGalaxyView");
}

// In orbit mode every object passes. Otherwise the summary call is made for its return value,
// where 1 means above the horizon, and the text it writes is discarded. Without a chart nothing
// passes.
bool ChartViewController::aboveHorizon(const SkyObjectID& id)
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return false;
    if (chart->isInOrbitMode()) return true;
    char summary[256];
    return chart->objectInfo().getObjectSummaryForID(&id, summary, sizeof summary, true, false, true) == 1;
}

void ChartViewController::selectFromList(const SkyObjectID& id, bool follow)
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return;
    // The selection has to be set first, because the calls after it take no identifier and work on
    // the current selection.
    chart->setSelectedObject(&id);
    if (follow) updateSelectedObject();
    centerSelectedObject();
    showStatusObjectInfo();
}

// Finds the selection in the highlighted list and walks on from it to the first object that
// qualifies. The live list has its own walk while statistics are followed; without them it is
// looked up here like a built-in title.
void ChartViewController::selectNextObjectInHighlightedList()
{
    CSkyChart* chart = pSkyChart();
    if (!chart || highlightedListName_.empty()) return;
    const SkyObjectID selected = chart->selectedObjectID();
    if (highlightedListName_ == kCoviewListName && ObservingStatusStatistics::hasObservingStatusStatistics(profile_)) {
        selectNextCoviewObject(selected);
        return;
    }
    std::vector<SkyObjectDictionary::Ptr> entries;
    std::vector<SkyObjectID> ids;
    std::shared_ptr<ObservingList> userList;
    const bool isUserList = EndsWith(highlightedListName_, kListExtension);
    if (isUserList) {
        userList = highlightedObservingList();
        // The entries are collected alongside the identifiers because the walk needs entries[i] to
        // look for an observation of ids[i].
        if (userList) ids = EntryIDs(userList->sortedObjects(), &entries);
    } else {
        ids = BuiltInListIDs(highlightedListName_);
    }
    const char* none = isUserList ? "There are no other non-observed objects above the horizon."
                                  : "There are no other objects in the list above the horizon.";
    // The list size stands for "not found". An empty list, or a user list that no longer exists,
    // also ends in this state and returns below, so userList is not null once the walk begins.
    size_t start = ids.size();
    for (size_t i = 0; i < ids.size(); ++i)
        if (SameObject(ids[i], selected)) {
            start = i;
            break;
        }
    if (start == ids.size()) {
        alert("Select Next Object", "The currently selected object is not in the highlighted list.");
        return;
    }
    // The walk is cyclic and ends back at the selection.
    for (size_t step = 1; step < ids.size(); ++step) {
        // With five objects and the selection at index 3, the steps visit 4, 0, 1 and 2, and never
        // 3 itself.
        const size_t i = (start + step) % ids.size();
        // Only user lists skip objects already observed, which is why the two closing messages
        // differ. The isUserList test must stay first: for a built-in list entries is empty and
        // userList is null.
        if (isUserList && userList->findObservationFor(entries[i].get(), profile_)) continue;
        if (!aboveHorizon(ids[i])) continue;
        selectFromList(ids[i], true);
        return;
    }
    alert("", none);
}

// The counterpart of selectNextObjectInHighlightedList for the live list. It works on the
// statistics' entries directly and does not look for existing observations.
void ChartViewController::selectNextCoviewObject(const SkyObjectID& selected)
{
    constexpr const char* kNone = "There are no other non-observed objects above the horizon.";
    const ObservingStatusStatistics::EntriesPtr coview = CoviewEntries(profile_);
    const size_t n = coview ? coview->size() : 0;
    // With fewer than two entries there is no other object to step to; missing statistics count as
    // zero entries.
    if (n < 2) {
        alert("", kNone);
        return;
    }
    // The walk starts after the selection's entry (after the first entry when the selection is
    // not among them) and ends back there.
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        SkyObjectID id{};
        const SkyObjectDictionary::Ptr& entry = (*coview)[i];
        // The non-validating getter lets an entry that is no longer valid still mark the starting
        // place. The walk below is stricter and selects only valid entries.
        if (entry && entry->getSkyObjectIDWithoutValidating(&id) && SameObject(id, selected)) {
            start = i;
            break;
        }
    }
    for (size_t step = 1; step < n; ++step) {
        const SkyObjectDictionary::Ptr& entry = (*coview)[(start + step) % n];
        SkyObjectID id{};
        if (!entry || !entry->isValid() || !entry->getSkyObjectID(&id) || !aboveHorizon(id)) continue;
        selectFromList(id, true);
        return;
    }
    alert("", kNone);
}

// Brings the sharing button and the highlight in line with whether statistics are followed now,
// and then places the special-event button again, whichever branch ran.
void ChartViewController::updateUIForObservingStatusStatistics()
{
    UserProfile& profile = profile_;
    if (ObservingStatusStatistics::hasObservingStatusStatistics(profile)) {
        const double total = ObservingStatusStatistics::observingStatusStatistics(profile)->totalActiveObservers();
        sharingButtons_.coviewShown = true;
        // The total is a double, and converting a negative one to an unsigned type is undefined,
        // so it is held at 0. A total of 2.9 is cut to 2.
        sharingButtons_.coviewBadge = CoviewBadgeText(total > 0 ? static_cast<unsigned long>(total) : 0);
        showHighlightedCoviewHelpIfNeeded();
        refreshHighlightedList();
    } else {
        // Without statistics the list of what others observe is not shown.
        sharingButtons_.coviewShown = false;
        // highlightList already refreshes the chart, so the plain refresh is needed only for the
        // other lists.
        if (highlightedListName_ == kCoviewListName)
            highlightList({});
        else
            refreshHighlightedList();
    }
    updateSpecialEventButtonPosition();
}

// Draws random indices until one passes the tests: not the current selection, above the horizon
// and, in a user list, valid and not yet observed.
void ChartViewController::surpriseMeInHighlightedList()
{
    CSkyChart* chart = pSkyChart();
    if (!chart || highlightedListName_.empty()) return;
    // The source is made on first use and then kept, and one already set is left in place. The
    // lambda shares ownership of the engine, so copies of the function continue the same sequence.
    if (!randomSource_) {
        auto engine = std::make_shared<std::minstd_rand>(std::random_device{}());
        // The mask keeps the value within a non-negative int, as the index computation needs: a
        // negative value converted to size_t would become huge.
        randomSource_ = [engine] { return int((*engine)() & 0x7fffffff); };
    }
    const SkyObjectID selected = chart->selectedObjectID();
    const bool isUserList = EndsWith(highlightedListName_, kListExtension);
    std::vector<SkyObjectDictionary::Ptr> entries;
    std::vector<SkyObjectID> ids;
    ZNPFObjectClass::List observations;
    if (isUserList) {
        std::shared_ptr<ObservingList> list = highlightedObservingList();
        if (!list) return;
        for (const SkyObjectDictionary::Ptr& entry : list->skyObjectsList()) {
            SkyObjectID id{};
            entries.push_back(entry);
            // Unlike in EntryIDs, an unusable entry keeps its place with a zeroed identifier, so
            // entries and ids stay the same length and share indices.
            ids.push_back(entry && entry->isValid() && entry->getSkyObjectID(&id) ? id : SkyObjectID{});
        }
        // Fetched once before the draws, so that each attempt searches the same set of
        // observations.
        observations = list->getObservations(profile_);
    } else {
        ids = BuiltInListIDs(highlightedListName_);
    }
    const size_t n = ids.size();
    // Draws can repeat, so the limit is what ends the loop when nothing qualifies. Ten objects get
    // up to 40 draws; if just one of them qualifies, the chance of missing it is 0.9 to the power
    // 40, about 1.5 percent. Running out leaves the selection as it was.
    for (size_t attempt = 0; n > 0 && attempt < 4 * n; ++attempt) {
        const size_t i = size_t(randomSource_()) % n;
        if (SameObject(ids[i], selected)) continue;
        if (isUserList && (!entries[i] || !entries[i]->isValid() ||
                           ObservingListBase::findObservationFor_inObservations(entries[i].get(), observations)))
            continue;
        if (!aboveHorizon(ids[i])) continue;
        selectFromList(ids[i], isUserList);
        return;
    }
}

// Returns true only if the object was newly added. The silent flag suppresses the message, not the
// change to the list.
bool ChartViewController::addCurrentSelectionToObservingList_silent(ObservingList& list, bool silent)
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return false;
    const SkyObjectID id = chart->selectedObjectID();
    char name[256] = "";
    chart->objectInfo().getObjectLabelForID(&id, name, sizeof name, 0);
    SkyObjectDictionary::Ptr entry = SkyObjectDictionary::initWithSkyObjectID(id);
    const std::string title = list.title();
    std::string heading, text;
    bool added = false;
    if (list.contains(entry.get())) {
        heading = "Object Already in List";
        text = "The object \"" + std::string(name) + "\" is already in the observing list \"" + title + "\".";
    } else {
        list.addSkyObject_saveImmediately(entry, true);
        // Highlighting the same name again makes the chart collect the list anew, so the added
        // object gets its circle. Adding to a list that is not highlighted leaves the chart alone.
        if (list.listName() == highlightedListName_) highlightList(highlightedListName_);
        heading = "Object Added to List";
        text = "The object \"" + std::string(name) + "\" was added to the observing list \"" + title + "\".";
        added = true;
    }
    if (!silent && screen_) screen_->showMessage(heading, text, 2.5);
    return added;
}

// The highlighted list is attached to the observation only if it contains the object; otherwise
// the observation is made without a list.
std::shared_ptr<SkyObjectObservation> ChartViewController::createNewObservationFor(
    const std::shared_ptr<SkyObjectDictionary>& object)
{
    std::shared_ptr<ObservingList> list = highlightedObservingList();
    bool inList = false;
    if (list && object)
        for (const SkyObjectDictionary::Ptr& entry : list->skyObjectsList())
            if (entry && entry->isEqualToSkyObject(object.get())) inList = true;
    return createNewObservationFor_observingList(object, inList ? list : nullptr);
}

void ChartViewController::installChartPlaceProvider()
{
    // New sessions are made at this chart screen's time and place.
    ObservingSession::setChartPlaceProvider([this]() -> std::optional<ObservingSession::ChartPlace> {
        // The chart is looked up at each call, not when the provider is installed, so a session
        // gets the time and place current at that moment, or none if there is no chart.
        CSkyChart* chart = pSkyChart();
        if (!chart) return std::nullopt;
        ObservingSession::ChartPlace place;
        place.julianDate = chart->mechanics().julianDate();
        // Dividing by the degrees-to-radians factor turns the chart's radians into degrees, so
        // pi/2 becomes 90. The formatting calls further down take the undivided value.
        place.latitude = chart->mechanics().latitude() / kDegToRadFull;
        place.longitude = chart->mechanics().longitude() / kDegToRadFull;
        place.elevation = float(chart->mechanics().CSkyCoordinates::altitude());
        place.timeZoneDays = chart->mechanics().timeZone();
        place.locationName = settings()->locationName;
        char text[64] = "";
        chart->mechanics().formatLat(text, sizeof text, chart->mechanics().latitude());
        // The text is copied into the result before the same buffer is used for the longitude.
        place.latitudeText = text;
        chart->mechanics().formatLon(text, sizeof text, chart->mechanics().longitude());
        place.longitudeText = text;
        return place;
    });
}

// Picks the session with the latest end that is not after the chart's time, which need not be
// today's. With ends at 10, 20 and 30 and the chart at 25, the one ending at 20 is chosen.
std::shared_ptr<ObservingSession> ChartViewController::mostRecentSession() const
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return nullptr;
    const double jd = chart->mechanics().julianDate();
    std::shared_ptr<ObservingSession> best;
    double bestEnd = 0;
    UserProfile::List* sessions = profile_.existingCollectionForKey(UserProfile::kObservingSessionsKey);
    if (!sessions) return nullptr;
    for (const ZNPFObject::Ptr& record : *sessions) {
        auto session = std::dynamic_pointer_cast<ObservingSession>(record);
        // A session the user deleted takes no more observations.
        if (!session || session->isDeleted()) continue;
        const double end = session->endJD();
        // Because bestEnd starts at 0, a session whose end is 0 or less is not chosen. Of two
        // sessions with equal ends, the first one met is kept.
        if (end <= jd && end > bestEnd) {
            best = session;
            bestEnd = end;
        }
    }
    return best;
}

// Continues the most recent session if it accepts an observation at the chart's time and place.
// Otherwise the observation is created without a session, and a new one is attached once the
// profile has stored it.
std::shared_ptr<SkyObjectObservation> ChartViewController::createNewObservationFor_observingList(
    const std::shared_ptr<SkyObjectDictionary>& object, const std::shared_ptr<ObservingList>& list)
{
    CSkyChart* chart = pSkyChart();
    if (!chart || !object) return nullptr;
    UserProfile& profile = profile_;
    const double jd = chart->mechanics().julianDate();
    std::shared_ptr<ObservingSession> session = mostRecentSession();
    if (session && !session->takesObservationAt(profile, jd, chart->mechanics().latitude() / kDegToRadFull,
                                                chart->mechanics().longitude() / kDegToRadFull))
        session.reset();
    if (session) {
        // mostRecentSession returns only sessions ending at or before jd, so this can extend the
        // session but not shorten it.
        session->setEndJD(jd);
        session->persistForUserProfile_withBlock(profile, nullptr);
    }
    std::shared_ptr<SkyObjectObservation> observation =
        SkyObjectObservation::createObservationFor_session_observingList_julianDate(object, session, list, jd);
    if (!session) {
        std::shared_ptr<ObservingSession> made =
            ObservingSession::createObservingSessionNamed("Untitled Session", profile);
        if (made) {
            UserProfile* p = &profile;
            // The callback holds shared pointers to the session and the observation, keeping both
            // alive until the save is reported, whereas the profile is a plain pointer and must
            // outlive it. If the save fails, the observation stays without a session.
            profile.addObservingSession_withBlock(made, [p, made, observation](bool ok, const fnd::Error*) {
                if (!ok) return;
                // The session is linked only after it was saved, and the observation is then
                // persisted so that the link is stored too.
                observation->setPointer("session", made);
                observation->persistForUserProfile_withBlock(*p, nullptr);
                // An open editor of the observation names its session now.
                p->callFetchedDataListenersForKey(UserProfile::kObservingSessionsKey);
            });
        }
    }
    return observation;
}

namespace {

// A static inside the function is constructed on first use, so the opener can be set during
// start-up regardless of the order in which other statics are initialised.
ObservationEditorOpener& EditorOpener()
{
    static ObservationEditorOpener opener;
    return opener;
}

}  // namespace

void SetObservationEditorOpener(ObservationEditorOpener opener) { EditorOpener() = std::move(opener); }

// Returns false when no opener is set or there is no observation, which lets the caller fall back
// to another way of showing it. True means only that the opener was called.
bool OpenNewObservationEditor(const std::shared_ptr<SkyObjectObservation>& observation)
{
    if (!EditorOpener() || !observation) return false;
    EditorOpener()(nullptr, observation);
    return true;
}

// Creates an observation of the selected object, adds it to the profile and opens it for editing.
// The done callback runs after the add is reported, with null if that failed; when there is no
// chart or no observation could be made, it is not called.
void ChartViewController::createNewObservation(std::function<void(std::shared_ptr<SkyObjectObservation>)> done)
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return;
    const SkyObjectID id = chart->selectedObjectID();
    std::shared_ptr<SkyObjectObservation> observation =
        createNewObservationFor(SkyObjectDictionary::initWithSkyObjectID(id));
    if (!observation) return;
    char name[256] = "";
    chart->objectInfo().getObjectLabelForID(&id, name, sizeof name, 0);
    // Copied into a string for the callback to capture, since the local buffer may be gone by the
    // time it runs.
    const std::string objectName = name;
    records::AddRecord(profile_, observation, [this, observation, objectName, done](bool ok, const fnd::Error* error) {
        if (ok) {
            refreshHighlightedList();
            // The screen's own observation view is used only when the registered opener did not
            // take the observation.
            if (!OpenNewObservationEditor(observation) && screen_) screen_->openScreen("observation");
        } else if (error) {
            alert("Could Not Create Observation For " + objectName, error->message);
        }
        if (done) done(ok ? observation : nullptr);
    });
}

}  // namespace app
