/*
 * Creates observing sessions at the chart's place and date, and decides whether a later
 * observation still belongs to a session. Both rest on the surface distance between a site and a
 * position: a new session reuses a known site close enough to the chart, and an observation must
 * lie close to the session's site and soon after its end. The chart's place comes from an
 * installed provider, without which no session can be created.
 */
#include "ObservingSession.h"

#include "ObservingSite.h"
#include "ProfileCollections.h"
#include "SkyConstants.h"

#include <User.h>

#include <cmath>

namespace app {

namespace {

// A function-local static is built on first use, so the provider can be installed or asked for at
// any point of startup.
ObservingSession::ChartPlaceProvider& provider()
{
    static ObservingSession::ChartPlaceProvider installed;
    return installed;
}

}  // namespace

// Haversine formula on a sphere, with arguments in degrees. One degree of latitude comes to about
// 111,195 metres.
double SurfaceDistanceMetres(double latitude1, double longitude1, double latitude2, double longitude2)
{
    constexpr double kEarthRadius = 6371008.8;  // mean radius, metres
    constexpr double r = kPiFull / 180;
    double dLat = (latitude2 - latitude1) * r, dLon = (longitude2 - longitude1) * r;
    double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
               std::cos(latitude1 * r) * std::cos(latitude2 * r) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the value just above 1 for opposite points, where asin would give NaN; the
    // clamp prevents that.
    return 2 * kEarthRadius * std::asin(std::sqrt(std::min(1.0, a)));
}

ObservingSessionClass::ObservingSessionClass()
    : ZNPFObjectClass(ObservingSession::kClassName, [] { return std::make_shared<ObservingSession>(); })
{}

ZNPFObjectClass::List& ObservingSessionClass::arrayForUserProfile(UserProfile& profile) const
{
    return profile.collectionForKey(keyForUserProfile());
}

cloud::Query& ObservingSessionClass::addIncludeKeysToQuery(cloud::Query& query) const
{
    return query.includeKey("site");
}

void ObservingSession::prepareForDeletion()
{
    ZNPFObject::prepareForDeletion();
    removeObjectForKey("site");
}

double ObservingSession::endJD() const
{
    const nlohmann::json value = objectForKey("endJD");
    return value.is_number() ? value.get<double>() : 0.0;
}

// Looks among the profile's loaded sites first, so the caller shares their instance, and falls
// back to an object made from the pointer. Null when there is no pointer or the record is not an
// ObservingSite.
std::shared_ptr<ObservingSite> ObservingSession::site(UserProfile& profile) const
{
    const nlohmann::json pointer = objectForKey("site");
    if (pointer.is_null()) return nullptr;
    if (UserProfile::List* sites = profile.existingCollectionForKey(UserProfile::kObservingSitesKey))
        for (const auto& record : *sites)
            if (record && records::PointsTo(pointer, *record)) return std::dynamic_pointer_cast<ObservingSite>(record);
    return std::dynamic_pointer_cast<ObservingSite>(cloud::Object::objectFromPointer(pointer));
}

bool ObservingSession::takesObservationAt(UserProfile& profile, double julianDate, double latitude,
                                          double longitude) const
{
    const double sinceEnd = julianDate - endJD();
    // Written as a negated test so that a NaN date is refused too. The moment of the end itself is
    // accepted, the end of the window is not.
    if (!(sinceEnd >= 0 && sinceEnd < kContinuationDays)) return false;
    const std::shared_ptr<ObservingSite> place = site(profile);
    const auto at = place ? place->latitudeLongitude() : std::nullopt;
    return at && SurfaceDistanceMetres(at->first, at->second, latitude, longitude) <= kSameSiteDistance;
}

void ObservingSession::setChartPlaceProvider(ChartPlaceProvider installed) { provider() = std::move(installed); }

std::optional<ObservingSession::ChartPlace> ObservingSession::chartPlace()
{
    return provider() ? provider()() : std::nullopt;
}

// Returns null when the chart has no place. The session starts and ends at the chart's date, so
// its length is zero at first.
std::shared_ptr<ObservingSession> ObservingSession::createObservingSessionNamed(const std::string& name,
                                                                                UserProfile& profile)
{
    std::optional<ChartPlace> place = chartPlace();
    if (!place) return nullptr;
    auto session = std::static_pointer_cast<ObservingSession>(ZNPFObject::object(kClassName));
    if (cloud::User::Ptr user = cloud::User::currentUser()) session->setPointer("user", user);
    session->setObject("name", name);
    session->setObject("startJD", place->julianDate);
    session->setObject("endJD", place->julianDate);
    session->setObject("comments", "");

    if (UserProfile::List* sites = profile.existingCollectionForKey(UserProfile::kObservingSitesKey))
        for (const auto& record : *sites) {
            auto site = std::dynamic_pointer_cast<ObservingSite>(record);
            auto at = site ? site->latitudeLongitude() : std::nullopt;
            if (at &&
                SurfaceDistanceMetres(at->first, at->second, place->latitude, place->longitude) < kSameSiteDistance) {
                // The first site within range wins, not the nearest. This path returns the session
                // without persisting it.
                session->setPointer("site", site);
                return session;
            }
        }

    std::string siteName = place->locationName;
    // The coordinates tell apart sites that would otherwise all carry this same name.
    if (siteName == "Current Location")
        siteName = "Current Location  " + place->latitudeText + " " + place->longitudeText;
    auto site = UserObservingSite::create();
    site->initWithLatitudeDegrees_longitudeDegrees_andName(place->latitude, place->longitude, siteName);
    site->setElevation(place->elevation);
    // Days to hours: an offset of -0.25 days becomes -6.
    site->setTimezone(static_cast<float>(place->timeZoneDays * 24));
    UserProfile* p = &profile;
    // The session gets its site and is persisted only once the site has been added; if that fails
    // it stays without one. The caller may therefore receive the session before its site is set,
    // and the profile must outlive the request.
    profile.addObservingSite_withBlock(site, [p, session, site](bool ok, const fnd::Error*) {
        if (!ok) return;
        session->setPointer("site", site);
        session->persistForUserProfile_withBlock(*p, nullptr);
    });
    return session;
}

}  // namespace app
