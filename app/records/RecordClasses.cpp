/*
 * Ties the observing record names to the class objects that describe them in the cloud record
 * layer, then gives the user profile its observation describer and its synchronisation order.
 * Registration reaches further than synchronisation: the static classes, for example, are
 * registered but are not in the list added here. A new record class therefore needs a registration
 * line, and a place in that list only if it is to be synchronised.
 */
#include "RecordClasses.h"

#include "FOVIndicator.h"
#include "ImagingSchedule.h"
#include "ObservingList.h"
#include "ObservingListAux.h"
#include "ObservingSession.h"
#include "ObservingSite.h"
#include "ObservingStatusStatistics.h"
#include "ProfileCollections.h"
#include "SkyObjectImage.h"
#include "SkyObjectObservation.h"
#include "StaticEquipment.h"
#include "StaticObservingList.h"
#include "UserEquipment.h"

namespace app {

namespace {

// The base constructor takes the record's class name and a factory that makes an empty
// StaticEquipment; these records carry no user field.
class StaticEquipmentClass : public ZNPFObjectClass {
public:
    StaticEquipmentClass()
        : ZNPFObjectClass(StaticEquipment::kClassName, [] { return std::make_shared<StaticEquipment>(); })
    {}
    bool hasUserField() const override { return false; }
};

// C is the describing class, not the record. The name must be the one C registers itself under,
// since the check looks only at the name; a class already registered under it stays in place.
template <class C>
void registerOnce(const char* name)
{
    if (!ZNPFObjectClass::isRegistered(name)) ZNPFObjectClass::registerClass(std::make_shared<C>());
}

}  // namespace

void RegisterObservingRecordClasses()
{
    // This class registers through its own function, so it bypasses the template.
    ObservingStatusStatistics::registerRecordClass();
    registerOnce<ObservingListClass>(ObservingList::kClassName);
    registerOnce<ObservingListAuxClass>(ObservingListAux::kClassName);
    registerOnce<ImagingScheduleClass>(ImagingSchedule::kClassName);
    registerOnce<StaticObservingListClass>(StaticObservingList::kClassName);
    registerOnce<SkyObjectObservationClass>(SkyObjectObservation::kClassName);
    registerOnce<FOVIndicatorClass>(FOVIndicator::kClassName);
    registerOnce<EquipmentClass>(UserEquipment::kClassName);
    registerOnce<StaticEquipmentClass>(StaticEquipment::kClassName);
    registerOnce<ObservingSessionClass>(ObservingSession::kClassName);
    registerOnce<UserObservingSiteClass>(UserObservingSite::kClassName);
    registerOnce<StaticObservingSiteClass>(StaticObservingSite::kClassName);
    registerOnce<SkyObjectImageClass>(SkyObjectImage::kClassName);
    UserProfile::setObservationDescriber(records::DescribeObservation);
    // The observing records are loaded and synchronised with the profile's own classes: equipment
    // before the indicators and observations that use it, lists before their pages, and both
    // before the observations that refer to them.
    UserProfile::addSynchronizedClasses({UserEquipment::kClassName, FOVIndicator::kClassName,
                                         ObservingSession::kClassName, ObservingList::kClassName,
                                         ObservingListAux::kClassName, ImagingSchedule::kClassName,
                                         SkyObjectObservation::kClassName, SkyObjectImage::kClassName});
}

}  // namespace app
