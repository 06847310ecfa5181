// The orbital-elements download against an HTTP server on 127.0.0.1: a good catalogue replaces
// the cached one and is installed; a damaged or failed download leaves everything as it was.
#include "AppCoreFixture.h"
#include "Calendars.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "ElementsDownloader.h"
#include "MissingPeer.h"

#include <httplib.h>
#include <Paths.h>
#include <URLSession.h>
#include <UserDefaults.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace {

// A file that cannot be opened gives an empty string, not an error. SetUp relies on this to notice
// a missing catalogue, and a missing cached file then differs from the expected one.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Keeps a copy of the result, so a test can still read it after the callback has returned.
struct RecordingDelegate : app::ElementsDownloaderDelegate {
    int calls = 0;
    app::ElementsUpdateResult last;
    void downloadFinished(const app::ElementsUpdateResult* result) override
    {
        calls++;
        last = *result;
    }
};

// Runs the downloader against a local server on its own thread. A test sets served and status,
// calls update(), then looks at the cached file, the delegate, the alerts and the chart.
class ElementsDownloaderTest : public appfixture::ChartViewFixture {
protected:
    void SetUp() override
    {
        catalogue = ReadAll(ZENITHARA_BINARY_DIR "/SkyData/SolarSystem.skydat");
        if (catalogue.empty()) SKIP_MISSING_PEER() << "no built solar-system catalogue";
        // Caches and preferences of this test process only (tests run side by side).
        own = testing::TempDir() + "elements-" + std::to_string(getpid());
        // Must come before the caches path is asked for, so that the path lies in this process's
        // own folder.
        setenv("ZENITHARA_HOME", own.c_str(), 1);
        caches = fnd::Paths::cachesDirectory();
        // Tests in one process share this folder name, so a catalogue left there could pass for a
        // fresh download.
        std::filesystem::remove_all(caches + "/SkyData");
        ChartViewFixture::SetUp();
        // Without a window the server is never started, but TearDown still runs and has to cope
        // with that.
        if (!window) return;
        // The handler reads served and status at each request, on the server's thread. Tests
        // change them only between updates, when no download is running.
        server.Get(app::ElementsDownloader::kSourcePath, [this](const httplib::Request&, httplib::Response& r) {
            r.set_content(served, "application/octet-stream");
            r.status = status;
        });
        server.set_keep_alive_max_count(1);  // no idle connection holds up stop()
        // The system picks a free port, so test processes side by side do not collide. Binding
        // before the thread starts makes the number known for the address stored below.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        fnd::UserDefaults::standard().setString("ElementsServerURL", "http://127.0.0.1:" + std::to_string(port));
        fnd::UserDefaults::standard().setDouble(app::ElementsDownloader::lastUpdateKey(), 0.0);
        // The downloader's setters are static, while the session, chart and lambdas belong to this
        // fixture. TearDown has to clear each of them before the fixture goes away.
        app::ElementsDownloader::setSession(&session);
        app::ElementsDownloader::setElementsDownloaderDelegate(delegate);
        app::ElementsDownloader::setAlertPresenter(
            [this](const std::string& title, const std::string& message) { alerts.push_back(title + ": " + message); });
        app::ElementsDownloader::setFinishHook([this] { finished++; });
        app::ElementsDownloader::setChart(chart());
        app::ElementsDownloader::setDefaults(&fnd::UserDefaults::standard());
    }
    void TearDown() override
    {
        // Stopping makes the listening call return, so the join can end. The thread is not
        // joinable if SetUp returned early.
        server.stop();
        if (thread.joinable()) thread.join();
        app::ElementsDownloader::setSession(nullptr);
        app::ElementsDownloader::setElementsDownloaderDelegate(nullptr);
        app::ElementsDownloader::setAlertPresenter(nullptr);
        app::ElementsDownloader::setFinishHook(nullptr);
        app::ElementsDownloader::setChart(nullptr);
        app::ElementsDownloader::setDefaults(nullptr);
        fnd::UserDefaults::standard().setString("ElementsServerURL", "");
        ChartViewFixture::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(own, ignored);
    }
    std::string own;
    // Runs one update to its end (the finishing step included).
    void update(bool showResults)
    {
        // Waiting for a count above the earlier one keeps a previous update's finish from ending
        // this wait.
        const int before = finished;
        app::ElementsDownloader::doUpdateOrbitData(showResults);
        // The update must still be running when the call returns; it finishes while the run loop
        // below turns.
        EXPECT_TRUE(app::ElementsDownloader::updatingOrbitData());
        ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return finished > before; }, 20));
        EXPECT_FALSE(app::ElementsDownloader::updatingOrbitData());
    }
    std::string cached() const { return ReadAll(caches + "/SkyData/SolarSystem.skydat"); }

    std::string catalogue, caches, served;
    int status = 200;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    net::URLSession session;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::vector<std::string> alerts;
    int finished = 0;
};

TEST_F(ElementsDownloaderTest, GoodCatalogueIsInstalledAndKept)
{
    served = catalogue;
    update(true);
    EXPECT_EQ(cached(), catalogue);
    EXPECT_FALSE(std::filesystem::exists(caches + "/SkyData/SolarSystem.skydat.download"));
    ASSERT_EQ(delegate->calls, 1);
    EXPECT_EQ(delegate->last.downloadedBytes, static_cast<int32_t>(catalogue.size()));
    EXPECT_GT(delegate->last.objectCount, 1000);
    // The chart runs on the new file.
    EXPECT_EQ(chart()->mechanics().database()->getSolarSystemFile()->recordCount(), delegate->last.objectCount);
    // The key is spelled out here, so a changed lastUpdateKey() would be noticed. The tolerance of
    // 0.01 day is about 14 minutes, and the 0.0 stored by SetUp would fail.
    const double when = fnd::UserDefaults::standard().doubleForKey("LastOrbitUpdateTime-2048");
    EXPECT_NEAR(when, CurrentJulianDate(), 0.01);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("Update Results: Downloaded "), std::string::npos);
    EXPECT_NE(alerts[0].find(" solar system objects."), std::string::npos);
}

TEST_F(ElementsDownloaderTest, DamagedOrFailedDownloadsLeaveTheOldCatalogue)
{
    served = catalogue;
    update(false);
    ASSERT_EQ(cached(), catalogue);
    EXPECT_TRUE(alerts.empty());  // no alert asked for; the delegate and the hook still run
    EXPECT_EQ(delegate->calls, 1);
    EXPECT_EQ(finished, 1);
    // A recognisable value: if a failed update stored its time, 123.0 would be gone.
    fnd::UserDefaults::standard().setDouble(app::ElementsDownloader::lastUpdateKey(), 123.0);
    CSkyDataFile* installed = chart()->mechanics().database()->getSolarSystemFile();

    // Not a catalogue, a catalogue cut short, and a server error.
    struct Case {
        std::string body;
        int status;
    };
    // The last case sends the complete, good catalogue with status 500, so only the status can
    // cause its refusal.
    const Case cases[] = {{std::string(4096, 'x'), 200}, {catalogue.substr(0, 300), 200}, {catalogue, 500}};
    for (const Case& c : cases) {
        served = c.body;
        status = c.status;
        update(true);
        EXPECT_EQ(cached(), catalogue) << c.status << " " << c.body.size();
        // Zero even though a body of 4096 or 300 bytes was sent: a refused download does not
        // count.
        EXPECT_EQ(delegate->last.downloadedBytes, 0);
        EXPECT_EQ(delegate->last.objectCount, 0);
        EXPECT_EQ(fnd::UserDefaults::standard().doubleForKey("LastOrbitUpdateTime-2048"), 123.0);
        // The same pointer as before the loop shows that the chart's file was not replaced.
        EXPECT_EQ(chart()->mechanics().database()->getSolarSystemFile(), installed);
    }
    EXPECT_NE(alerts.back().find("Downloaded 0 bytes; updated 0 solar system objects."), std::string::npos);
}

TEST(ElementsDownloader, WithoutAChartNothingStarts)
{
    app::ElementsDownloader::setChart(nullptr);
    app::ElementsDownloader::doUpdateOrbitData(true);
    EXPECT_FALSE(app::ElementsDownloader::updatingOrbitData());
    EXPECT_EQ(app::ElementsDownloader::lastUpdateKey(), "LastOrbitUpdateTime-2048");
}

}  // namespace
