// Refreshes the solar-system catalogue (orbital elements of comets, asteroids and satellites)
// from the data server: downloads "SolarSystem.skydat", has the current chart open and install
// it, keeps it as the cached catalogue that the next launch prefers, records the time of the
// update and reports the result to the user and to a delegate. Process-wide state, main thread.
//
// The downloaded file goes to a temporary name in the caches folder; it replaces the cached
// catalogue (by an atomic rename) only after it opened as a catalogue and was installed. A failed
// or damaged download leaves the cached catalogue and the update time as they were.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CSkyChart;

namespace fnd {
class UserDefaults;
}

namespace net {
class URLSession;
}

namespace app {

struct ElementsUpdateResult {
    int32_t downloadedBytes = 0;
    int32_t objectCount = 0;
    int32_t reserved[6] = {};
};

class ElementsDownloaderDelegate {
public:
    virtual ~ElementsDownloaderDelegate() = default;
    virtual void downloadFinished(const ElementsUpdateResult* result) = 0;
};

class ElementsDownloader {
public:
    // The source's path on the server and the user-defaults key of the last update (the Julian
    // date, UT, of the last successful installation).
    static constexpr const char* kSourcePath = "/SkyDataV6/basic/SolarSystem.skydat";
    static constexpr int kUpdateKeyNumber = 2048;
    static std::string lastUpdateKey();
    // The server (scheme and host) the source is fetched from: the setting "ElementsServerURL"
    // of the user defaults when set, else this placeholder until the data server is named.
    static constexpr const char* kDefaultServer = "https://data.zenithara.example";
    static std::string serverURL(const fnd::UserDefaults& defaults);

    // Starts a download when a chart and the settings store were handed in (setChart,
    // setDefaults); nothing happens without them.
    static void doUpdateOrbitData(bool showResults);
    static bool updatingOrbitData();
    // Replaces the delegate (held until replaced); null for none.
    static void setElementsDownloaderDelegate(std::shared_ptr<ElementsDownloaderDelegate> delegate);
    // Shows the result, informs the delegate and runs the finishing hook; queued on the main
    // loop at the end of every download.
    static void downloadFinished();
    static ElementsUpdateResult updateResult();

    // Seams: the session (null: the shared one), the result alert (title, message) and the work
    // run after every download (the application delegate sets up its notifications again).
    static void setSession(net::URLSession* session);
    static void setAlertPresenter(std::function<void(const std::string&, const std::string&)> presenter);
    static void setFinishHook(std::function<void()> hook);
    // The chart that opens and installs the downloaded catalogue (borrowed until replaced; null
    // for none): the program's chart, handed in where the chart screen is made.
    static void setChart(CSkyChart* chart);
    // The settings store that names the server and keeps the date of the last update (borrowed
    // until replaced; null for none): the program's, handed in with the chart.
    static void setDefaults(fnd::UserDefaults* defaults);
};

}  // namespace app
