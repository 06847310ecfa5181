// A place where the user observes: a name, a position (a geo point in degrees), an elevation in
// metres and a standard time zone in hours. The user's own sites are UserObservingSite records
// (cloud class "ObservingSite", the profile's "observingSites"); StaticObservingSite is the class
// of shared sites, registered so that such records read back as sites.
#pragma once

#include <UserProfile.h>
#include <ZNPFObject.h>

#include <array>

struct Location;

namespace app {

class ObservingSite : public ZNPFObject {
public:
    explicit ObservingSite(std::string className) : ZNPFObject(std::move(className)) {}

    // Names the new site, places it and gives it the time zone and elevation of the city of the
    // built-in list nearest to it.
    ObservingSite& initWithLatitudeDegrees_longitudeDegrees_andName(double latitude, double longitude,
                                                                    const std::string& name);
    // Fills a place of the location list from the site: its name points into the site's own
    // buffer, valid while the site lives and until the next conversion.
    void convertToLocation(Location* location);

    std::string name() const;
    // Degrees; none when the record holds no readable position.
    std::optional<std::pair<double, double>> latitudeLongitude() const;
    float elevation() const;
    void setElevation(float metres) { setObject("elevation", metres); }
    float timezone() const;
    void setTimezone(float hours) { setObject("timezone", hours); }

private:
    std::array<char, 256> tempName_{};
};

class UserObservingSite : public ObservingSite {
public:
    static constexpr const char* kClassName = "ObservingSite";
    UserObservingSite() : ObservingSite(kClassName) {}
    static std::shared_ptr<UserObservingSite> create();

    // A zone stored in days (below 1 and not 0) becomes hours.
    void finalizeForUserProfile(UserProfile& profile) override;
};

class StaticObservingSite : public ObservingSite {
public:
    static constexpr const char* kClassName = "StaticObservingSite";
    StaticObservingSite() : ObservingSite(kClassName) {}
};

class UserObservingSiteClass : public ZNPFObjectClass {
public:
    UserObservingSiteClass();
    std::string keyForUserProfile() const override { return UserProfile::kObservingSitesKey; }
    List& arrayForUserProfile(UserProfile& profile) const override;
};

class StaticObservingSiteClass : public ZNPFObjectClass {
public:
    StaticObservingSiteClass();
    bool hasUserField() const override { return false; }
};

}  // namespace app
