// On-demand data against a data host on 127.0.0.1 that honours Range: a one-package table, the
// progress to the end, the file in its folder of the Documents folder marked for backups to leave
// out, a wrong checksum and a path out of its folder refused, a download cut off and resumed
// where it stopped, the registry's answers, and the page's rows and its Apollo row.
#include "HelpPeers.h"
#include "OnDemandData.h"
#include "OnDemandDataViewController.h"
#include "Paths.h"
#include "QtTestApplication.h"
#include "UserDefaults.h"
#include "VisibleAlert.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QCryptographicHash>
#include <QLabel>
#include <QProgressBar>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

using help::DataPackage;
using help::DataPackageDownload;
using help::OnDemandDataRegistry;
using helptest::RunUntil;

std::string Bytes(size_t count)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; i++) bytes[i] = static_cast<char>((i * 7919) % 251);
    return bytes;
}

std::string SHA256(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

// A data host serving one file with Range; after failAfter answered requests it refuses (503).
// While held, its answers wait until it is released.
struct DataHost : helptest::HttpPeer {
    explicit DataHost(std::string content)
        : HttpPeer([this](const httplib::Request& request, httplib::Response& response) {
              {
                  std::unique_lock lock(gate);
                  opened.wait(lock, [this] { return !held; });
              }
              if (request.path != "/SkyDataV7/dynamic/Catalogs/Extra/Galaxies.skydat")
                  return void(response.status = 404);
              if (failAfter >= 0 && answered.fetch_add(1) >= failAfter) return void(response.status = 503);
              const std::string range = request.get_header_value("Range");
              if (refuseResuming && range.rfind("bytes=0-", 0) != 0) {
                  response.status = 416;
                  return response.set_header("Content-Range", "bytes */" + std::to_string(file.size()));
              }
              if (announcedTotal > 0) {
                  response.status = 206;
                  response.set_header("Content-Range", "bytes 0-99/" + std::to_string(announcedTotal));
                  return response.set_content(file.substr(0, 100), "application/octet-stream");
              }
              const auto held = delay.load(), pause = trickle.load();
              const bool later = (held.count() > 0 || pause.count() > 0) && answered.fetch_add(1) > 0;
              if (later && held.count() > 0) std::this_thread::sleep_for(held);
              if (later && pause.count() > 0)
                  return response.set_content_provider(
                      file.size(), "application/octet-stream",
                      [this, pause](size_t offset, size_t length, httplib::DataSink& sink) {
                          std::this_thread::sleep_for(pause);
                          return sink.write(file.data() + offset, std::min<size_t>(length, 16));
                      });
              response.set_content(file, "application/octet-stream");  // the server cuts the range asked
          }),
          file(std::move(content))
    {}
    ~DataHost()
    {
        release();
        stop();
    }
    void hold()
    {
        std::lock_guard lock(gate);
        held = true;
    }
    void release()
    {
        {
            std::lock_guard lock(gate);
            held = false;
        }
        opened.notify_all();
    }
    std::string file;
    std::atomic<int> answered{0};
    int failAfter = -1;
    std::mutex gate;
    std::condition_variable opened;
    bool held = false;
    // Answers 416 to every range that does not start at 0.
    bool refuseResuming = false;
    // Answers every request with 100 bytes of a file of this size.
    int64_t announcedTotal = -1;
    // Held back before every answer after the first.
    std::atomic<std::chrono::milliseconds> delay{};
    // Every answer after the first sent 16 bytes at a time, this long apart.
    std::atomic<std::chrono::milliseconds> trickle{};
};

class OnDemandData : public ::testing::Test {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        fnd::RunLoop::main().useVirtualClock();
        fnd::UserDefaults::standard().setString(DataPackageDownload::kHostKey, host.base());
        package = {"PGCCatalog",     "Galaxies", "Principal galaxies", "", "Catalogs/Extra/Galaxies.skydat",
                   SHA256(host.file)};
        OnDemandDataRegistry::reset();
        OnDemandDataRegistry::setPackages({package});
        clean();
    }
    void TearDown() override
    {
        host.release();
        clean();
        OnDemandDataRegistry::reset();
        fnd::UserDefaults::standard().removeObjectForKey(DataPackageDownload::kHostKey);
    }
    void clean()
    {
        std::error_code ignored;
        fs::remove_all(fs::path(fnd::Paths::documentsDirectory()) / "Catalogs", ignored);
        fs::remove(DataPackageDownload::partialPath(package), ignored);
    }
    // Downloads the package; the messages of the end and the progress seen.
    struct Outcome {
        bool done = false, installed = false;
        std::string message;
        std::vector<std::pair<int64_t, int64_t>> progress;
    };
    Outcome download(const DataPackage& which, int64_t rangeBytes = 4096,
                     double deadline = DataPackageDownload::kDownloadDeadline)
    {
        auto outcome = std::make_shared<Outcome>();
        DataPackageDownload::Callbacks callbacks;
        callbacks.progress = [outcome](int64_t received, int64_t total) {
            outcome->progress.emplace_back(received, total);
        };
        callbacks.finished = [outcome](bool installed, const std::string& message) {
            outcome->done = true;
            outcome->installed = installed;
            outcome->message = message;
        };
        EXPECT_TRUE(DataPackageDownload::start(which, fnd::UserDefaults::standard(), callbacks, rangeBytes, deadline));
        EXPECT_TRUE(RunUntil([&] { return outcome->done; }));
        return *outcome;
    }
    std::string installedPath() const { return fnd::Paths::documentsDirectory() + "/Catalogs/Extra/Galaxies.skydat"; }

    DataHost host{Bytes(40000)};
    DataPackage package;
};

TEST_F(OnDemandData, DownloadsInRangesAndInstallsIntoItsFolder)
{
    EXPECT_FALSE(OnDemandDataRegistry::hasDataForKey("PGCCatalog"));
    EXPECT_EQ(OnDemandDataRegistry::dataFilePathForKey("PGCCatalog"), installedPath());
    EXPECT_FALSE(OnDemandDataRegistry::hasDataForKey("GAIACatalog")) << "not in the table";
    EXPECT_EQ(OnDemandDataRegistry::dataFilePathForKey("GAIACatalog"), std::nullopt);

    const Outcome outcome = download(package);
    ASSERT_TRUE(outcome.installed) << outcome.message;
    ASSERT_FALSE(outcome.progress.empty());
    EXPECT_EQ(outcome.progress.back(), std::make_pair(int64_t(40000), int64_t(40000)));
    EXPECT_EQ(outcome.progress.size(), 10u) << "ten ranges of 4096 bytes";
    EXPECT_EQ(help::FileSHA256(installedPath()), SHA256(host.file));
    EXPECT_TRUE(help::IsExcludedFromBackup(installedPath()));
    EXPECT_FALSE(fs::exists(DataPackageDownload::partialPath(package)));
    EXPECT_TRUE(OnDemandDataRegistry::hasDataForKey("PGCCatalog"));
    EXPECT_FALSE(OnDemandDataRegistry::hasActiveDownloadTaskForKey("PGCCatalog"));
    // An installed package is not fetched again.
    EXPECT_FALSE(DataPackageDownload::start(package, fnd::UserDefaults::standard(), {}));
    EXPECT_EQ(host.seen()[0].range, "bytes=0-4095");
}

TEST_F(OnDemandData, ACutOffDownloadResumesWhereItStopped)
{
    host.failAfter = 3;
    const Outcome first = download(package);
    EXPECT_FALSE(first.installed);
    EXPECT_FALSE(fs::exists(installedPath()));
    EXPECT_EQ(fs::file_size(DataPackageDownload::partialPath(package)), 3u * 4096);

    // As after a restart: the next download asks for the rest only.
    host.failAfter = -1;
    const size_t before = host.seen().size();
    const Outcome second = download(package);
    EXPECT_TRUE(second.installed) << second.message;
    EXPECT_EQ(host.seen()[before].range, "bytes=12288-16383");
    EXPECT_EQ(help::FileSHA256(installedPath()), SHA256(host.file));
}

TEST_F(OnDemandData, AHostThatWillNotResumeIsRestartedOnceThenGivenUp)
{
    // A download cut off after 3 ranges, then a host that answers 416 to every resumed range: it
    // starts again from the beginning once and ends with the reason (it looped forever).
    host.failAfter = 3;
    download(package);
    host.failAfter = -1;
    host.refuseResuming = true;
    const size_t before = host.seen().size();
    const Outcome outcome = download(package);
    EXPECT_FALSE(outcome.installed);
    EXPECT_NE(outcome.message.find("416"), std::string::npos) << outcome.message;
    const std::vector<helptest::Request> seen = host.seen();
    ASSERT_EQ(seen.size() - before, 3u);
    EXPECT_EQ(seen[before].range, "bytes=12288-16383");
    EXPECT_EQ(seen[before + 1].range, "bytes=0-4095");
    EXPECT_EQ(seen[before + 2].range, "bytes=4096-8191");
}

TEST_F(OnDemandData, AnAbsurdSizeAndAnEndlessDownloadAreRefused)
{
    // 10^15 bytes announced: refused at the first answer.
    host.announcedTotal = 1'000'000'000'000'000;
    const Outcome huge = download(package);
    EXPECT_FALSE(huge.installed);
    EXPECT_NE(huge.message.find("more than a package can be"), std::string::npos) << huge.message;
    EXPECT_EQ(host.seen().size(), 1u);

    // A host slower than the whole download may take, silent for 2 s or sending 16 bytes every
    // 50 ms (a range in 13 s, never idle long enough for a request's time-out): the download ends
    // at its deadline, what came is kept for the next one.
    host.announcedTotal = -1;
    const struct {
        const char* host;
        std::chrono::milliseconds delay, trickle;
    } slowHosts[] = {{"silent", std::chrono::milliseconds(2000), {}}, {"trickling", {}, std::chrono::milliseconds(50)}};
    for (const auto& slowHost : slowHosts) {
        SCOPED_TRACE(slowHost.host);
        host.answered = 0;
        host.delay = slowHost.delay;
        host.trickle = slowHost.trickle;
        fs::remove(DataPackageDownload::partialPath(package));
        const auto started = std::chrono::steady_clock::now();
        const Outcome slow = download(package, 4096, 1.0);
        EXPECT_FALSE(slow.installed);
        EXPECT_NE(slow.message.find("took too long"), std::string::npos) << slow.message;
        EXPECT_EQ(fs::file_size(DataPackageDownload::partialPath(package)), 4096u);
        // Not the trickle's 13 s: the end comes at the deadline (a bound far above it, for a
        // loaded machine).
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    }
}

TEST_F(OnDemandData, RefusesAWrongChecksumAndAPathOutOfItsFolder)
{
    DataPackage wrong = package;
    wrong.sha256 = SHA256("something else");
    const Outcome damaged = download(wrong);
    EXPECT_FALSE(damaged.installed);
    EXPECT_NE(damaged.message.find("does not match its checksum"), std::string::npos) << damaged.message;
    EXPECT_FALSE(fs::exists(installedPath()));
    EXPECT_FALSE(fs::exists(DataPackageDownload::partialPath(wrong)));
    EXPECT_FALSE(OnDemandDataRegistry::hasDataForKey("PGCCatalog"));

    const size_t before = host.seen().size();
    for (const char* path : {"../Galaxies.skydat", "Catalogs/../../x", "/etc/x", "Catalogs//x", "Catalogs/", ""}) {
        DataPackage escaping = package;
        escaping.path = path;
        const Outcome refused = download(escaping);
        EXPECT_FALSE(refused.installed) << path;
        EXPECT_NE(refused.message.find("outside its folder"), std::string::npos) << refused.message;
        EXPECT_EQ(help::PackageFilePath("/docs", path), std::nullopt) << path;
    }
    EXPECT_EQ(host.seen().size(), before) << "nothing was fetched";
    EXPECT_FALSE(fs::exists(fs::path(fnd::Paths::documentsDirectory()).parent_path() / "Galaxies.skydat"));
}

TEST_F(OnDemandData, ThePageShowsTheProgressAndTheEnd)
{
    help::OnDemandDataViewController page(fnd::UserDefaults::standard());
    ASSERT_EQ(page.packageRows().size(), 1u);
    const auto& row = page.packageRows()[0];
    EXPECT_EQ(row.button->text(), "Download");
    EXPECT_TRUE(row.button->isEnabled());
    // The host answers once the page has been seen downloading: a download of the loopback host
    // may otherwise end before the next line runs.
    host.hold();
    row.button->click();
    EXPECT_FALSE(row.button->isEnabled());
    EXPECT_TRUE(OnDemandDataRegistry::hasActiveDownloadTaskForKey("PGCCatalog"));
    row.button->click();  // downloading: nothing more
    host.release();
    std::pair<QString, QString> alert;
    ASSERT_TRUE(RunUntil([&] { return !(alert = alerttest::TakeAlert()).first.isEmpty(); }));
    EXPECT_EQ(alert.first, "Successfully Downloaded Galaxies");
    EXPECT_EQ(row.button->text(), "Installed");
    EXPECT_FALSE(row.button->isEnabled());
    EXPECT_TRUE(row.progress->isHidden());
    EXPECT_EQ(host.seen().size(), 1u) << "one download (40000 bytes in one range of the page's size)";

    page.updateDownloadProgessWithStatus_andFractionCompleted_forRow("half", 0.5f, 0);
    EXPECT_FALSE(row.progress->isHidden());
    EXPECT_EQ(row.status->text(), "half");
    page.updateDownloadProgessWithStatus_andFractionCompleted_forRow("all", 1.0f, 0);
    EXPECT_TRUE(row.progress->isHidden()) << "a fraction of 1 hides the bar";
}

TEST(OnDemandDataTable, TheShippedTableIsEmpty)
{
    help::OnDemandDataRegistry::reset();
    EXPECT_TRUE(OnDemandDataRegistry::packages().empty());
    EXPECT_FALSE(OnDemandDataRegistry::hasDataForKey("GAIACatalog"));
    const auto table = OnDemandDataRegistry::readTable(
        R"({"packages":[{"key":"A","title":"T","path":"a/b.dat","sha256":"00"},{"title":"no key"},7]})");
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].path, "a/b.dat");
}

}  // namespace
