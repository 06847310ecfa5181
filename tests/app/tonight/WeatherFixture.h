// Fixtures of the astronomical weather service for the tests: a writer of its two documents for a
// place and a fixed time zone (168 hours with "hourly_units", seven nightly summaries whose sunsets
// and next sunrises come from the engine), and a small HTTP server on 127.0.0.1 that records each
// request line byte for byte and answers by path with a status and body, or drops the connection.
#pragma once

#include "CSkyMechanics.h"
#include "ObserverState.h"
#include "RunLoop.h"
#include "SkyConstants.h"

#include <nlohmann/json.hpp>
#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace weatherfixture {

// Runs the main loop until the condition holds (false after some seconds): real waits for the
// server's answers, virtual time for the loop's timers, and Qt's events when an application runs.
template <typename Condition>
bool RunUntil(Condition condition)
{
    for (int i = 0; i < 600; i++) {
        if (condition()) return true;
        fnd::RunLoop::main().runOnce(0.01);
        fnd::RunLoop::main().runFor(0.01);
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
    }
    return false;
}

// Lets the loop and Qt run a while, for what must not happen.
inline void Settle()
{
    for (int i = 0; i < 30; i++) {
        fnd::RunLoop::main().runFor(0.01);
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
    }
}

// Local wall-clock text "yyyy-MM-ddTHH:mm" of a Julian date (UT) in a zone hours east of UTC.
inline std::string LocalText(double jd, double zoneHours, bool dateOnly = false)
{
    const long long minutes = std::llround((jd - 2440587.5) * 1440.0 + zoneHours * 60.0);
    long long days = minutes >= 0 ? minutes / 1440 : (minutes - 1439) / 1440;
    const int minuteOfDay = int(minutes - days * 1440);
    // Civil date from days since 1970 (proleptic Gregorian).
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = (long long)yoe + era * 400 + (m <= 2);
    char text[64];
    if (dateOnly)
        std::snprintf(text, sizeof text, "%04lld-%02u-%02u", y, m, d);
    else
        std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d", y, m, d, minuteOfDay / 60, minuteOfDay % 60);
    return text;
}

struct Forecast {
    double latitude = 48.2, longitude = 16.37;  // degrees north and east
    double zoneHours = 1;  // fixed offset, no daylight saving
    double firstDayJD = 2461390.5;  // 0h UT of the first local day (2026-12-16)
    bool metric = true;

    // The first local midnight as a Julian date (UT).
    double firstMidnight() const { return firstDayJD - zoneHours / 24.0; }

    // Sunset of local day i and the sunrise after it (UT Julian dates), from the engine.
    std::pair<double, double> sunsetAndSunrise(int day) const
    {
        CSkyMechanics sky(nullptr);
        sky.setLocation(longitude * kDegToRad, latitude * kDegToRad, 0.0);
        sky.setAutoDST(false);
        sky.setTimeZone(zoneHours / 24.0);
        sky.setJulianDate(firstMidnight() + day + 0.5);
        const ObserverState observer(sky);
        double set = 0, rise = 0;
        SunRiseSetAround(observer, nullptr, &set, &rise, -50.0 / 60.0 * kDegToRad);
        return {set, rise};
    }

    nlohmann::json hourlyDocument() const
    {
        nlohmann::json hours = nlohmann::json::array();
        for (int h = 0; h < 168; h++) {
            const double quality = std::round((2.5 + 2.4 * std::sin(h * 0.37)) * 10) / 10;
            const double celsius = std::round((-2 + 6 * std::sin((h % 24 - 9) * M_PI / 12)) * 10) / 10;
            const double kmh = std::round((8 + 6 * std::cos(h * 0.21)) * 10) / 10;
            hours.push_back({{"time", LocalText(firstMidnight() + h / 24.0, zoneHours)},
                             {"sky_quality_index", quality},
                             {"cloud_cover", (h * 37) % 101},
                             {"seeing_index", 1 + (h * 7) % 5},
                             {"precipitation_probability", (h * 13) % 60},
                             {"wind_speed_180m", metric ? kmh : std::round(kmh / 1.609344 * 10) / 10},
                             {"humidity", 55 + (h * 11) % 45},
                             {"temperature", metric ? celsius : std::round((celsius * 9 / 5 + 32) * 10) / 10},
                             {"dew_point", metric ? celsius - 3 : std::round(((celsius - 3) * 9 / 5 + 32) * 10) / 10}});
        }
        nlohmann::json units =
            metric ? nlohmann::json{{"time", "iso8601"}, {"wind_speed_10m", "km/h"}, {"temperature_2m", "°C"}}
                   : nlohmann::json{{"time", "iso8601"}, {"wind_speed_10m", "mph"}, {"temperature_2m", "°F"}};
        return {{"latitude", latitude}, {"longitude", longitude}, {"hourly_units", units}, {"hourly", hours}};
    }

    nlohmann::json nightlyDocument() const
    {
        nlohmann::json nights = nlohmann::json::array();
        for (int day = 0; day < 7; day++) {
            const auto [set, rise] = sunsetAndSunrise(day);
            const bool observable = day % 3 != 1;
            nights.push_back({{"date", LocalText(firstMidnight() + day + 0.5, zoneHours, true)},
                              {"sunset", LocalText(set, zoneHours)},
                              {"sunrise_next", LocalText(rise, zoneHours)},
                              {"is_observable", observable},
                              {"observation_text", observable ? "Clear from 21:00 until 02:00; best after 23:00."
                                                              : "Overcast all night."}});
        }
        return {{"nightly_summaries", nights}};
    }
};

// An HTTP/1.1 server on 127.0.0.1 that answers one request per connection.
class RawServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        bool drop = false;  // close the connection without answering
    };

    RawServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~RawServer()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void set(const std::string& path, Reply reply)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        replies_[path] = std::move(reply);
    }
    // The request lines' targets ("/path?query") in the order received.
    std::vector<std::string> targets()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return targets_;
    }

private:
    void serve()
    {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) continue;
            answer(connection);
            ::close(connection);
        }
    }
    void answer(int connection)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd p{connection, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return;
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, size_t(n));
        }
        const size_t firstSpace = request.find(' ');
        const size_t secondSpace = request.find(' ', firstSpace + 1);
        const std::string target = request.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        Reply reply;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            targets_.push_back(target);
            const auto found = replies_.find(target.substr(0, target.find('?')));
            reply = found == replies_.end() ? Reply{404, "", false} : found->second;
        }
        if (reply.drop) return;
        const std::string text =
            "HTTP/1.1 " + std::to_string(reply.status) +
            " Reply\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(reply.body.size()) +
            "\r\nConnection: close\r\n\r\n" + reply.body;
        for (size_t sent = 0; sent < text.size();) {
            const ssize_t n = ::send(connection, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += size_t(n);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, Reply> replies_;
    std::vector<std::string> targets_;
};

}  // namespace weatherfixture
