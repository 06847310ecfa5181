// The user profile's services for the observing records: their collections by key, adding and
// removing lists, list pages, observations, indicators and equipment, the equipment types, and the
// order of ordered collections. They work on any profile (the process's one in the application, a
// fresh one in tests) and keep records only through the cloud record layer.
#pragma once

#include <UserProfile.h>
#include <ZNPFObject.h>

#include <string>
#include <vector>

namespace app {

class ObservingListBase;
class ObservingListAux;
class Equipment;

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

// The profile's error (domain "ZenitharaParse", code -1).
fnd::Error ProfileError(const std::string& message);

}  // namespace records
}  // namespace app
