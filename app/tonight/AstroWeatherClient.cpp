/*
 * Asks the observing conditions service for hourly weather or nightly recommendations and hands
 * the caller either a JSON object or an error. A request's URL is built from the configured host
 * and a query for the site, and the same URL serves as the key of the reply cache. When offline, a
 * cached reply is used if there is one; otherwise the request goes out, its reply is checked, and
 * only a good one is stored. The services it depends on can be replaced and are guarded by a
 * mutex. Errors have the API key removed from their text before they are logged or passed on.
 */
#include "AstroWeatherClient.h"

#include "AstroWeatherReplyCache.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "Locale.h"
#include "OutsideJSON.h"
#include "Paths.h"
#include "RunLoop.h"
#include "SkyConstants.h"
#include "TimeZone.h"
#include "URLError.h"
#include "URLSession.h"
#include "UserDefaults.h"
#include "Utility.h"
#include "ZenitharaAppDelegate.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tonight {

namespace {

// Guards gServices, which is empty until it is set or first needed.
std::mutex gServicesMutex;
std::optional<AstroWeatherClient::Services> gServices;

// Returns a copy, so callers run the service functions without holding the lock. A service
// function may then call back into this class without a deadlock.
AstroWeatherClient::Services Current()
{
    std::lock_guard<std::mutex> lock(gServicesMutex);
    if (!gServices) gServices = AstroWeatherClient::defaultServices();
    return *gServices;
}

// The slash is let through as well, so a time zone such as "Europe/Berlin" stays as it is.
bool Unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

// Works byte by byte on UTF-8: a space becomes "%20", and "é" (bytes C3 A9) becomes "%C3%A9". The
// unsigned type matters, as a negative char would give an index outside kHex.
std::string PercentEncoded(const std::string& value)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        if (Unreserved(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// Degrees rounded to single precision, six decimals.
std::string Degrees(double degrees)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(static_cast<float>(degrees)));
    return text;
}

// Joins host and path with nothing between them, then adds the items in the order given, as in
// "host/path?a=1&b=2". Only the values are encoded, so keys must already be fit for a URL. The
// fixed order keeps equal queries equal as cache keys.
std::string BuildURL(const std::string& host, const char* path,
                     const std::vector<std::pair<const char*, std::string>>& items)
{
    std::string url = host + path;
    char separator = '?';
    for (const auto& [key, value] : items) {
        url += separator;
        url += key;
        url += '=';
        url += PercentEncoded(value);
        separator = '&';
    }
    return url;
}

fnd::Error MakeError(const char* domain, long code, std::string message)
{
    fnd::Error error;
    error.domain = domain;
    error.code = code;
    error.message = std::move(message);
    return error;
}

// The error as a caller may log it: no key in its text or its URL.
fnd::Error Redacted(fnd::Error error)
{
    error.message = AstroWeatherClient::redactedKey(error.message);
    if (error.userInfo.is_object()) {
        // value refers to the entry inside userInfo, so assigning to it changes the error itself.
        for (auto& [name, value] : error.userInfo.items())
            if (value.is_string()) value = AstroWeatherClient::redactedKey(value.get<std::string>());
    }
    return error;
}

}  // namespace

// With these defaults no host is configured, so a fetch ends in the not-configured error until
// setServices() supplies a store.
AstroWeatherClient::Services AstroWeatherClient::defaultServices()
{
    Services services;
    services.query = [] { return Query{}; };
    services.isOffline = [] { return false; };
    services.cacheFolder = fnd::Paths::join(fnd::Paths::cachesDirectory(), "AstroWeather");
    return services;
}

void AstroWeatherClient::setServices(Services services)
{
    std::lock_guard<std::mutex> lock(gServicesMutex);
    gServices = std::move(services);
}

// Trailing slashes are cut off so that the path can be appended directly. A setting of just "/"
// ends up empty and counts as not configured.
std::string AstroWeatherClient::host()
{
    const Services current = Current();
    std::string value = current.defaults ? current.defaults->stringForKey(kHostKey).value_or("") : std::string();
    while (!value.empty() && value.back() == '/') value.pop_back();
    return value;
}

AstroWeatherClient::Query AstroWeatherClient::queryForSite(const fnd::UserDefaults& defaults, const CSkyChart* chart)
{
    Query query;
    query.apiKey = defaults.stringForKey(kAPIKeyKey).value_or("");
    query.language = kit::Utility::getPreferredSupportedLanguageCode();
    // The chart keeps its position in radians, while the service is asked in degrees. Without a
    // chart the query keeps its initial coordinates.
    if (chart) {
        query.latitude = chart->mechanics().latitude() * kRadToDeg;
        query.longitude = chart->mechanics().longitude() * kRadToDeg;
    }
    query.metric = fnd::Locale::current().usesMetricSystem();
    query.timeZone = fnd::TimeZone::local().identifier();
    return query;
}

std::string AstroWeatherClient::hourlyURL(const std::string& host, const Query& query)
{
    return BuildURL(host, kHourlyPath,
                    {{"apikey", query.apiKey},
                     {"language", query.language},
                     {"latitude", Degrees(query.latitude)},
                     {"longitude", Degrees(query.longitude)},
                     {"temperature_unit", query.metric ? "celsius" : "fahrenheit"},
                     {"wind_speed_unit", query.metric ? "kmh" : "mph"},
                     {"timezone", query.timeZone}});
}

std::string AstroWeatherClient::recommendationsURL(const std::string& host, const Query& query)
{
    return BuildURL(host, kRecommendationsPath,
                    {{"apikey", query.apiKey},
                     {"language", query.language},
                     {"latitude", Degrees(query.latitude)},
                     {"longitude", Degrees(query.longitude)},
                     {"timezone", query.timeZone}});
}

// An empty result stands for a missing host, and fetch() turns it into the not-configured error.
std::string AstroWeatherClient::hourlyWeatherAstroWeatherURL()
{
    const std::string base = host();
    return base.empty() ? std::string() : hourlyURL(base, Current().query());
}

std::string AstroWeatherClient::nightlyRecommendationsAstroWeatherURL()
{
    const std::string base = host();
    return base.empty() ? std::string() : recommendationsURL(base, Current().query());
}

// Replaces the value after each "apikey=" up to the next separator, quote or white space, or up to
// the end of the text. "?apikey=abc&language=en" becomes "?apikey=…&language=en". The search goes
// on behind the name, so it moves forward every time and ends.
std::string AstroWeatherClient::redactedKey(const std::string& text)
{
    std::string out = text;
    size_t at = 0;
    while ((at = out.find("apikey=", at)) != std::string::npos) {
        at += 7;
        const size_t end = out.find_first_of("&# \t\r\n\"'", at);
        out.replace(at, (end == std::string::npos ? out.size() : end) - at, "…");
    }
    return out;
}

// Checks from the outside in: transport, status, empty body, JSON, and last that the document is
// an object. The first failure fills error, which must not be null, and gives no document.
// Statuses from 200 to 399 pass, so a 304 with an empty body is reported as an empty reply.
std::optional<nlohmann::json> AstroWeatherClient::documentFromReply(const net::HTTPResponse& response,
                                                                    const fnd::Error* transportError, fnd::Error* error)
{
    if (transportError) {
        *error = *transportError;
        return std::nullopt;
    }
    if (response.statusCode < 200 || response.statusCode > 399) {
        *error = MakeError(net::URLError::kHTTPDomain, response.statusCode,
                           "The weather service answered with status " + std::to_string(response.statusCode) + ".");
        return std::nullopt;
    }
    if (response.body.empty()) {
        *error = MakeError(kErrorDomain, kEmptyReply, "The weather service sent an empty reply.");
        return std::nullopt;
    }
    nlohmann::json document = fnd::parseOutsideJSON(response.body);
    if (document.is_discarded()) {
        *error = MakeError(kJSONErrorDomain, 0, "The weather service's reply is not JSON.");
        return std::nullopt;
    }
    if (!document.is_object()) {
        *error = MakeError(kErrorDomain, kNotADocument, "The weather service's reply is not a JSON object.");
        return std::nullopt;
    }
    return document;
}

void AstroWeatherClient::fetchHourlyWeatherWithCompletion(Completion completion)
{
    fetch(hourlyWeatherAstroWeatherURL(), std::move(completion));
}

void AstroWeatherClient::fetchObservingRecommendationsWithCompletion(Completion completion)
{
    fetch(nightlyRecommendationsAstroWeatherURL(), std::move(completion));
}

// The completion gets either a document and a null error, or no document and a pointer to an
// error. That error is a local of the callback, so a caller that needs it later must copy it.
void AstroWeatherClient::fetch(const std::string& url, Completion completion)
{
    const Services services = Current();
    net::URLSession& session = services.session ? *services.session : net::URLSession::shared();
    // Answers that need no request still come later, on the main loop like the session's.
    auto deliver = [](std::function<void()> work) { fnd::RunLoop::main().post(std::move(work)); };
    if (url.empty()) {
        deliver([completion] {
            const fnd::Error error =
                MakeError(kErrorDomain, kNotConfigured, "The observing conditions service is not configured.");
            completion(std::nullopt, &error);
        });
        return;
    }
    // Shared with the reply callback, which keeps the cache object alive until the answer arrives.
    auto cache = std::make_shared<AstroWeatherReplyCache>(services.cacheFolder, kMaxCachedReplies, kMaxReplyBytes);
    // A missing entry, or one that no longer parses as an object, falls through to the request,
    // whose own failure then reaches the caller.
    if (services.isOffline && services.isOffline()) {
        if (std::optional<std::string> body = cache->lookup(url)) {
            nlohmann::json document = fnd::parseOutsideJSON(*body);
            if (document.is_object()) {
                deliver([completion, document = std::move(document)] { completion(document, nullptr); });
                return;
            }
        }
    }
    net::HTTPRequest request("GET", url);
    request.timeout = kTimeout;
    request.maxResponseBytes = kMaxReplyBytes;
    // Online the service is always asked afresh, past any cache on the way.
    request.header("Cache-Control", "no-cache");
    session.dataTask(std::move(request), [url, cache, completion](const net::HTTPResponse& response,
                                                                  const fnd::Error* transportError) {
        fnd::Error error;
        std::optional<nlohmann::json> document = documentFromReply(response, transportError, &error);
        if (!document) {
            error = Redacted(std::move(error));
            // Logs transport failures and replies that are not JSON. Bad statuses, empty replies
            // and JSON of the wrong kind go only to the completion.
            if ((transportError && error.domain != net::URLError::kHTTPDomain) || error.domain == kJSONErrorDomain)
                std::fprintf(stderr, "[AstroWeather] %s\n", error.description().c_str());
            completion(std::nullopt, &error);
            return;
        }
        // Reached only after the reply has passed every check, so an error page never replaces a
        // good cached reply.
        cache->store(url, response.body);
        completion(document, nullptr);
    });
}

}  // namespace tonight
