// The astronomical weather service's client: the hourly forecast ("/hourly_7days") and the nightly
// observing recommendations ("/recommendation_7days") for the chart's observing site, fetched as
// JSON documents. It keeps no state of its own beyond a small reply cache in the Caches folder,
// which serves a stored reply only while the device is offline.
//
// The service's address and the application's key for it are user defaults: "AstroWeatherHost"
// (a base URL such as "https://weather.example"; empty, the default, means the service is not
// configured and nothing is sent) and "AstroWeatherAPIKey". The key travels in the query, so it
// is never written to a log line, and the URL in an error handed to a caller has it blanked out.
#pragma once

#include "Error.h"
#include "HTTPResponse.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

class CSkyChart;

namespace fnd {
class UserDefaults;
}

namespace net {
class URLSession;
}

namespace tonight {

class AstroWeatherClient {
public:
    static constexpr const char* kHostKey = "AstroWeatherHost";
    static constexpr const char* kAPIKeyKey = "AstroWeatherAPIKey";
    static constexpr const char* kHourlyPath = "/hourly_7days";
    static constexpr const char* kRecommendationsPath = "/recommendation_7days";
    // Seconds without progress before a request fails.
    static constexpr double kTimeout = 20;
    // The largest reply accepted: seven days of hours are some tens of kilobytes.
    static constexpr size_t kMaxReplyBytes = 2u << 20;
    // Replies kept for offline use, the oldest dropped first.
    static constexpr size_t kMaxCachedReplies = 8;

    // Errors this client raises itself (transport errors keep the URL session's domains, and a
    // reply with status 400 or more the "HTTP" domain with the status as code).
    static constexpr const char* kErrorDomain = "AstroWeather";
    static constexpr long kNotConfigured = 1;  // no host is set; nothing was sent
    static constexpr long kEmptyReply = 2;  // a successful status with no body
    static constexpr long kNotADocument = 3;  // the body is not a JSON object
    static constexpr const char* kJSONErrorDomain = "JSON";

    // What the requests ask about: the key, the language code, the site in degrees (north and
    // east), the unit system and the time zone identifier the times are to be given in.
    struct Query {
        std::string apiKey;
        std::string language = "en";
        double latitude = 0, longitude = 0;
        bool metric = true;
        std::string timeZone = "UTC";
    };

    // The seams the client reaches its surroundings through; tests set their own.
    struct Services {
        // The query of this moment; by default an empty one (the program's registration asks
        // queryForSite for its chart's site).
        std::function<Query()> query;
        // Whether the device is offline; by default online (the program's registration asks the
        // application delegate).
        std::function<bool()> isOffline;
        // The session the requests run on (its delivery loop runs the completions); by default
        // the shared one.
        net::URLSession* session = nullptr;
        // The folder of the reply cache; by default "AstroWeather" in the Caches folder.
        std::string cacheFolder;
        // The store the host and the key are read from; by default none, and the client is not
        // configured (the program's registration hands the store it was given).
        fnd::UserDefaults* defaults = nullptr;
    };
    static Services defaultServices();
    static void setServices(Services services);

    // The host saved in the services' store with any trailing "/" removed; empty when not
    // configured.
    static std::string host();
    // The key from the store, the preferred language, the chart's observing site (no chart:
    // 0, 0), the current locale's unit system and the local time zone.
    static Query queryForSite(const fnd::UserDefaults& defaults, const CSkyChart* chart);

    // Query items as key=value joined by "&", each value percent-encoded (all but letters,
    // digits, "-", ".", "_", "~" and "/"), so that "Etc/GMT+5" arrives as written.
    // Latitude and longitude are single-precision values with six decimals. Hourly: apikey,
    // language, latitude, longitude, temperature_unit, wind_speed_unit, timezone;
    // recommendations: apikey, language, latitude, longitude, timezone.
    static std::string hourlyURL(const std::string& host, const Query& query);
    static std::string recommendationsURL(const std::string& host, const Query& query);
    // The same for the saved host and the current query; empty when not configured.
    static std::string hourlyWeatherAstroWeatherURL();
    static std::string nightlyRecommendationsAstroWeatherURL();

    // Receives the document (a JSON object) or an error, never both and never neither, exactly
    // once per fetch, later on the main loop (where the session delivers); callers still move to
    // the main loop before they store anything. A fetch returns at once; it reads the chart's
    // site, so it is called on the main loop. Online, the reply comes from the service and a
    // good one is kept in the cache; offline, a cached reply for the same request is delivered
    // without any connection, and without one the request goes to the network.
    using Completion = std::function<void(const std::optional<nlohmann::json>& document, const fnd::Error* error)>;
    static void fetchHourlyWeatherWithCompletion(Completion completion);
    static void fetchObservingRecommendationsWithCompletion(Completion completion);

    // The outcome of one reply: a JSON object document, or the error that replaces it.
    static std::optional<nlohmann::json> documentFromReply(const net::HTTPResponse& response,
                                                           const fnd::Error* transportError, fnd::Error* error);
    // The text with the key's value blanked out ("apikey=…" keeps its name).
    static std::string redactedKey(const std::string& text);

private:
    static void fetch(const std::string& url, Completion completion);
};

}  // namespace tonight
