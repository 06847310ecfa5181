// The legacy conversion's records made for real: equipment, field-of-view indicators and observing
// sites of the current user, added to the process's user profile (each in its collection at once,
// stored in the background). A failed store is reported back to the conversion, which logs it.
#pragma once

#include "LegacyImport.h"

namespace app {

class UserProfile;

class ProfileLegacyImportSink : public LegacyImportSink {
public:
    explicit ProfileLegacyImportSink(UserProfile& profile) : profile_(profile) {}
    // The sink of the profile; made on first use, it lives as long as the process, so that stores
    // finishing late still find it.
    static ProfileLegacyImportSink& of(UserProfile& profile);

    void addEquipment(const LegacyEquipment& equipment, AddFailed failed) override;
    int equipmentCount(const std::string& type) const override;
    void addFOVIndicator(const LegacyFOVIndicator& indicator, AddFailed failed) override;
    void addObservingSite(const LegacySite& site, AddFailed failed) override;
    void log(const std::string& line) override;

private:
    UserProfile& profile_;
};

}  // namespace app
