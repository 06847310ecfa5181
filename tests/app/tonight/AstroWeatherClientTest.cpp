// The astronomical weather client against a server on 127.0.0.1: the two requests byte for byte
// (units by locale, language, a time zone with "+", single-precision coordinates), every outcome
// of a fetch (each completing exactly once), the offline reply cache, and the night cut.
#include "AstroWeatherClient.h"
#include "AstroWeatherNight.h"
#include "Locale.h"
#include "Paths.h"
#include "RunLoop.h"
#include "URLError.h"
#include "UserDefaults.h"
#include "WeatherFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using tonight::AstroWeatherClient;
using tonight::CutNight;
using weatherfixture::RawServer;
using weatherfixture::RunUntil;
using weatherfixture::Settle;

// Recognizable on purpose: the tests search logs, errors and cache paths for this exact text. It
// holds only letters and digits, so neither URL encoding nor a JSON dump would change its spelling
// and hide it from those searches.
constexpr const char* kKey = "K3yK3yK3yK3yK3yK3yK3";

// What a completion delivered. A fetch that never completed leaves calls at 0 and both optionals
// empty, which differs from a completion carrying an error.
struct Outcome {
    int calls = 0;
    std::optional<nlohmann::json> document;
    std::optional<fnd::Error> error;
};

// The callback shares ownership of the outcome, so one that arrives after a test has stopped
// waiting still writes to live memory. The error is copied out of its pointer and can be read
// after the callback has returned. A call without an error leaves an earlier error in place, so
// use a fresh Outcome for each fetch.
AstroWeatherClient::Completion Recording(std::shared_ptr<Outcome> outcome)
{
    return [outcome](const std::optional<nlohmann::json>& document, const fnd::Error* error) {
        outcome->calls++;
        outcome->document = document;
        if (error) outcome->error = *error;
    };
}

// Routes the client to a local server and to the members below. The services read query and
// offline through the fixture, so a test changes these members between fetches instead of
// installing services again.
class AstroWeather : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process ID keeps test processes running side by side out of each other's cache. The
        // folder is removed but not created here: the client has to create it before the tests
        // that list it do so.
        cacheFolder = fnd::Paths::join(fnd::Paths::cachesDirectory(), "AstroWeather-" + std::to_string(getpid()));
        std::filesystem::remove_all(cacheFolder);
        query.apiKey = kKey;
        query.language = "de";
        query.latitude = 12.3456789;
        query.longitude = -71.0833333;
        query.metric = true;
        query.timeZone = "Etc/GMT+5";
        AstroWeatherClient::Services services = AstroWeatherClient::defaultServices();
        services.defaults = &fnd::UserDefaults::standard();
        // Both callbacks hold a pointer to this fixture, and the services they go into outlive a
        // single test. TearDown therefore has to replace them before the fixture is destroyed.
        services.query = [this] { return query; };
        services.isOffline = [this] { return offline; };
        services.cacheFolder = cacheFolder;
        AstroWeatherClient::setServices(services);
        // The trailing slash is part of the test: the expected targets begin with a single "/", so
        // the client must not double it when it appends the path.
        fnd::UserDefaults::standard().setString(AstroWeatherClient::kHostKey, server.base() + "/");
    }
    void TearDown() override
    {
        // Services, host setting and cache folder are shared beyond this object. Restoring them
        // keeps a later test from calling into a destroyed fixture or from reading this one's
        // replies.
        AstroWeatherClient::setServices(AstroWeatherClient::defaultServices());
        fnd::UserDefaults::standard().removeObjectForKey(AstroWeatherClient::kHostKey);
        std::filesystem::remove_all(cacheFolder);
    }

    // Waits for the first completion, then lets the run loop settle before counting, so that a
    // second completion for the same fetch makes the count 2 and fails. The checks are EXPECT
    // because ASSERT needs a function returning void; after a timeout the caller receives an empty
    // outcome.
    std::shared_ptr<Outcome> fetchHourly()
    {
        auto outcome = std::make_shared<Outcome>();
        AstroWeatherClient::fetchHourlyWeatherWithCompletion(Recording(outcome));
        EXPECT_TRUE(RunUntil([&] { return outcome->calls > 0; }));
        Settle();
        EXPECT_EQ(outcome->calls, 1);
        return outcome;
    }

    RawServer server;
    AstroWeatherClient::Query query;
    bool offline = false;
    std::string cacheFolder;
};

// Compares whole request targets, so parameter order and escaping count as well. A raw "+" in a
// query is commonly read as a space, hence "%2B", while "/" stays as it is. The longitude tells
// single from double precision: -71.0833333 as a double would print as -71.083333, but the nearest
// float prints as -71.083336. The latitude prints as 12.345679 either way.
TEST_F(AstroWeather, RequestsArriveByteForByte)
{
    const std::string good = R"({"hourly":[],"hourly_units":{}})";
    server.set("/hourly_7days", {200, good});
    server.set("/recommendation_7days", {200, R"({"nightly_summaries":[]})"});
    struct Case {
        bool metric;
        const char* language;
        const char* zone;
        const char* hourly;
        const char* recommendations;
    };
    // Expected coordinates: 12.3456789 and -71.0833333 rounded to single precision (12.345679,
    // -71.083336) with six decimals.
    const Case cases[] = {
        {true, "de", "Etc/GMT+5",
         "/hourly_7days?apikey=K3yK3yK3yK3yK3yK3yK3&language=de&latitude=12.345679&longitude=-71.083336"
         "&temperature_unit=celsius&wind_speed_unit=kmh&timezone=Etc/GMT%2B5",
         "/recommendation_7days?apikey=K3yK3yK3yK3yK3yK3yK3&language=de&latitude=12.345679&longitude=-71.083336"
         "&timezone=Etc/GMT%2B5"},
        {false, "en", "America/New_York",
         "/hourly_7days?apikey=K3yK3yK3yK3yK3yK3yK3&language=en&latitude=12.345679&longitude=-71.083336"
         "&temperature_unit=fahrenheit&wind_speed_unit=mph&timezone=America/New_York",
         "/recommendation_7days?apikey=K3yK3yK3yK3yK3yK3yK3&language=en&latitude=12.345679&longitude=-71.083336"
         "&timezone=America/New_York"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hourly);
        query.metric = c.metric;
        query.language = c.language;
        query.timeZone = c.zone;
        // The server's list of targets grows over both cases, so the two requests of this case are
        // found relative to its length beforehand.
        const size_t before = server.targets().size();
        EXPECT_TRUE(fetchHourly()->document);
        auto nightly = std::make_shared<Outcome>();
        AstroWeatherClient::fetchObservingRecommendationsWithCompletion(Recording(nightly));
        ASSERT_TRUE(RunUntil([&] { return nightly->calls > 0; }));
        const std::vector<std::string> targets = server.targets();
        // Exactly two new targets: a retry or an extra request would fail here. It also guards the
        // indexing below.
        ASSERT_EQ(targets.size(), before + 2);
        EXPECT_EQ(targets[before], c.hourly);
        EXPECT_EQ(targets[before + 1], c.recommendations);
    }
}

// en_GB and en_US share a language but differ in units, so the region has to decide. The query is
// built by queryForSite itself, not by the fixture's services, whose metric flag is fixed by the
// test.
TEST_F(AstroWeather, UnitsFollowTheLocalesMeasurementSystem)
{
    for (const auto& [locale, metric] : std::vector<std::pair<const char*, bool>>{
             {"de_DE", true}, {"en_GB", true}, {"en_US", false}, {"fr_CA", true}}) {
        fnd::Locale::setCurrent(locale);
        EXPECT_EQ(AstroWeatherClient::queryForSite(fnd::UserDefaults::standard(), nullptr).metric, metric) << locale;
    }
    // The current locale is set for the whole process; without this, tests running later would see
    // the loop's last value, fr_CA.
    fnd::Locale::setCurrent("");
}

// Runs one request against different replies. A code of 0 in the table means that only the error's
// domain is compared, as for the JSON parser's error and the dropped connection.
TEST_F(AstroWeather, EveryOutcomeCompletesOnceWithADocumentOrAnError)
{
    const std::string good = weatherfixture::Forecast().hourlyDocument().dump();
    struct Case {
        const char* name;
        RawServer::Reply reply;
        const char* domain;  // null: a document
        long code;
    };
    // "good" comes first and leaves its reply in the cache for the same query, so the failures
    // after it also show that an online fetch does not fall back to a kept reply. The empty body
    // and the dropped connection differ only in the reply's third value, yet must end in different
    // domains. "[1,2]" parses as JSON and is refused for not being an object, so it gets the
    // client's own error and not the parser's.
    const Case cases[] = {
        {"good", {200, good}, nullptr, 0},
        {"empty body", {200, ""}, AstroWeatherClient::kErrorDomain, AstroWeatherClient::kEmptyReply},
        {"404", {404, "{}"}, net::URLError::kHTTPDomain, 404},
        {"500", {500, "{\"error\":\"busy\"}"}, net::URLError::kHTTPDomain, 500},
        {"not JSON", {200, "<html>busy</html>"}, AstroWeatherClient::kJSONErrorDomain, 0},
        {"JSON but no object", {200, "[1,2]"}, AstroWeatherClient::kErrorDomain, AstroWeatherClient::kNotADocument},
        {"dropped", {200, "", true}, net::URLError::kDomain, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.set("/hourly_7days", c.reply);
        // The capture is ended right after the fetch and before any check, because a failing
        // ASSERT or the continue below would otherwise leave stderr captured, and Google Test
        // allows one capture at a time.
        testing::internal::CaptureStderr();
        const std::shared_ptr<Outcome> outcome = fetchHourly();
        const std::string logged = testing::internal::GetCapturedStderr();
        // The key is part of the request's query, so logging the full address would reveal it.
        EXPECT_EQ(logged.find(kKey), std::string::npos);
        if (!c.domain) {
            ASSERT_TRUE(outcome->document);
            EXPECT_EQ(*outcome->document, nlohmann::json::parse(good));
            EXPECT_FALSE(outcome->error);
            continue;
        }
        EXPECT_FALSE(outcome->document);
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->domain, c.domain);
        if (c.code) {
            EXPECT_EQ(outcome->error->code, c.code);
        }
        // The error may be logged by the caller: the key is not in it.
        EXPECT_EQ(outcome->error->description().find(kKey), std::string::npos);
        // Searching the dumped JSON covers nested values too, such as an address kept among the
        // error's details.
        EXPECT_EQ(outcome->error->userInfo.dump().find(kKey), std::string::npos);
    }
}

// The number of targets the server has seen separates a cached reply from a fetched one: it goes
// 1, 2, 2, 3 over the four steps. The query stays the same throughout, so the steps all refer to
// one cached reply.
TEST_F(AstroWeather, OfflineServesTheCachedReplyWithoutConnecting)
{
    const std::string good = weatherfixture::Forecast().hourlyDocument().dump();
    // Offline without a cached reply the request goes out.
    offline = true;
    server.set("/hourly_7days", {503, ""});
    // The error alone would not show that a connection was tried; the count of 1 does.
    EXPECT_TRUE(fetchHourly()->error);
    EXPECT_EQ(server.targets().size(), 1u);

    // Online: a good reply is fetched and kept; the cache file does not name the key.
    offline = false;
    server.set("/hourly_7days", {200, good});
    EXPECT_TRUE(fetchHourly()->document);
    EXPECT_EQ(server.targets().size(), 2u);
    // A file name taken straight from the request address would contain the key. Listing the
    // folder throws if it does not exist, so this also needs the good reply above to have created
    // it.
    for (const auto& entry : std::filesystem::directory_iterator(cacheFolder))
        EXPECT_EQ(entry.path().string().find(kKey), std::string::npos);

    // Offline again, with the server failing: the kept reply comes, nothing is sent.
    offline = true;
    // With the server answering 500, a document can come only from the cache.
    server.set("/hourly_7days", {500, ""});
    const std::shared_ptr<Outcome> cached = fetchHourly();
    ASSERT_TRUE(cached->document);
    EXPECT_EQ(*cached->document, nlohmann::json::parse(good));
    EXPECT_EQ(server.targets().size(), 2u);

    // Online, the cache is not used: the failure shows.
    offline = false;
    // The good reply is still on disk at this point, and the server still answers 500. An error
    // here means that the client asked the server and did not hide its failure behind the older
    // reply.
    EXPECT_TRUE(fetchHourly()->error);
    EXPECT_EQ(server.targets().size(), 3u);
}

// The latitude is part of the request, so each round stores a reply of its own. Four more than the
// limit are fetched, which forces the client to drop some.
TEST_F(AstroWeather, TheCacheIsBounded)
{
    server.set("/hourly_7days", {200, "{\"hourly\":[]}"});
    for (int i = 0; i < int(AstroWeatherClient::kMaxCachedReplies) + 4; i++) {
        query.latitude = i;
        EXPECT_TRUE(fetchHourly()->document);
    }
    // A default-constructed directory iterator marks the end. The count has to match exactly:
    // removing too many replies fails as well, and so would any additional file the client kept in
    // this folder.
    const auto files = std::distance(std::filesystem::directory_iterator(cacheFolder), {});
    EXPECT_EQ(size_t(files), AstroWeatherClient::kMaxCachedReplies);
}

// A missing host is reported through the completion like other failures, so callers need no
// separate check before fetching. The fixture's server keeps running, and a request that reached
// it would show in its targets.
TEST_F(AstroWeather, WithoutAHostNothingIsSent)
{
    fnd::UserDefaults::standard().setString(AstroWeatherClient::kHostKey, "");
    EXPECT_EQ(AstroWeatherClient::hourlyWeatherAstroWeatherURL(), "");
    const std::shared_ptr<Outcome> outcome = fetchHourly();
    ASSERT_TRUE(outcome->error);
    EXPECT_TRUE(outcome->error->is(AstroWeatherClient::kErrorDomain, AstroWeatherClient::kNotConfigured));
    EXPECT_TRUE(server.targets().empty());
}

// Hour entries at the given local times.
nlohmann::json Hours(const std::vector<std::string>& times)
{
    nlohmann::json hours = nlohmann::json::array();
    // The quality index is the same for all hours, so a cut can depend only on the times.
    for (const std::string& t : times) hours.push_back({{"time", t}, {"sky_quality_index", 3}});
    return hours;
}

// Reads the times back in the order of the cut, so that its ends can be compared as text.
std::vector<std::string> Times(const nlohmann::json& night)
{
    std::vector<std::string> times;
    for (const auto& entry : night) times.push_back(entry["time"]);
    return times;
}

// The data has 30 hours: indexes 0 to 5 are 18:00 to 23:00, and 6 to 29 are the next day. The
// night begins with the first hour after sunset and ends with the hour before the first one past
// sunrise.
TEST(AstroWeatherNight, CutsTheHoursBetweenSunsetAndSunrise)
{
    // 18:00 to 23:00 of one day, 00:00 to 23:00 of the next.
    std::vector<std::string> times;
    for (int h = 18; h < 24; h++)
        times.push_back("2026-12-16T" + std::string(h < 10 ? "0" : "") + std::to_string(h) + ":00");
    for (int h = 0; h < 24; h++)
        times.push_back("2026-12-17T" + std::string(h < 10 ? "0" : "") + std::to_string(h) + ":00");
    const nlohmann::json hourly = Hours(times);
    // The count includes both ends of the night, so a cut of a single hour names the same time
    // twice.
    struct Case {
        const char* name;
        nlohmann::json summary;
        std::vector<std::string> night;  // first and last time, or empty
        size_t count;
    };
    // Sunset 19:40 starts the night at index 2 (20:00); sunrise 06:10 ends it at index 12 (06:00),
    // which makes 11 hours. Without a sunrise it runs to index 29, 28 hours. A sunrise later than
    // the data ends it at index 28, 27 hours. A sunset later than the data starts at the last
    // index, 29: with no sunrise that leaves one hour, but with a sunrise the end is 28, before
    // the start, and the night is empty. Sunrise 19:50 likewise ends at index 1, before the start
    // at 2.
    const Case cases[] = {
        {"sunset 19:40, sunrise 06:10",
         {{"sunset", "2026-12-16T19:40"}, {"sunrise_next", "2026-12-17T06:10"}},
         {"2026-12-16T20:00", "2026-12-17T06:00"},
         11},
        {"no sunrise: to the end of the data",
         {{"sunset", "2026-12-16T19:40"}, {"sunrise_next", nullptr}},
         {"2026-12-16T20:00", "2026-12-17T23:00"},
         28},
        {"sunrise after the data: the last entry is never taken",
         {{"sunset", "2026-12-16T19:40"}, {"sunrise_next", "2026-12-18T06:00"}},
         {"2026-12-16T20:00", "2026-12-17T22:00"},
         27},
        {"sunset after every hour", {{"sunset", "2026-12-18T16:00"}, {"sunrise_next", "2026-12-19T07:00"}}, {}, 0},
        {"sunset after every hour, no sunrise",
         {{"sunset", "2026-12-18T16:00"}, {"sunrise_next", nullptr}},
         {"2026-12-17T23:00", "2026-12-17T23:00"},
         1},
        {"sunrise before the first hour after sunset",
         {{"sunset", "2026-12-16T19:40"}, {"sunrise_next", "2026-12-16T19:50"}},
         {},
         0},
        {"unreadable sunset", {{"sunset", "16.12.2026 19:40"}, {"sunrise_next", "2026-12-17T06:10"}}, {}, 0},
        {"no sunset", {{"sunrise_next", "2026-12-17T06:10"}}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        const nlohmann::json night = CutNight(hourly, c.summary);
        const std::string logged = testing::internal::GetCapturedStderr();
        ASSERT_EQ(night.size(), c.count);
        // An empty night must leave a line in the log, while a filled one must log nothing. The
        // continue is also needed because these cases have no first and last time to index below.
        if (c.count == 0) {
            EXPECT_NE(logged.find("[AstroWeather] Invalid range: start="), std::string::npos);
            continue;
        }
        EXPECT_EQ(Times(night).front(), c.night[0]);
        EXPECT_EQ(Times(night).back(), c.night[1]);
        EXPECT_TRUE(logged.empty()) << logged;
    }
}

TEST(AstroWeatherNight, EmptyOrUnreadableHoursGiveAnEmptyNight)
{
    const nlohmann::json summary = {{"sunset", "2026-12-16T19:40"}, {"sunrise_next", nullptr}};
    testing::internal::CaptureStderr();
    // An empty array has no last index, so the end becomes -1 while the start stays 0. The logged
    // numbers must therefore be signed; an unsigned end would print as a huge value.
    EXPECT_TRUE(CutNight(nlohmann::json::array(), summary).empty());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Invalid range: start=0, end=-1, total=0"),
              std::string::npos);
    // An unreadable hour where the night would start, with and without a sunrise.
    const nlohmann::json hourly = Hours({"2026-12-16T19:00", "2026-12-16 20:00", "2026-12-16T21:00"});
    for (const nlohmann::json& sunrise : {nlohmann::json(nullptr), nlohmann::json("2026-12-17T06:10")}) {
        nlohmann::json s = summary;
        s["sunrise_next"] = sunrise;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(CutNight(hourly, s).empty()) << s.dump();
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Invalid range"), std::string::npos);
    }
    // Unreadable times of the entries' own: not a date, a 25th hour, a 30th of February.
    for (const char* bad : {"tomorrow", "2026-12-16T25:00", "2027-02-30T20:00", "2026-12-16T20:00Z"})
        EXPECT_FALSE(tonight::WeatherTime::parse(std::string(bad))) << bad;
}

// Checks the cut against generated forecasts instead of hand-written times, by comparing minutes
// and not indexes. The default Forecast serves as Vienna.
TEST(AstroWeatherNight, EveryFixtureNightLiesBetweenTheEnginesSunsetAndSunrise)
{
    // Vienna in December and a place south of the equator in its summer, in metric and imperial
    // documents: each night starts with the first hour after sunset and ends with the last hour
    // that begins before sunrise.
    weatherfixture::Forecast vienna;
    weatherfixture::Forecast santiago;
    santiago.latitude = -33.45;
    santiago.longitude = -70.66;
    santiago.zoneHours = -3;
    santiago.metric = false;
    for (const weatherfixture::Forecast& place : {vienna, santiago}) {
        const nlohmann::json hourly = place.hourlyDocument()["hourly"];
        const nlohmann::json nights = place.nightlyDocument()["nightly_summaries"];
        // Seven days of 24 hours, with one summary for each night.
        ASSERT_EQ(hourly.size(), 168u);
        ASSERT_EQ(nights.size(), 7u);
        for (size_t i = 0; i < nights.size(); i++) {
            SCOPED_TRACE(nights[i].dump());
            const auto set = tonight::WeatherTime::parse(nights[i]["sunset"]);
            const auto rise = tonight::WeatherTime::parse(nights[i]["sunrise_next"]);
            ASSERT_TRUE(set && rise);
            const nlohmann::json night = CutNight(hourly, nights[i]);
            ASSERT_FALSE(night.empty());
            const auto first = tonight::WeatherTime::parse(night.front()["time"]);
            const auto last = tonight::WeatherTime::parse(night.back()["time"]);
            // Together these two lines pin the first hour: it lies after sunset, and the hour
            // before it does not. With sunset at 19:40, 20:00 passes, while 21:00 would fail the
            // second line.
            EXPECT_GT(first->minutes(), set->minutes());
            EXPECT_LE(first->minutes() - 60, set->minutes());
            EXPECT_LE(last->minutes(), rise->minutes());
            // The seventh night runs past the data, whose last hour is never taken.
            const auto dataEnd = tonight::WeatherTime::parse(hourly.back()["time"]);
            // Here no hour follows sunrise, so the night stops one entry short of the data: hours
            // ending at 23:00 give a night ending at 22:00. The continue skips the length checks
            // too, since a night cut off by the data says nothing about the season.
            if (rise->minutes() >= dataEnd->minutes()) {
                EXPECT_EQ(last->minutes() + 60, dataEnd->minutes());
                continue;
            }
            // With the check that the last hour is not after sunrise, this fixes the end: the
            // following hour would begin after sunrise. For 06:10 that leaves 06:00 alone.
            EXPECT_GT(last->minutes() + 60, rise->minutes());
            // Night lengths of the two seasons: long in Vienna, short in Santiago.
            if (place.latitude > 0)
                EXPECT_GE(night.size(), 14u);
            else
                EXPECT_LE(night.size(), 11u);
        }
    }
}

}  // namespace
