#include "SkyObjectImage.h"

namespace app {

SkyObjectImageClass::SkyObjectImageClass()
    : ZNPFObjectClass(SkyObjectImage::kClassName, [] { return std::make_shared<SkyObjectImage>(); })
{}

ZNPFObjectClass::List& SkyObjectImageClass::arrayForUserProfile(UserProfile& profile) const
{
    return profile.collectionForKey(keyForUserProfile());
}

void SkyObjectImage::finalizeForUserProfile(UserProfile& profile)
{
    object_ = SkyObjectDictionary::initWithParseDict(objectForKey("skyObject"));
    ZNPFObject::finalizeForUserProfile(profile);
}

void SkyObjectImage::clearSkyObjectValidationForUserProfile(UserProfile& profile)
{
    if (object_) object_->clearValidation();
    ZNPFObject::clearSkyObjectValidationForUserProfile(profile);
}

void SkyObjectImage::prepareAuxToPersistForUserProfile_withBlock(UserProfile&, ResultBlock block)
{
    if (object_) {
        setObject("skyObject", object_->parseDict());
        object_->setIsDirty(false);
    }
    if (block) block(true, nullptr);
}

}  // namespace app
