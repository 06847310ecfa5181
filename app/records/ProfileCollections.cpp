/*
 * Adds, finds and removes the records of a user's profile: observing lists and their pages,
 * equipment, observations, field-of-view indicators and imaging schedules. An addition sets owner
 * and sort order where they apply, puts the record into its collection and then saves it, with
 * AddRecord and AddEquipment taking it out again if the save fails. Removals first look for
 * records that still refer to the item, and either refuse or ask the user. Results come back
 * through a block, and listeners for the collection's key are told of additions that are saved.
 * The question presenter and the indicator refresh are installed from outside and shared by the
 * whole program.
 */
#include "ProfileCollections.h"

#include "FOVIndicator.h"
#include "ImagingSchedule.h"
#include "ObservingListAux.h"
#include "ObservingListBase.h"
#include "ObservingSession.h"
#include "SkyObjectCatalogue.h"
#include "SkyObjectObservation.h"
#include "UserEquipment.h"

#include <OutsideJSON.h>

#include <CloudLog.h>
#include <CSkyTime.h>
#include <DispatchQueue.h>
#include <User.h>
#include <UserDefaults.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace app::records {

namespace {

// Answers on a later turn of the main queue, so a caller that is refused at once still gets its
// block after its own call has returned. The error is copied into the closure; the pointer handed
// to the block is valid during that call only.
void later(ResultBlock block, bool ok, std::optional<fnd::Error> error = std::nullopt)
{
    fnd::DispatchQueue::main().async([block, ok, error] {
        if (block) block(ok, error ? &*error : nullptr);
    });
}

void setOwner(ZNPFObject& record)
{
    // While nobody is signed in the record gets no "user" key.
    if (cloud::User::Ptr user = cloud::User::currentUser()) record.setPointer("user", user);
}

// One above the last record's "sortOrder", 0 for an empty collection.
void placeLast(ZNPFObject& record, const ZNPFObjectClass::List& collection)
{
    // Must run before the record joins the collection, because back() would otherwise be the
    // record itself.
    long next = 0;
    if (!collection.empty()) {
        // A stored order beyond the orders a collection can have counts as none.
        const std::optional<int32_t> last = fnd::jsonAs<int32_t>(collection.back()->objectForKey("sortOrder"));
        // A last order of 4 gives 5. If the last record has no usable order, the number of records
        // is taken instead, so three records give 3.
        next = last && *last < INT32_MAX ? long(*last) + 1 : static_cast<long>(collection.size());
    }
    record.setObject("sortOrder", next);
}

// A static inside the function is created on first use, so the presenter can be installed during
// start-up whatever the order in which other globals are initialised.
QuestionPresenter& questionPresenter()
{
    static QuestionPresenter presenter;
    return presenter;
}

std::function<void()>& applyFOVs()
{
    static std::function<void()> apply;
    return apply;
}

// Joined names are separated by "%%"; without a separator, find gives npos and the whole text is
// returned.
std::string firstPiece(const std::string& joined) { return joined.substr(0, joined.find("%%")); }

// The newest first by update time; records never saved count as newest.
std::vector<std::shared_ptr<ImagingSchedule>> schedulesNewestFirst(UserProfile& profile)
{
    std::vector<std::shared_ptr<ImagingSchedule>> schedules;
    if (auto* all = profile.existingCollectionForKey(UserProfile::kImagingSchedulesKey))
        for (const auto& record : *all)
            if (auto schedule = std::dynamic_pointer_cast<ImagingSchedule>(record)) schedules.push_back(schedule);
    // The sort is stable, so schedules with equal times, including several never saved, keep their
    // order in the collection.
    std::stable_sort(schedules.begin(), schedules.end(), [](const auto& a, const auto& b) {
        return a->updatedAt().value_or(1e300) > b->updatedAt().value_or(1e300);
    });
    return schedules;
}

// A missing key compares unequal to true, so a schedule without it counts as not yet run.
bool hasBeenRun(const ZNPFObject& schedule) { return schedule.objectForKey("hasAlreadyBeenRun") == true; }

}  // namespace

bool PointsTo(const nlohmann::json& pointer, const cloud::Object& record)
{
    return ZNPFObject::pointsTo(pointer, record);
}

// Domain and code are the same for each error made here; callers can tell them apart by the
// message alone.
fnd::Error ProfileError(const std::string& message)
{
    fnd::Error error;
    error.domain = "ZenitharaParse";
    error.code = -1;
    error.message = message;
    return error;
}

void AddObservingList(UserProfile& profile, const std::shared_ptr<ObservingListBase>& list, ResultBlock block)
{
    ZNPFObjectClass::List& lists = profile.collectionForKey(UserProfile::kObservingListsKey);
    // Numbered from the start, so that the profile numbers the list with the others.
    placeLast(*list, lists);
    // The signed-in branch leaves adding the list to the profile, while the other branch appends
    // it here. Appending before the branch would risk listing it twice.
    if (cloud::User::currentUser()) {
        profile.addObservingList_withBlock(list, std::move(block));
    } else {
        // Signed out the list is kept in the local datastore only.
        lists.push_back(list);
        list->persistForUserProfile_withBlock(profile, std::move(block));
    }
    // Listeners are told without waiting for the save, so the list can show at once.
    profile.callFetchedDataListenersForKey(UserProfile::kObservingListsKey);
}

// Sets the owner and adds the page to the collection, but saves nothing; persisting the page is
// left to the caller.
void AddObservingListAuxList(UserProfile& profile, const std::shared_ptr<ObservingListAux>& page)
{
    setOwner(*page);
    profile.collectionForKey("observingListAuxLists").push_back(page);
}

void RemoveObservingListAuxList(UserProfile& profile, const std::shared_ptr<ObservingListAux>& page, ResultBlock block)
{
    ZNPFObjectClass::List& pages = profile.collectionForKey("observingListAuxLists");
    pages.erase(std::remove(pages.begin(), pages.end(), page), pages.end());
    page->deleteForUserProfile_withBlock(profile, std::move(block));
}

std::vector<std::shared_ptr<ObservingListAux>> AuxListsForList(UserProfile& profile, const ObservingListBase& list)
{
    std::vector<std::shared_ptr<ObservingListAux>> pages;
    for (const auto& record : profile.collectionForKey("observingListAuxLists")) {
        auto page = std::dynamic_pointer_cast<ObservingListAux>(record);
        // Pages whose data has not arrived cannot be matched by their pointer, and deleted ones
        // may still be in the collection, so both are skipped.
        if (page && page->isDataAvailable() && !page->isDeleted() &&
            PointsTo(page->objectForKey("observingList"), list))
            pages.push_back(page);
    }
    return pages;
}

ZNPFObjectClass::List& Observations(UserProfile& profile) { return profile.collectionForKey("observations"); }

ZNPFObjectClass::List& FOVIndicators(UserProfile& profile) { return profile.collectionForKey("fovIndicators"); }

// The record's class decides which collection it joins and which key its listeners use. The record
// is in the collection while the save runs and leaves it again if the save fails. The profile is
// captured as a plain pointer, so it must outlive the save.
void AddRecord(UserProfile& profile, const ZNPFObject::Ptr& record, ResultBlock block)
{
    ZNPFObjectClass::List& collection = record->recordClass().arrayForUserProfile(profile);
    setOwner(*record);
    // The order is read from the collection's last record, so this has to precede push_back.
    // Records of other classes get no sort order here.
    if (record->parseClassName() == FOVIndicator::kClassName) placeLast(*record, collection);
    collection.push_back(record);
    std::string key = record->recordClass().keyForUserProfile();
    UserProfile* p = &profile;
    record->persistForUserProfile_withBlock(profile, [p, key, record, block](bool ok, const fnd::Error* error) {
        if (ok) {
            p->callFetchedDataListenersForKey(key);
            if (block) block(true, error);
            return;
        }
        // The user is told that the record could not be created: it leaves the collection and the
        // local store, where a failed save would otherwise keep it for the next synchronisation
        // and bring it back with the next load.
        std::erase(record->recordClass().arrayForUserProfile(*p), record);
        // The error belongs to the save's callback and may be gone when the local delete answers,
        // so it is copied. The block then reports the save's error, not the outcome of the delete.
        std::optional<fnd::Error> reason;
        if (error) reason = *error;
        record->deleteLocally([p, key, block, reason](bool, const fnd::Error*) {
            p->callFetchedDataListenersForKey(key);
            if (block) block(false, reason ? &*reason : nullptr);
        });
    });
}

const std::vector<std::string>& AllEquipmentTypes()
{
    // The order must match KeysForAllEquipmentTypes, because a type is translated to its key by
    // position.
    static const std::vector<std::string> types = {"telescope", "barlowReducer", "binoculars", "camera", "eyepiece"};
    return types;
}

const std::vector<std::string>& KeysForAllEquipmentTypes()
{
    static const std::vector<std::string> keys = {"telescopes", "barlowReducers", "binoculars", "cameras", "eyepieces"};
    return keys;
}

std::string KeyForEquipmentType(const std::string& type)
{
    const auto& types = AllEquipmentTypes();
    auto it = std::find(types.begin(), types.end(), type);
    // "camera" is at index 3 and gives "cameras". An unknown type gives an empty key, which
    // ArrayForEquipmentType turns into null.
    return it == types.end() ? std::string() : KeysForAllEquipmentTypes()[it - types.begin()];
}

ZNPFObjectClass::List* ArrayForEquipmentType(UserProfile& profile, const std::string& type)
{
    std::string key = KeyForEquipmentType(type);
    return key.empty() ? nullptr : &profile.collectionForKey(key);
}

std::shared_ptr<Equipment> FindEquipmentWithIdentifier(UserProfile& profile, const std::string& identifier)
{
    // An empty identifier is turned away before the search, so it cannot match a record.
    if (identifier.empty()) return nullptr;
    // The array pointer is used without a check because each type in this list has a key. The
    // types are searched in list order and the first match wins.
    for (const auto& type : AllEquipmentTypes())
        for (const auto& record : *ArrayForEquipmentType(profile, type))
            if (record->matchesId(identifier)) return std::dynamic_pointer_cast<Equipment>(record);
    return nullptr;
}

// An item counts as owned if it is itself in the collection, or if one of the user's items there
// refers to it as its static equipment. Both are compared by address, so an equal copy is not
// recognised.
bool HasEquipment(UserProfile& profile, const Equipment* item)
{
    if (!item) return false;
    ZNPFObjectClass::List* items = ArrayForEquipmentType(profile, item->type());
    if (!items) return false;
    for (const auto& record : *items) {
        if (record.get() == item) return true;
        auto user = std::dynamic_pointer_cast<UserEquipment>(record);
        if (user && user->staticEquipment().get() == item) return true;
    }
    return false;
}

void AddEquipment(UserProfile& profile, const std::shared_ptr<Equipment>& item, ResultBlock block)
{
    auto user = std::dynamic_pointer_cast<UserEquipment>(item);
    // An item that is not UserEquipment, or whose type is unknown, leaves no collection and is
    // refused before anything changes.
    ZNPFObjectClass::List* items = user ? ArrayForEquipmentType(profile, user->type()) : nullptr;
    if (!items) {
        CloudLog("addEquipment: refusing an item that is not the user's equipment");
        later(block, false, ProfileError("Cannot add this equipment to your saved data."));
        return;
    }
    setOwner(*user);
    // The order comes from the last item, so it is set before the new one is appended.
    placeLast(*user, *items);
    items->push_back(user);
    std::string key = KeyForEquipmentType(user->type());
    UserProfile* p = &profile;
    // The closure keeps the item alive until the save answers. It looks up the collection again by
    // type instead of holding the earlier pointer.
    user->persistForUserProfile_withBlock(profile, [p, user, key, block](bool ok, const fnd::Error* error) {
        // A save that failed takes the item out again.
        if (!ok)
            if (auto* list = ArrayForEquipmentType(*p, user->type()))
                list->erase(std::remove(list->begin(), list->end(), user), list->end());
        p->callFetchedDataListenersForKey(key);
        if (block) block(ok, error);
    });
}

void RemoveEquipment(UserProfile& profile, const std::shared_ptr<Equipment>& item, ResultBlock block)
{
    auto user = std::dynamic_pointer_cast<UserEquipment>(item);
    if (!user) {
        CloudLog("removeEquipment: refusing an item that is not the user's equipment");
        later(block, false, ProfileError("Cannot remove this equipment from your saved data."));
        return;
    }
    // Equipment still used by an observation or an indicator is not deleted, as they would be left
    // pointing at a missing record. Records without data and deleted ones do not count.
    long observations = 0, indicators = 0;
    for (const auto& record : Observations(profile)) {
        auto o = std::dynamic_pointer_cast<SkyObjectObservation>(record);
        if (o && o->isDataAvailable() && !o->isDeleted() && o->usesEquipment(user.get())) ++observations;
    }
    for (const auto& record : FOVIndicators(profile)) {
        auto f = std::dynamic_pointer_cast<FOVIndicator>(record);
        if (f && f->isDataAvailable() && !f->isDeleted() && f->usesEquipment(user.get())) ++indicators;
    }
    if (observations || indicators) {
        // Two observations and one indicator give "2 Observation Logs and 1 FOV Indicators"; a
        // count of zero is left out together with the "and".
        std::string message = "Cannot Delete \u201c" + user->name() + "\u201d. It is still referenced by ";
        if (observations) message += std::to_string(observations) + " Observation Logs";
        if (observations && indicators) message += " and ";
        if (indicators) message += std::to_string(indicators) + " FOV Indicators";
        later(block, false, ProfileError(message));
        return;
    }
    ZNPFObjectClass::List* items = ArrayForEquipmentType(profile, user->type());
    if (items) {
        items->erase(std::remove(items->begin(), items->end(), user), items->end());
        // Closes the gap the item left: orders 0, 1, 2 without the middle one become 0, 1. The
        // next addition then continues from the last of them.
        for (size_t i = 0; i < items->size(); ++i) (*items)[i]->setObject("sortOrder", static_cast<long>(i));
    }
    user->deleteForUserProfile_withBlock(profile, std::move(block));
}

void SetQuestionPresenter(QuestionPresenter presenter) { questionPresenter() = std::move(presenter); }

// Gives the object's name and the formatted start time for use in messages. Either one stays empty
// when it is not known, and both do for a record that is not an observation.
std::pair<std::string, std::string> DescribeObservation(ZNPFObject& record)
{
    std::string name, date;
    if (auto* observation = dynamic_cast<SkyObjectObservation*>(&record)) {
        if (const SkyObjectDictionary::Ptr& object = observation->skyObjectDictionary()) {
            SkyObjectID id{};
            const SkyObjectCatalogue* catalogue = SkyObjectCatalogue::installed();
            std::optional<SkyObjectCatalogue::Names> names;
            // Names need both an installed catalogue and an ID read from the stored object. The
            // first common name is preferred, then the first catalogue number.
            if (catalogue && object->getSkyObjectID(&id)) names = catalogue->names(id);
            if (names)
                name = !names->commonNames.empty() ? firstPiece(names->commonNames) : firstPiece(names->catalogNumbers);
            // This also covers an object whose catalogue entry holds no names at all.
            if (name.empty()) name = object->getNameForInvalidObject();
        }
        const double jd = observation->beginJD();
        // A Julian date of 0 stands for no start time and is not formatted.
        if (jd != 0 && std::isfinite(jd)) {
            CSkyTime clock;
            char text[256] = "";
            clock.formatDateAndTime(text, sizeof text, jd);
            date = text;
        }
    }
    return {name, date};
}

void _removeObservingList_withBlock(UserProfile& profile, const ZNPFObject::Ptr& list, ResultBlock block)
{
    // The list's delete hook removes its pages before the list itself is deleted.
    profile.removeUserObject_fromArray_withBlock(list, &profile.collectionForKey(UserProfile::kObservingListsKey),
                                                 std::move(block));
}

// Deletes a list at once if no observation refers to it. Otherwise the user is asked first, and on
// consent the references are removed and saved before the list goes.
void removeObservingList_withBlock(UserProfile& profile, const ZNPFObject::Ptr& list, ResultBlock block)
{
    if (!list) return _removeObservingList_withBlock(profile, list, std::move(block));
    // Holds its own set of records, so the question, the later answer and the save all work on the
    // same observations.
    ZNPFObjectClass::List observations =
        profile.recordsReferencing(UserProfile::kObservationsKey, "observingList", *list);
    if (observations.empty()) return _removeObservingList_withBlock(profile, list, std::move(block));
    nlohmann::json title = list->objectForKey("title");
    std::string listTitle = title.is_string() ? title.get<std::string>() : std::string();
    std::string message;
    if (observations.size() == 1) {
        auto [object, date] = UserProfile::describeObservation(*observations.front());
        message = FormatCloudText(
            "\n\u201c%@\u201d is referenced by an observation of %@ on %@. \n\nDeleting the list "
            "will keep the observation but it will no longer reference this list.",
            {listTitle, object, date});
    } else {
        message = FormatCloudText(
            "\n\u201c%@\u201d is referenced by %li observations. \n\nDeleting the list will "
            "keep the observations but they will no longer reference this list.",
            {listTitle, std::to_string(observations.size())});
    }
    UserProfile* p = &profile;
    // The answer may come long after this function has returned, so the closure keeps the list and
    // the observations alive. The profile is a plain pointer and must still exist by then.
    auto answer = [p, list, observations, block](bool confirmed) {
        if (!confirmed) {
            // Declining reports false with a null error, which lets the caller tell it from a
            // failed save that supplies one.
            if (block) block(false, nullptr);
            return;
        }
        for (const auto& observation : observations) observation->removeObjectForKey("observingList");
        // The set is not empty here, so front() is valid, and its class saves all of them in one
        // call because they come from the same collection.
        observations.front()->recordClass().persistObjects_forUserProfile_includingAux_withBlock(
            observations, *p, true, [p, list, block](bool ok, const fnd::Error* error) {
                // The list is deleted only once the observations are saved without their
                // reference. If that save fails the list stays and the error is passed on.
                if (ok)
                    _removeObservingList_withBlock(*p, list, block);
                else if (block)
                    block(false, error);
            });
    };
    // With no presenter installed nobody can consent, so this counts as a refusal and nothing is
    // deleted.
    if (questionPresenter())
        questionPresenter()("Delete Observing List", message, "Cancel", "Delete", answer);
    else
        answer(false);
}

void SetApplyFOVs(std::function<void()> apply) { applyFOVs() = std::move(apply); }

void ApplyFOVsLater()
{
    // The function is looked up when the task runs, not when it is queued, so one installed in
    // between is used. Without one nothing happens.
    fnd::DispatchQueue::main().async([] {
        if (applyFOVs()) applyFOVs()();
    });
}

// Gives a profile without indicators three to start with, of 5, 2 and 1 degrees, all switched off.
// The stored flag limits this to one time, so a user who deletes them does not get them back.
void createDefaultFOVIndicators(UserProfile& profile, fnd::UserDefaults& defaults)
{
    constexpr const char* kCreatedKey = "DefaultFOVsCreated";
    ZNPFObjectClass::List* existing = profile.existingCollectionForKey(UserProfile::kFOVIndicatorsKey);
    if (existing && !existing->empty()) return;
    if (defaults.boolForKey(kCreatedKey)) return;
    // The flag is written before the records are made, so another call while the saves are still
    // running does not create a second set.
    defaults.setBool(kCreatedKey, true);
    defaults.synchronize();
    ZNPFObjectClass::List& indicators = profile.collectionForKey(UserProfile::kFOVIndicatorsKey);
    indicators.clear();
    indicators.reserve(3);
    for (float degrees : {5.0f, 2.0f, 1.0f}) {
        FOVIndicator::Ptr indicator = FOVIndicator::create();
        indicator->makeCustomWithFOV(degrees);
        indicator->setObject("fovOn", false);
        // A failure is only logged; the remaining indicators are still created.
        profile.addFOVIndicator_withBlock(indicator, [](bool ok, const fnd::Error* error) {
            if (!ok && error)
                CloudLog(FormatCloudText("Unable to create default FOV Indicator with error %@", {error->message}));
        });
    }
    ApplyFOVsLater();
}

std::shared_ptr<ImagingSchedule> mostRecentScheduleAlreadyExecuted(UserProfile& profile)
{
    for (const auto& schedule : schedulesNewestFirst(profile))
        if (hasBeenRun(*schedule)) {
            // The stored dictionaries are turned into entries before the schedule is returned, so
            // callers can read its object list directly.
            schedule->buildSkyObjectArrayFromDictionaries();
            return schedule;
        }
    return nullptr;
}

// Returns the newest schedule still to be run. If there is none, it makes one, fills it with the
// objects of the schedule last run and adds it to the profile, so the result is never null.
std::shared_ptr<ImagingSchedule> mostRecentScheduleNotYetExecuted(UserProfile& profile)
{
    for (const auto& schedule : schedulesNewestFirst(profile))
        if (!hasBeenRun(*schedule)) {
            schedule->buildSkyObjectArrayFromDictionaries();
            return schedule;
        }
    auto schedule = std::static_pointer_cast<ImagingSchedule>(ZNPFObject::object(ImagingSchedule::kClassName));
    schedule->setTitle("Current Imaging Schedule");
    schedule->setObject("shutDownScopeAfterListExecuted", false);
    schedule->setObject("autofocusAfterEachObject", false);
    schedule->setObject("hasAlreadyBeenRun", false);
    schedule->setObject("sortType", 15);
    if (auto previous = mostRecentScheduleAlreadyExecuted(profile))
        for (const auto& entry : previous->skyObjectsList())
            if (auto copy = SkyObjectDictionary::initWithParseDict(entry->parseDict()))
                schedule->addSkyObject_saveImmediately(copy, false);
    // The schedule is handed over once, after all its objects are in, which is why they were added
    // without an immediate save.
    profile.addImagingSchedule_withBlock(schedule, nullptr);
    return schedule;
}

}  // namespace app::records
