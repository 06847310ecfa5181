// One of the user's images of a sky object (cloud class "SkyObjectImage"): the object as a stored
// sky-object dictionary ("skyObject") and the identifier of its photo in the desktop's photo
// library ("appleAssetID", empty when the image has no photo there).
#pragma once

#include "SkyObjectDictionary.h"

#include <UserProfile.h>
#include <ZNPFObject.h>

namespace app {

class SkyObjectImage : public ZNPFObject {
public:
    static constexpr const char* kClassName = "SkyObjectImage";
    SkyObjectImage() : ZNPFObject(kClassName) {}

    const SkyObjectDictionary::Ptr& skyObjectDictionary() const { return object_; }
    void setSkyObjectDictionary(SkyObjectDictionary::Ptr object) { object_ = std::move(object); }

    void finalizeForUserProfile(UserProfile& profile) override;
    void clearSkyObjectValidationForUserProfile(UserProfile& profile) override;
    void prepareAuxToPersistForUserProfile_withBlock(UserProfile& profile, ResultBlock block) override;

private:
    SkyObjectDictionary::Ptr object_;
};

class SkyObjectImageClass : public ZNPFObjectClass {
public:
    SkyObjectImageClass();
    std::string keyForUserProfile() const override { return UserProfile::kImagesKey; }
    List& arrayForUserProfile(UserProfile& profile) const override;
};

}  // namespace app
