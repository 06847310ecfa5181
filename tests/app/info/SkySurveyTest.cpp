// Sky-survey photographs: the field and request for an object on a view, the cache's names and
// reuse, and fetches from a survey service on 127.0.0.1 whose replies are sound GIFs (written by
// giflib's encoder), HTML pages, 404s and GIFs cut short.
#include "InfoTestFixture.h"

#include "DSSViewerViewController.h"
#include "GifPicture.h"
#include "InfoScreens.h"
#include "KVNavigationController.h"
#include "NightVisionPicture.h"
#include "ObservingList.h"
#include "ObservingListViewController.h"
#include "ProfileCollections.h"
#include "RunLoop.h"
#include "ScreenPicture.h"
#include "SkySurveyImages.h"
#include "URLSession.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Utility.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <gif_lib.h>
#include <httplib.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

using info::SkySurveyRequestFor;

// The write callback for giflib's encoder. UserData is the string given to EGifOpen, and returning
// the full length tells giflib that the write succeeded.
int AppendToString(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    return length;
}

// Colour index of pixel (x, y) in the pictures below.
int IndexAt(int x, int y) { return (x + 2 * y) % 4; }

// A w x h GIF of four colours, its rows stored interlaced when asked.
std::string MakeGif(int width, int height, bool interlaced)
{
    // The encoder appends to this string until it is closed, so the string must stay in place
    // until then.
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendToString, &error);
    // giflib accepts only colour maps whose size is a power of two. Four colours need two bits a
    // pixel, the 2 passed to EGifPutScreenDesc.
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // The order is fixed by the format: the screen, then the image description, then the rows.
    EGifPutScreenDesc(gif, width, height, 2, 0, map);
    EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr);
    std::vector<int> rows;
    if (interlaced) {
        // The four passes of an interlaced GIF. For 11 rows they give 0, 8, then 4, then 2, 6, 10,
        // then 1, 3, 5, 7, 9.
        for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < height; y += step) rows.push_back(y);
    } else {
        for (int y = 0; y < height; ++y) rows.push_back(y);
    }
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    // giflib writes the rows in the order they are handed over, so the interlacing has to be done
    // here. The colours come from the row's true y, so a correct decoder gives the same picture
    // either way.
    for (const int y : rows) {
        for (int x = 0; x < width; ++x) line[static_cast<size_t>(x)] = static_cast<GifPixelType>(IndexAt(x, y));
        EGifPutLine(gif, line.data(), width);
    }
    // Closing writes the end of the file, so the string is complete only after this call.
    EGifCloseFile(gif, &error);
    // giflib made its own copy of the map for the screen, so this one has to be freed separately.
    GifFreeMapObject(map);
    return out;
}

// A w x h GIF of grey noise with a few bright "stars": it stands for a survey photograph, and
// its LZW codes barely compress, so its size grows with its area.
std::string MakeSkyGif(int width, int height)
{
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendToString, &error);
    GifColorType colours[256];
    // Each index is its own grey level, so the pixel values below can be read as brightness.
    for (int i = 0; i < 256; ++i) colours[i] = {GifByteType(i), GifByteType(i), GifByteType(i)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    // A fixed seed gives the same bytes on each run, so the file sizes that the cache tests rely
    // on do not vary.
    uint32_t seed = 12345;
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A linear congruential step; unsigned overflow wraps round, which is well defined and
            // wanted here.
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 26);  // 0 to 63
            // About one pixel in 997 becomes a white star; the others lie between 20 and 83, so
            // none is black.
            line[static_cast<size_t>(x)] = static_cast<GifPixelType>((seed >> 8) % 997 == 0 ? 255 : 20 + noise);
        }
        EGifPutLine(gif, line.data(), width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// Both row orders must decode to the same picture, and files that are cut short, are not GIFs or
// are too large must give nothing.
TEST(GifPicture, DecodesPixelsInTheirRowsAndRefusesDamagedFiles)
{
    // Opaque ARGB values in the order of MakeGif's colour map.
    constexpr uint32_t kColours[4] = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (const bool interlaced : {false, true}) {
        // Neither 7 nor 11 is a multiple of 8, so the interlace passes end unevenly. Rows left in
        // stored order would show: row 8 would stand in the place of row 1, with index 0 at x = 0
        // where 2 is expected.
        const auto picture = info::DecodeGif(MakeGif(7, 11, interlaced));
        ASSERT_TRUE(picture) << interlaced;
        ASSERT_EQ(picture->width, 7);
        ASSERT_EQ(picture->height, 11);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(picture->argb[static_cast<size_t>(y * 7 + x)], kColours[IndexAt(x, y)])
                    << x << "," << y << " interlaced " << interlaced;
    }
    const std::string gif = MakeGif(64, 64, false);
    EXPECT_FALSE(info::DecodeGif(gif.substr(0, gif.size() / 2)));
    // 13 bytes are the 6 of the signature and the 7 of the screen description, so the size is
    // known but there is no image.
    EXPECT_FALSE(info::DecodeGif(gif.substr(0, 13)));  // the screen only
    EXPECT_FALSE(info::DecodeGif("<html><body>Server busy</body></html>"));
    EXPECT_FALSE(info::DecodeGif(""));
    // The picture is sound and 64 wide; it is refused only because of the limit of 32 passed here.
    EXPECT_FALSE(info::DecodeGif(gif, 32)) << "wider than the limit";
}

// The shorter side of the view gets twice the object's larger size, but at least 20'. The other
// side grows with the view's shape, and both are capped at 60'.
TEST(SkySurvey, FieldFollowsTheObjectsSizeAndTheViewsShape)
{
    struct Case {
        int type, size1, size2;  // sizes in arcseconds
        double viewW, viewH;
        double width, height;
        const char* name;
    };
    // For the star, 2 * 15' = 30' goes to the 375 side and 30 * 667 / 375 = 53.36' to the other.
    // In the fourth row 2 * 9' = 18' is raised to 20'. The file name holds the field rounded to
    // whole arcminutes: 35.57 becomes 36.
    const Case cases[] = {
        {1, 0, 0, 375, 667, 30, 53.36, "_30x53.gif"},  // a star: 15' taken as its size
        {9, 0, 0, 667, 375, 53.36, 30, "_53x30.gif"},  // turned: the width grows
        {20, 0, 0, 375, 667, 20, 35.573333, "_20x36.gif"},  // no catalogued size
        {20, 540, 300, 400, 400, 20, 20, "_20x20.gif"},  // 9'
        {12, 659, 600, 400, 400, 20, 20, "_20x20.gif"},  // 10' (whole arcminutes, rounded down)
        {28, 1200, 2700, 400, 400, 60, 60, "_60x60.gif"},  // 45': 90' capped
        {15, 7200, 100, 300, 900, 60, 60, "_60x60.gif"},  // 2 degrees: 120' capped
        {20, 1200, 0, 1000, 400, 60, 40, "_60x40.gif"},  // 20' landscape: 100' wide capped
    };
    for (const Case& c : cases) {
        const auto request = SkySurveyRequestFor("https://survey.test", "NGC 1", c.type, c.size1, c.size2, 10.5, -20.25,
                                                 c.viewW, c.viewH, "/caches/DSS");
        ASSERT_TRUE(request) << c.type;
        EXPECT_NEAR(request->field.width, c.width, 1e-6) << c.type << " " << c.size1;
        EXPECT_NEAR(request->field.height, c.height, 1e-6) << c.type << " " << c.size1;
        EXPECT_EQ(request->imagePath, std::string("/caches/DSS/NGC 1") + c.name);
    }
    const auto star = SkySurveyRequestFor("https://survey.test", "HIP 1", 1, 0, 0, 10.5, -20.25, 375, 667, "/c");
    ASSERT_TRUE(star);
    // The request carries the exact field with six decimals; only the file name is rounded.
    EXPECT_EQ(star->downloadUrl,
              "https://survey.test/cgi-bin/dss_search?e=J2000&c=none&h=53.360000&w=30.000000"
              "&f=GIF&r=10.500000&d=-20.250000&v=phase2_gsc1");
    // Types 1 and 28 give requests above, so 0 and 29 are the nearest values outside on either
    // side.
    for (const int type : {0, 29, 40, -1})
        EXPECT_FALSE(SkySurveyRequestFor("https://s", "X", type, 0, 0, 0, 0, 375, 667, "/c")) << type;
    // A designation with a slash stays a file of the cache folder.
    const auto slashed = SkySurveyRequestFor("https://s", "1/2 Cen%", 1, 0, 0, 0, 0, 100, 100, "/c");
    ASSERT_TRUE(slashed);
    // The percent sign is escaped as well, so a designation that already contains "%2F" cannot
    // share a file with one that contains a slash.
    EXPECT_EQ(slashed->imagePath, "/c/1%2F2 Cen%25_30x30.gif");
}

// A survey service on 127.0.0.1 that answers every request with the reply set last, and can hold
// its answer until released.
class SurveyServer {
public:
    SurveyServer()
    {
        server_.Get("/cgi-bin/dss_search", [this](const httplib::Request& request, httplib::Response& response) {
            // The handler runs on a thread of the server, so the reply and the list of queries are
            // used under the lock.
            std::unique_lock lock(mutex_);
            // Recorded before the wait, so a test can see that a request has arrived while its
            // answer is still held.
            queries_.push_back(request.target);
            // Waiting gives up the mutex, so answer(), requestCount() and release() keep working
            // while a request is held.
            held_.wait(lock, [this] { return !hold_; });
            response.status = status_;
            response.set_content(body_, contentType_);
        });
        // The system picks a free port. Binding happens before the thread starts, so base() has
        // the right port from then on.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~SurveyServer()
    {
        // A handler still held would never return, and stopping the server would wait for it; so
        // release comes first.
        release();
        server_.stop();
        // The thread uses the members of this object, and destroying a thread that was not joined
        // ends the program.
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void answer(int status, std::string body, std::string type = "image/gif")
    {
        std::lock_guard lock(mutex_);
        status_ = status;
        body_ = std::move(body);
        contentType_ = std::move(type);
    }
    void hold()
    {
        std::lock_guard lock(mutex_);
        hold_ = true;
    }
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            hold_ = false;
        }
        // More than one request may be waiting, so all are woken.
        held_.notify_all();
    }
    size_t requestCount()
    {
        std::lock_guard lock(mutex_);
        return queries_.size();
    }
    std::string lastQuery()
    {
        std::lock_guard lock(mutex_);
        return queries_.empty() ? std::string() : queries_.back();
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // Guards hold_, the reply and queries_. port_ needs no lock, as it is set before the server's
    // thread starts.
    std::mutex mutex_;
    std::condition_variable held_;
    bool hold_ = false;
    int status_ = 200;
    std::string body_, contentType_;
    std::vector<std::string> queries_;
};

// Runs SkySurveyDownload without a screen, against the local server and an emptied cache folder.
class SkySurveyFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        fnd::RunLoop::main().useVirtualClock();
        fnd::UserDefaults::standard().setInteger("DSSCacheSize", 10);
        folder_ = info::SkySurveyCacheFolder();
        // A photograph left by another test would be taken for a cached one, and would upset the
        // lists of files compared below.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        fs::remove_all(folder_);
        fnd::UserDefaults::standard().removeObjectForKey("DSSCacheSize");
    }

    info::SkySurveyRequest requestFor(const std::string& name, double w, double h)
    {
        // Type 1 is a star, for which a request is made, so the optional can be read without a
        // check. The field is 30' on the shorter side.
        return *SkySurveyRequestFor(server_.base(), name, 1, 0, 0, 83.8, -5.4, w, h, folder_);
    }

    // Fetches and runs the main loop until the fetch has ended; the completion's argument, or
    // nothing at all when it was not called.
    std::optional<std::optional<std::string>> fetch(const info::SkySurveyRequest& request, bool closeAtOnce = false)
    {
        // The outer optional tells whether the completion ran, the inner one whether it brought a
        // picture. A failed fetch gives a filled outer and an empty inner value.
        std::optional<std::optional<std::string>> result;
        info::SkySurveyDownload download(session_, fnd::UserDefaults::standard(), request,
                                         [&](std::optional<std::string> gif) { result = gif; });
        // The answer is released only after closing, so the reply cannot overtake the close. The
        // caller must have called hold() before.
        if (closeAtOnce) {
            download.close();
            server_.release();
        }
        fnd::RunLoop& loop = fnd::RunLoop::main();
        // The limit on the passes turns a fetch that never ends into a failure at the check below.
        for (int pass = 0; pass < 1000 && !download.finished(); ++pass)
            loop.runUntil([&] { return download.finished(); }, 10);
        EXPECT_TRUE(download.finished());
        return result;
    }

    std::vector<std::string> cachedFiles()
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Members are destroyed in reverse order, so the session goes before the server it talks to.
    SurveyServer server_;
    net::URLSession session_;
    std::string folder_;
};

// A reply is kept only if the status is 200 and the whole body decodes as a GIF. Each refused case
// breaks one of these, and must end with a completion without a picture and no file.
TEST_F(SkySurveyFetch, OnlySoundGifsAreCached)
{
    const std::string gif = MakeGif(40, 70, false);
    struct Case {
        int status;
        std::string body, type;
    };
    const Case refused[] = {
        {200, "<html><body>Please try again later</body></html>", "text/html"},
        {404, "<html>Not found</html>", "text/html"},
        {404, gif, "image/gif"},  // a picture, but not the answer
        {200, gif.substr(0, gif.size() - 20), "image/gif"},
    };
    const auto request = requestFor("HIP 26727", 375, 667);
    for (const Case& c : refused) {
        server_.answer(c.status, c.body, c.type);
        const auto result = fetch(request);
        ASSERT_TRUE(result) << c.status;
        EXPECT_FALSE(*result) << c.status << " " << c.body.size();
        EXPECT_TRUE(cachedFiles().empty()) << c.status << " " << c.body.size();
    }
    server_.answer(200, gif);
    const auto result = fetch(request);
    ASSERT_TRUE(result && *result);
    // The completion gets the bytes as they were sent, not a re-encoded picture.
    EXPECT_EQ(**result, gif);
    EXPECT_NE(server_.lastQuery().find("h=53.360000&w=30.000000"), std::string::npos) << server_.lastQuery();
    EXPECT_EQ(cachedFiles(), std::vector<std::string>{"HIP 26727_30x53.gif"});
}

// The lookup goes by designation, not by the field asked for, so a turned view finds the
// photograph taken for the upright one.
TEST_F(SkySurveyFetch, ALaterOpeningReusesTheCachedFileAlsoWhenTheViewTurned)
{
    server_.answer(200, MakeGif(40, 70, false));
    ASSERT_TRUE(fetch(requestFor("M 42", 375, 667)));
    for (const auto& [w, h] : {std::pair{375.0, 667.0}, {667.0, 375.0}}) {
        auto request = requestFor("M 42", w, h);
        // On success the request is changed to describe the cached file, which the next three
        // checks read back.
        ASSERT_TRUE(info::UseCachedSkySurveyImage(request));
        EXPECT_EQ(fs::path(request.imagePath).filename(), "M 42_30x53.gif");
        EXPECT_DOUBLE_EQ(request.field.width, 30);  // the cached file's field
        // 53 and not 53.36: the field is the whole number of arcminutes in the file's name, and it
        // is not turned with the view.
        EXPECT_DOUBLE_EQ(request.field.height, 53);
    }
    // "M 42" begins with "M 4", so comparing only the start of the file name would wrongly find
    // it.
    auto other = requestFor("M 4", 375, 667);  // a designation that begins another's
    EXPECT_FALSE(info::UseCachedSkySurveyImage(other));
    // Only the first fetch reached the server; looking in the cache sends nothing.
    EXPECT_EQ(server_.requestCount(), 1u);
}

TEST_F(SkySurveyFetch, ClosingDuringTheDownloadStillCachesButShowsNothing)
{
    server_.answer(200, MakeGif(40, 70, false));
    // Holding the answer makes sure that the download is still under way when it is closed.
    server_.hold();
    const auto result = fetch(requestFor("M 31", 375, 667), true);
    // The outer optional is tested: the completion must not run at all, not even to report a
    // failure.
    EXPECT_FALSE(result) << "the completion ran after closing";
    EXPECT_EQ(cachedFiles(), std::vector<std::string>{"M 31_30x53.gif"});
}

// The viewer screen over a star of the default catalogues, fetching from the service on
// 127.0.0.1.
class SkySurveyViewer : public infotest::InfoScreenTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the chart behind the hook and find() below depend on
        // it.
        InfoScreenTest::SetUp();
        fnd::UserDefaults::standard().setInteger("DSSCacheSize", 10);
        // Points the viewer at the local server through the same preference it reads its service
        // address from.
        fnd::UserDefaults::standard().setString(info::kSkySurveyServiceKey, server_.base());
        folder_ = info::SkySurveyCacheFolder();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The viewer class keeps a pointer to this fixture's session, so TearDown has to take it
        // back before the fixture is destroyed.
        info::DSSViewerViewController::setSession(&session_);
        // Designations are read through the chart, as the program joins it.
        kit::Utility::ChartHooks hooks;
        hooks.chart = [this] { return chart(); };
        kit::Utility::setChartHooks(hooks);
        star_ = find("Betelgeuse");
    }
    void TearDown() override
    {
        // The session and the hook both refer to this object, so they are cleared before the base
        // class takes down the chart.
        info::DSSViewerViewController::setSession(nullptr);
        kit::Utility::setChartHooks({});
        InfoScreenTest::TearDown();
        fs::remove_all(folder_);
        fnd::UserDefaults::standard().removeObjectForKey("DSSCacheSize");
        fnd::UserDefaults::standard().removeObjectForKey(info::kSkySurveyServiceKey);
    }
    // A viewer of the star on a view of the size, shown (which looks in the cache or fetches).
    std::unique_ptr<info::DSSViewerViewController> open(int w, int h)
    {
        auto viewer = std::make_unique<info::DSSViewerViewController>(*model, fnd::UserDefaults::standard());
        viewer->setObjectID(star_);
        // The size is set before showing, because showing starts the request and the view's shape
        // decides the field.
        viewer->resize(w, h);
        viewer->show();
        return viewer;
    }
    static void settle(const info::DSSViewerViewController& viewer)
    {
        for (int pass = 0; pass < 1000 && viewer.downloading(); ++pass)
            fnd::RunLoop::main().runUntil([&] { return !viewer.downloading(); }, 10);
        // Gives work queued at the end of the download, such as an alert, time to run before the
        // checks.
        fnd::RunLoop::main().runFor(0.1);
    }
    std::vector<std::string> cachedFiles() const
    {
        // The names are not sorted here, so a test that expects several files compares their count
        // or searches for a name.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
        return names;
    }

    SurveyServer server_;
    net::URLSession session_;
    std::string folder_;
    SkyObjectID star_{};
};

// Follows one photograph from the request to the screen, and then to a second viewer that must do
// without the network.
TEST_F(SkySurveyViewer, AStarIsFetchedOnceShownZoomedAndReusedWhenTurned)
{
    server_.answer(200, MakeGif(40, 70, false));
    auto viewer = open(375, 667);
    ASSERT_TRUE(viewer->downloading());
    // The button stays disabled during a fetch, so a second one cannot be started on top of it.
    EXPECT_FALSE(viewer->downloadButton()->isEnabled());
    settle(*viewer);
    EXPECT_NE(server_.lastQuery().find("h=53.360000&w=30.000000"), std::string::npos) << server_.lastQuery();
    // The file is named after the star's designation, not after the text "Betelgeuse" that found
    // it.
    EXPECT_EQ(cachedFiles(), std::vector<std::string>{"Alpha Orionis_30x53.gif"});
    EXPECT_EQ(viewer->image().size(), QSize(40, 70));
    EXPECT_TRUE(viewer->infoLabel()->isVisible());
    EXPECT_EQ(viewer->infoLabel()->text(), "Field: 30' x 53'");
    EXPECT_TRUE(viewer->downloadButton()->isEnabled());
    EXPECT_TRUE(alerts().isEmpty());
    // Zooming in by 2 halves the field.
    viewer->setZoomScale(2);
    // Half of 53.36 is 26.68, shown as 27.
    EXPECT_EQ(viewer->infoLabel()->text(), "Field: 15' x 27'");
    // The first viewer is destroyed here, so the photograph shown next must come from the cache
    // folder.
    viewer.reset();

    // Opened again on a turned view: the cached photograph with its own field, no request.
    auto turned = open(667, 375);
    // Checked without settling: a cached photograph is on the screen as soon as the viewer is
    // shown.
    EXPECT_FALSE(turned->downloading());
    EXPECT_EQ(turned->image().size(), QSize(40, 70));
    EXPECT_EQ(turned->infoLabel()->text(), "Field: 30' x 53'");
    EXPECT_EQ(server_.requestCount(), 1u);
}

// The second pass finds the photograph of the first in the cache, so the night picture comes from
// the same file.
TEST_F(SkySurveyViewer, PicturesByDayAndInNightVision)
{
    // 150 x 266 has nearly the shape of a 30' x 53' field.
    server_.answer(200, MakeSkyGif(150, 266));
    for (const bool night : {false, true}) {
        setTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        info::DSSViewerViewController* viewer = info::ShowDSSViewer(context(), nullptr, star_);
        QWidget* window = viewer->window();
        // The window is resized only after it was opened, so the field's height may follow the
        // earlier shape. That is why the label is checked only up to "30' x ".
        window->resize(375, 667);
        QApplication::processEvents();
        settle(*viewer);
        QApplication::processEvents();
        ASSERT_FALSE(viewer->image().isNull());
        const QImage picture = ui::ScreenPicture::grab(*window);
        std::string error;
        EXPECT_TRUE(ui::ScreenPicture::write(
            *window,
            std::string(ZENITHARA_TEST_OUTPUT_DIR) + "/sky-survey-viewer" + (night ? "-night" : "-day") + ".png",
            &error))
            << error;
        // The photograph fills its area's width or height; its middle is the photograph's noise,
        // grey by day and red at night.
        const QSize area = viewer->scrollView()->viewport()->size(), shown = viewer->imageView()->size();
        // One filled side is enough, as the photograph keeps its own shape; a tenth is allowed for
        // margins.
        EXPECT_TRUE(shown.width() >= area.width() * 9 / 10 || shown.height() >= area.height() * 9 / 10)
            << shown.width() << "x" << shown.height() << " in " << area.width() << "x" << area.height();
        const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        if (night) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture));
            // A wholly black picture would also count as red on black, so some red is asked for.
            EXPECT_GT(middle.red(), 0);
        } else {
            EXPECT_FALSE(nighttest::ShowsOnlyRedOnBlack(picture));
            // Grey has equal red and blue; the tolerance allows for rounding when the picture is
            // scaled.
            EXPECT_NEAR(middle.red(), middle.blue(), 2);
            // The darkest noise is 20, so a middle above 10 shows that the photograph was drawn
            // and not an empty background.
            EXPECT_GT(middle.red(), 10);
        }
        EXPECT_TRUE(viewer->infoLabel()->text().startsWith("Field: 30' x "))
            << viewer->infoLabel()->text().toStdString();
        viewer->doneTouched();
        QApplication::processEvents();
    }
}

TEST_F(SkySurveyViewer, AFailedFetchIsReportedAndNotCached)
{
    // The status is 200, so the failure must be noticed from the body and not from the reply's
    // code.
    server_.answer(200, "<html><body>Please try again later</body></html>", "text/html");
    auto viewer = open(375, 667);
    settle(*viewer);
    EXPECT_EQ(alerts(), QStringList{"DSS Image Viewer: Unable to download DSS image.  Please check your network "
                                    "settings and try again."});
    EXPECT_TRUE(cachedFiles().empty());
    EXPECT_TRUE(viewer->image().isNull());
    // The button is enabled again, so the user can try once more.
    EXPECT_TRUE(viewer->downloadButton()->isEnabled());
}

TEST_F(SkySurveyViewer, ClosingDuringTheFetchCachesWithoutShowing)
{
    server_.answer(200, MakeGif(40, 70, false));
    server_.hold();
    auto viewer = open(375, 667);
    ASSERT_TRUE(viewer->downloading());
    // The viewer is closed while the server still holds the answer, so the reply arrives for a
    // screen that is done.
    viewer->doneTouched();
    server_.release();
    // The picture is written under a ".part" name first and renamed once whole.
    const std::vector<std::string> cached{"Alpha Orionis_30x53.gif"};
    // The folder itself is watched, since the closed viewer shows no result. The short sleep gives
    // the server's and the session's threads time to work.
    for (int pass = 0; pass < 1000 && cachedFiles() != cached; ++pass) {
        fnd::RunLoop::main().runFor(0.01);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Leaves time for a late alert or picture to appear, which the checks below would then catch.
    fnd::RunLoop::main().runFor(0.1);
    EXPECT_EQ(cachedFiles(), cached);
    EXPECT_TRUE(viewer->image().isNull());
    EXPECT_TRUE(alerts().isEmpty());
}

// The observing list's "Download DSS Images": every entry that is a star or a deep-sky object
// and has no photograph in the cache yet is fetched, one after another, until a photograph takes
// the cache over its limit; the panel's button cancels.
class ListSurveyDownload : public SkySurveyViewer {
protected:
    void SetUp() override
    {
        SkySurveyViewer::SetUp();
        // A skip in the base set-up only returns from that function, so it has to be asked for
        // here before the records are used.
        if (IsSkipped()) return;
        useObservingRecords();
        app::UserProfile::userProfile().collectionForKey("observingLists").clear();
        info::ObservingListViewController::setSkySurveySession(&session_);
    }
    void TearDown() override
    {
        info::ObservingListViewController::setSkySurveySession(nullptr);
        // GoogleTest runs TearDown after a skipped set-up too, so the profile is touched only if
        // there is a controller.
        if (controller) app::UserProfile::userProfile().collectionForKey("observingLists").clear();
        SkySurveyViewer::TearDown();
    }
    // A shown list screen of the objects the texts find.
    info::ObservingListViewController* listOf(std::initializer_list<const char*> objects)
    {
        // The list is put in the user's profile before the screen gets it, as the program's own
        // lists are.
        auto list = app::ObservingList::create();
        list->setTitle("Survey");
        for (const char* text : objects) {
            const SkyObjectID object = find(text);
            list->addSkyObjectID_saveImmediately(&object, false);
        }
        app::UserProfile::userProfile().collectionForKey("observingLists").push_back(list);
        auto* screen = new info::ObservingListViewController(context());
        screen->setObservingList(list);
        auto* stack = new kit::KVNavigationController(screen);
        stack->resize(480, 700);
        stack->show();
        QApplication::processEvents();
        return screen;
    }
    // Starts the download from the More menu's entry.
    static void startFromTheMenu(info::ObservingListViewController& screen)
    {
        kit::KVAlertController* sheet = screen.moreTapped();
        QAbstractButton* entry = nullptr;
        for (QAbstractButton* button : sheet->buttons())
            if (button->text() == "Download DSS Images") entry = button;
        // A fatal assertion only leaves this helper; the calling test goes on, and must check for
        // itself that the download began.
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isEnabled());
        entry->click();
        QApplication::processEvents();
    }
    // This overload hides the viewer's settle() of the base class, so tests of this fixture can
    // pass only a list screen.
    static void settle(const info::ObservingListViewController& screen)
    {
        for (int pass = 0; pass < 2000 && screen.downloading(); ++pass)
            fnd::RunLoop::main().runUntil([&] { return !screen.downloading(); }, 10);
        fnd::RunLoop::main().runFor(0.1);
    }
    // A file of the cache folder written an hour ago.
    void oldFile(const std::string& name, const std::string& bytes) const
    {
        const fs::path path = fs::path(folder_) / name;
        // The temporary stream is closed at the end of the statement. Were it still open, a later
        // flush could replace the time set next.
        std::ofstream(path, std::ios::binary) << bytes;
        // The age makes photographs fetched by the test newer than this file, which decides the
        // order in which the cache is trimmed.
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
};

// Of five entries Betelgeuse is cached and Jupiter has no photograph, which leaves three requests;
// with the old file the folder then holds four.
TEST_F(ListSurveyDownload, EveryEntryNotCachedIsFetchedOnce)
{
    const std::string gif = MakeSkyGif(60, 60);
    server_.answer(200, gif);
    oldFile("Alpha Orionis_30x53.gif", gif);  // Betelgeuse, fetched for the viewer before
    // Jupiter has no survey photograph: it is left out.
    info::ObservingListViewController* screen = listOf({"Betelgeuse", "Rigel", "M42", "Jupiter", "Sirius"});
    startFromTheMenu(*screen);
    ASSERT_TRUE(screen->downloading());
    ASSERT_NE(screen->downloadPanel(), nullptr);
    EXPECT_TRUE(screen->downloadPanel()->isVisible());
    EXPECT_EQ(screen->downloadActionButton()->text(), "Cancel");
    settle(*screen);
    EXPECT_FALSE(screen->downloadOverflowed());
    EXPECT_EQ(server_.requestCount(), 3u);
    EXPECT_EQ(cachedFiles().size(), 4u);
    EXPECT_EQ(screen->downloadProgressLabel()->text(), "3 image(s) downloaded");
    EXPECT_EQ(screen->downloadActionButton()->text(), "Close");
    // A second run finds them all in the cache.
    startFromTheMenu(*screen);
    settle(*screen);
    EXPECT_EQ(server_.requestCount(), 3u);
    EXPECT_EQ(screen->downloadProgressLabel()->text(), "0 image(s) downloaded");
    screen->downloadActionButtonTouched();
    EXPECT_FALSE(screen->downloadPanel()->isVisible());
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(ListSurveyDownload, TheRunEndsWhenThePhotographsFillTheCache)
{
    // A limit of 1 MB, of which an old file takes all but room for two and a half photographs:
    // the third takes the cache over its limit, is trimmed away (newest first, so the old file
    // stays) and ends the run.
    const std::string gif = MakeSkyGif(200, 200);
    const size_t limit = 1u << 20;
    // Also keeps the subtraction below from wrapping round: the limit is larger than two and a
    // half photographs.
    ASSERT_LT(3 * gif.size(), limit);
    fnd::UserDefaults::standard().setInteger("DSSCacheSize", 1);
    // Room is left for 2.5 photographs: two fit, and the third makes 3 and passes the limit.
    oldFile("Old_30x30.gif", std::string(limit - gif.size() * 5 / 2, 'x'));
    server_.answer(200, gif);
    // Five entries, so a run that failed to stop would show as a fourth and fifth request.
    info::ObservingListViewController* screen = listOf({"Rigel", "Sirius", "Vega", "Deneb", "Altair"});
    startFromTheMenu(*screen);
    settle(*screen);
    EXPECT_TRUE(screen->downloadOverflowed());
    EXPECT_EQ(server_.requestCount(), 3u);
    const auto files = cachedFiles();
    // The old file and the two photographs that fitted. The third was fetched but is neither kept
    // nor counted in the message.
    EXPECT_EQ(files.size(), 3u);
    EXPECT_NE(std::find(files.begin(), files.end(), "Old_30x30.gif"), files.end());
    EXPECT_EQ(screen->downloadProgressLabel()->text(), "The image cache is full: 2 image(s) downloaded");
}

TEST_F(ListSurveyDownload, CancellingStopsAfterTheFetchUnderWay)
{
    server_.answer(200, MakeSkyGif(60, 60));
    server_.hold();
    info::ObservingListViewController* screen = listOf({"Rigel", "Sirius", "Vega"});
    startFromTheMenu(*screen);
    // Waits until the request has reached the server, so that cancelling surely falls within a
    // fetch and not before it.
    for (int pass = 0; pass < 1000 && server_.requestCount() == 0; ++pass) {
        fnd::RunLoop::main().runFor(0.01);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(server_.requestCount(), 1u);
    screen->downloadActionButton()->click();
    EXPECT_TRUE(screen->downloadCancelled());
    // The panel says so at once, while the fetch under way is still waiting for its answer.
    EXPECT_EQ(screen->downloadProgressLabel()->text(), "Cancelling...");
    server_.release();
    // Time enough for the next entry to be asked for if the cancel were ignored; the count must
    // stay at one.
    fnd::RunLoop::main().runFor(0.5);
    EXPECT_EQ(server_.requestCount(), 1u);
    EXPECT_EQ(screen->downloadProgressLabel()->text(), "Cancelled: 0 image(s) downloaded");
    // Once the run has ended the same button closes the panel instead of cancelling.
    screen->downloadActionButton()->click();
    EXPECT_FALSE(screen->downloadPanel()->isVisible());
}

}  // namespace
