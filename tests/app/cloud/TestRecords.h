// A record class for the tests of the record layer: observing sites, kept by the user profile
// under "observingSites", on the server's class "UserObservingSite".
#pragma once

#include <UserProfile.h>
#include <ZNPFObject.h>

namespace cloudtest {

class TestSite : public app::ZNPFObject {
public:
    static constexpr const char* kClassName = "UserObservingSite";
    TestSite() : ZNPFObject(kClassName) {}
};

class TestSiteClass : public app::ZNPFObjectClass {
public:
    TestSiteClass() : ZNPFObjectClass(TestSite::kClassName, [] { return std::make_shared<TestSite>(); }) {}
    std::string keyForUserProfile() const override { return "observingSites"; }
    List& arrayForUserProfile(app::UserProfile& profile) const override
    {
        return profile.collectionForKey(keyForUserProfile());
    }
};

inline const app::ZNPFObjectClass& sites()
{
    if (!app::ZNPFObjectClass::isRegistered(TestSite::kClassName))
        app::ZNPFObjectClass::registerClass(std::make_shared<TestSiteClass>());
    return app::ZNPFObjectClass::named(TestSite::kClassName);
}

}  // namespace cloudtest
