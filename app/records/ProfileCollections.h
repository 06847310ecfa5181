// The user profile's services for the observing records: their collections by key, adding and
// removing lists, list pages, observations, indicators and equipment, the equipment types, and the
// order of ordered collections. They work on any profile (the process's one in the application, a
// fresh one in tests) and keep records only through the cloud record layer.
#pragma once

#include <UserProfile.h>
#include <ZNPFObject.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace app {

class ObservingListBase;
class ObservingListAux;
class Equipment;
class ImagingSchedule;

namespace records {

using ResultBlock = ZNPFObjectClass::ResultBlock;

// True when the pointer value names the record (by its server identifier, or by its local
// identifier before the first save).
bool PointsTo(const nlohmann::json& pointer, const cloud::Object& record);

// Observing lists and their pages.
void AddObservingList(UserProfile& profile, const std::shared_ptr<ObservingListBase>& list, ResultBlock block);
void AddObservingListAuxList(UserProfile& profile, const std::shared_ptr<ObservingListAux>& page);
void RemoveObservingListAuxList(UserProfile& profile, const std::shared_ptr<ObservingListAux>& page, ResultBlock block);
// The list's pages whose data is available, in collection order.
std::vector<std::shared_ptr<ObservingListAux>> AuxListsForList(UserProfile& profile, const ObservingListBase& list);

// Observations, indicators and sites.
ZNPFObjectClass::List& Observations(UserProfile& profile);
ZNPFObjectClass::List& FOVIndicators(UserProfile& profile);
// Adds a new record to its collection and keeps it (the local store, then the server); a record
// that could not be kept leaves the collection and the local store again before the block hears
// of the failure.
void AddRecord(UserProfile& profile, const ZNPFObject::Ptr& record, ResultBlock block);

// Equipment.
const std::vector<std::string>& AllEquipmentTypes();
const std::vector<std::string>& KeysForAllEquipmentTypes();
std::string KeyForEquipmentType(const std::string& type);
// The user's items of one type; none for a text that is not a type.
ZNPFObjectClass::List* ArrayForEquipmentType(UserProfile& profile, const std::string& type);
std::shared_ptr<Equipment> FindEquipmentWithIdentifier(UserProfile& profile, const std::string& identifier);
bool HasEquipment(UserProfile& profile, const Equipment* item);
void AddEquipment(UserProfile& profile, const std::shared_ptr<Equipment>& item, ResultBlock block);
// Refused while an observation or an indicator uses the item.
void RemoveEquipment(UserProfile& profile, const std::shared_ptr<Equipment>& item, ResultBlock block);

// Removing a list that observations refer to asks the user first ("Delete Observing List"); on
// "Delete" the observations are kept, unlinked from the list and saved, then the list goes.
// "Cancel" reports (false, none). Saving the unlinked observations failing keeps the list and
// reports that failure.
void removeObservingList_withBlock(UserProfile& profile, const ZNPFObject::Ptr& list, ResultBlock block);
// Removes the list; its pages go with it (the list's delete hook).
void _removeObservingList_withBlock(UserProfile& profile, const ZNPFObject::Ptr& list, ResultBlock block);
// The question seam: title, message, the cancel and the destructive button's texts, and what to
// do with the answer (true: the destructive button). Without a presenter the answer is cancel.
using QuestionPresenter =
    std::function<void(const std::string& title, const std::string& message, const std::string& cancel,
                       const std::string& action, std::function<void(bool confirmed)> answer)>;
void SetQuestionPresenter(QuestionPresenter presenter);
// The observed object's name and the observation's start as date and time text ("" for none).
std::pair<std::string, std::string> DescribeObservation(ZNPFObject& observation);

// The three default field-of-view indicators (5, 2 and 1 degrees, switched off), made once per
// device ("DefaultFOVsCreated" in the settings store) and only for a user who has none.
void createDefaultFOVIndicators(UserProfile& profile, fnd::UserDefaults& defaults);
// What places the indicators on the chart (queued after indicators change); the chart installs it.
void SetApplyFOVs(std::function<void()> apply);
// Queues the installed apply on the main queue (nothing without one).
void ApplyFOVsLater();

// The newest schedule not run yet, made when there is none from the newest run schedule's
// objects and added to the profile.
std::shared_ptr<ImagingSchedule> mostRecentScheduleNotYetExecuted(UserProfile& profile);
std::shared_ptr<ImagingSchedule> mostRecentScheduleAlreadyExecuted(UserProfile& profile);

// The profile's error (domain "ZenitharaParse", code -1).
fnd::Error ProfileError(const std::string& message);

}  // namespace records
}  // namespace app
