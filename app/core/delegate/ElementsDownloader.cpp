// The orbital-elements download: fetch, check by opening, install, keep, report.
#include "ElementsDownloader.h"

#include "Calendars.h"
#include "CSkyChart.h"
#include "CSkyDataFile.h"
#include "EngineStrings.h"

#include <HTTPRequest.h>
#include <Paths.h>
#include <RunLoop.h>
#include <URLSession.h>
#include <UserDefaults.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace app {

namespace {

// The one record behind all the static methods, so there is a single update state for the whole
// program. The chart, defaults and session are borrowed raw pointers and must stay valid while
// set.
struct DownloaderState {
    bool updating = false;
    bool showResults = false;
    // Stays at its reset value unless an install succeeds completely, so a failed update reports
    // no bytes and no objects from an earlier one.
    ElementsUpdateResult result;
    std::shared_ptr<ElementsDownloaderDelegate> delegate;
    // Null selects the shared session.
    net::URLSession* session = nullptr;
    std::function<void(const std::string&, const std::string&)> alert;
    std::function<void()> finish;
    CSkyChart* chart = nullptr;
    fnd::UserDefaults* defaults = nullptr;
};

DownloaderState& State()
{
    // Made on first use, so a setter may be called during static initialisation of another source
    // file.
    static DownloaderState state;
    return state;
}

std::string CachedFolder() { return fnd::Paths::cachesDirectory() + "/SkyData/"; }

// A number with the locale's digit grouping.
std::string Grouped(int32_t value)
{
    // The apostrophe flag groups by the current numeric locale: 1234567 becomes "1,234,567" under
    // US English and stays ungrouped in the plain C locale.
    char text[32];
    snprintf(text, sizeof text, "%'d", value);
    return text;
}

// Installs the downloaded file: the chart opens it (a file that is no catalogue is refused
// there), then it takes the cached catalogue's name in one rename.
void Install(const std::string& downloaded)
{
    DownloaderState& s = State();
    std::error_code error;
    // Measured before the rename, after which this path no longer exists. A file whose size can't
    // be read is not opened at all and goes to the removal at the end.
    const auto size = std::filesystem::file_size(downloaded, error);
    CSkyChart* chart = s.chart;
    int32_t info[8] = {};
    if (!error && chart && chart->reloadSolarSystemData(info, downloaded.c_str(), true)) {
        const std::string destination = CachedFolder() + "SolarSystem.skydat";
        // Both names lie in the same folder, so the new catalogue replaces the old in one step and
        // no half-written file appears under the final name.
        std::filesystem::rename(downloaded, destination, error);
        if (error) {
            fprintf(stderr, "Error %s moving file from %s to: %s\n", error.message().c_str(), downloaded.c_str(),
                    destination.c_str());
        } else {
            // Result and update time are set only after the rename, so a failed move doesn't count
            // as an update.
            s.result.downloadedBytes = static_cast<int32_t>(size);
            s.result.objectCount = info[1];
            if (fnd::UserDefaults* defaults = s.defaults) {
                defaults->setDouble(ElementsDownloader::lastUpdateKey(), CurrentJulianDate());
                defaults->synchronize();
            }
        }
        // Leaves here after a failed rename too, so the removal below meets only files that were
        // refused or couldn't be measured.
        return;
    }
    // Not a catalogue: the damaged download goes, the cached catalogue stays.
    std::filesystem::remove(downloaded, error);
}

}  // namespace

std::string ElementsDownloader::lastUpdateKey()
{
    // The number is part of the key, so a different kUpdateKeyNumber starts without a stored
    // update time.
    char key[64];
    snprintf(key, sizeof key, "LastOrbitUpdateTime-%d", kUpdateKeyNumber);
    return key;
}

std::string ElementsDownloader::serverURL(const fnd::UserDefaults& defaults)
{
    // An empty setting counts as unset and gives the default server.
    auto configured = defaults.stringForKey("ElementsServerURL");
    return configured && !configured->empty() ? *configured : kDefaultServer;
}

void ElementsDownloader::doUpdateOrbitData(bool showResults)
{
    // Without a chart or defaults nothing starts, and none of the finish callbacks run.
    if (!State().chart || !State().defaults) return;
    DownloaderState& s = State();
    s.updating = true;
    s.showResults = showResults;
    s.result = ElementsUpdateResult();

    const std::string folder = CachedFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Only logged: the download is still tried, and its own failure is then reported in the usual
    // way. A folder that already exists is no error.
    if (error) fprintf(stderr, "Error %s creating directory for %s\n", error.message().c_str(), folder.c_str());
    const std::string downloaded = folder + "SolarSystem.skydat.download";
    net::URLSession& session = s.session ? *s.session : net::URLSession::shared();
    // The completion captures nothing and goes through State(), so it holds no pointer that could
    // expire during the transfer.
    session.downloadTask(net::HTTPRequest("GET", serverURL(*s.defaults) + kSourcePath), downloaded,
                         [](const net::HTTPResponse&, const std::string& filePath, const fnd::Error* failure) {
                             // Delivered on the main loop, where the chart and the database live.
                             if (!failure && !filePath.empty()) Install(filePath);
                             // Cleared after Install, so updatingOrbitData stays true until the
                             // catalogue is in place, and before the report, so the callbacks
                             // already see the update as over.
                             State().updating = false;
                             // Posted instead of called, so the callbacks run after this
                             // completion has returned. Failed downloads are reported the same
                             // way.
                             fnd::RunLoop::main().post([] { ElementsDownloader::downloadFinished(); });
                         });
}

bool ElementsDownloader::updatingOrbitData() { return State().updating; }

void ElementsDownloader::setElementsDownloaderDelegate(std::shared_ptr<ElementsDownloaderDelegate> delegate)
{
    State().delegate = std::move(delegate);
}

ElementsUpdateResult ElementsDownloader::updateResult() { return State().result; }

// Reports in a fixed order: the alert if results were asked for, then the delegate, then the
// finish hook. A failed update still gives a message, with zero bytes and objects.
void ElementsDownloader::downloadFinished()
{
    DownloaderState& s = State();
    if (s.showResults) {
        const std::string message = std::string("Downloaded ") + Grouped(s.result.downloadedBytes) +
                                    " bytes; updated " + Grouped(s.result.objectCount) + " solar system objects.";
        if (s.alert)
            s.alert("Update Results", message);
        else
            fprintf(stderr, "Update Results: %s\n", message.c_str());
    }
    if (s.delegate) {
        // The delegate reads a copy, so a new update started from its callback can reset the
        // shared result without changing what it was given. The pointer is valid only during the
        // call.
        const ElementsUpdateResult copy = s.result;
        s.delegate->downloadFinished(&copy);
    }
    if (s.finish) s.finish();
}

void ElementsDownloader::setSession(net::URLSession* session) { State().session = session; }

void ElementsDownloader::setAlertPresenter(std::function<void(const std::string&, const std::string&)> presenter)
{
    State().alert = std::move(presenter);
}

void ElementsDownloader::setFinishHook(std::function<void()> hook) { State().finish = std::move(hook); }

void ElementsDownloader::setChart(CSkyChart* chart) { State().chart = chart; }

void ElementsDownloader::setDefaults(fnd::UserDefaults* defaults) { State().defaults = defaults; }

}  // namespace app
