// A smart telescope's imaging schedule (cloud class "ImagingSchedule"): a list of at most 400
// stored entries, with the switches of its execution.
#pragma once

#include "ObservingListBase.h"

namespace app {

class ImagingSchedule : public ObservingListBase {
public:
    static constexpr const char* kClassName = "ImagingSchedule";
    ImagingSchedule() : ObservingListBase(kClassName) {}

    void finalizeForUserProfile(UserProfile& profile) override;
    void prepareAuxToPersistForUserProfile_withBlock(UserProfile& profile, ResultBlock block) override;
};

class ImagingScheduleClass : public ZNPFObjectClass {
public:
    ImagingScheduleClass();
    std::string keyForUserProfile() const override { return "imagingSchedules"; }
    List& arrayForUserProfile(UserProfile& profile) const override;
    void refreshLoadedObjectsForUserProfile(UserProfile& profile) const override;
};

}  // namespace app
