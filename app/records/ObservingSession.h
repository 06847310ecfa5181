// One night's observing (cloud class "ObservingSession"): a name, start and end as Julian dates,
// comments and the site where it took place. A new session is made at the chart's place: it
// takes the user's site within 500 m of the observer, or a new site made there.
#pragma once

#include <UserProfile.h>
#include <ZNPFObject.h>

#include <functional>
#include <optional>

namespace app {

class ObservingSite;

class ObservingSession : public ZNPFObject {
public:
    static constexpr const char* kClassName = "ObservingSession";
    // A site counts as the observer's place within this distance (metres).
    static constexpr double kSameSiteDistance = 500;

    // What a new session needs of the chart: its time and observer.
    struct ChartPlace {
        double julianDate = 0;
        double latitude = 0;  // degrees
        double longitude = 0;  // degrees, east positive
        float elevation = 0;  // metres
        double timeZoneDays = 0;
        // The location name of the chart's settings, and for "Current Location" the latitude and
        // longitude in the chart's display formats.
        std::string locationName;
        std::string latitudeText;
        std::string longitudeText;
    };
    using ChartPlaceProvider = std::function<std::optional<ChartPlace>()>;
    // The chart screen installs its chart's answer.
    static void setChartPlaceProvider(ChartPlaceProvider provider);
    // The installed provider's answer (none without one).
    static std::optional<ChartPlace> chartPlace();

    ObservingSession() : ZNPFObject(kClassName) {}

    // A new session at the chart's time and place, not yet in the profile (none without a chart).
    // When no site of the profile is near, a new site is added to the profile and becomes the
    // session's site once it was saved.
    static std::shared_ptr<ObservingSession> createObservingSessionNamed(const std::string& name, UserProfile& profile);

    double endJD() const;
    void setEndJD(double jd) { setObject("endJD", jd); }
    // The session's site among the profile's sites (or as the pointer names it); none while it
    // has not arrived.
    std::shared_ptr<ObservingSite> site(UserProfile& profile) const;
    // Whether an observation made at this time and place continues the session: the place lies
    // within 500 m of the session's site and the time is less than six hours after the
    // session's end and not before it.
    bool takesObservationAt(UserProfile& profile, double julianDate, double latitude, double longitude) const;
    static constexpr double kContinuationDays = 0.25;

    void prepareForDeletion() override;
};

class ObservingSessionClass : public ZNPFObjectClass {
public:
    ObservingSessionClass();
    std::string keyForUserProfile() const override { return UserProfile::kObservingSessionsKey; }
    List& arrayForUserProfile(UserProfile& profile) const override;
    cloud::Query& addIncludeKeysToQuery(cloud::Query& query) const override;
};

// Great-circle distance in metres between two places given in degrees (mean Earth radius).
double SurfaceDistanceMetres(double latitude1, double longitude1, double latitude2, double longitude2);

}  // namespace app
