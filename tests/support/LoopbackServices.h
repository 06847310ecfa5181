// Points every web service the assembled program reaches at a closed port on this machine, so
// that a test of the whole program sends nothing beyond 127.0.0.0/8: the pages and feeds fail
// at once and the screens show their offline states.
#pragma once

#include "UserDefaults.h"

namespace appfixture {

inline void PointWebServicesAtLoopback()
{
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    for (const char* key : {"FeaturedArticleHost", "PictureOfTheDaySite", "CalendarAPIHost", "CalendarWebHost",
                            "FeatureArticlesHost", "ApolloMissionsHost", "OnDemandDataHost", "ClubEventsHost",
                            "MapSearchHost", "AnnouncementHost", "ArticlesHost", "AstroWeatherHost",
                            "ElementsServerURL", "MakerWebServerURL", "AccountWebHost", "StorePageURL"})
        defaults.setString(key, "http://127.0.0.1:9");
    defaults.synchronize();
}

}  // namespace appfixture
