// The resource classes on the wire: every operation's method, path and query as sent, its
// headers, its decoded reply, and its missing-parameter errors.

#include <GlimmeraApi/GlimmeraAstrometryApi.h>
#include <GlimmeraApi/GlimmeraCalibrationApi.h>
#include <GlimmeraApi/GlimmeraCameraApi.h>
#include <GlimmeraApi/GlimmeraDemoApi.h>
#include <GlimmeraApi/GlimmeraDisplayApi.h>
#include <GlimmeraApi/GlimmeraImagesApi.h>
#include <GlimmeraApi/GlimmeraLocaleApi.h>
#include <GlimmeraApi/GlimmeraSdCardApi.h>
#include <GlimmeraApi/GlimmeraStatusApi.h>
#include <GlimmeraApi/GlimmeraSystemApi.h>
#include <GlimmeraApi/GlimmeraSystemStatusApi.h>
#include <GlimmeraApi/GlimmeraUpdateApi.h>
#include <GlimmeraApi/GlimmeraWifiApi.h>

#include <atomic>
#include <functional>

#include "DeviceTest.h"

namespace {

// Counts the completions of any resource handler and keeps the error.
struct Probe {
    CompletionLatch latch;
    std::optional<GlimmeraError> error;
    std::atomic<int> calls{0};
    void note(const GlimmeraError* e)
    {
        if (e) error = *e;
        ++calls;
        latch.countDown();
    }

    // Converts to whichever handler type the operation takes.
    struct Handler {
        Probe* probe;
        operator GlimmeraErrorHandler() const
        {
            if (!probe) return nullptr;
            return [p = probe](const GlimmeraError* e) { p->note(e); };
        }
        template <class T>
        operator std::function<void(T, const GlimmeraError*)>() const
        {
            if (!probe) return nullptr;
            return [p = probe](T, const GlimmeraError* e) { p->note(e); };
        }
    };
    Handler handler() { return Handler{this}; }
    template <class T>
    std::function<void(T, const GlimmeraError*)> with(std::function<void(T)> inspect)
    {
        return [this, inspect](T value, const GlimmeraError* e) {
            inspect(std::move(value));
            note(e);
        };
    }
};

class GlimmeraResourceTest : public DeviceTest {};

struct WireCase {
    const char* name;
    std::function<void(std::shared_ptr<GlimmeraApiClient>, Probe&)> call;
    const char* method;
    const char* path;
    const char* query;
};

using Client = std::shared_ptr<GlimmeraApiClient>;
using Strings = std::vector<std::string>;

TEST_F(GlimmeraResourceTest, EveryOperationOnTheWire)
{
    const WireCase cases[] = {
        // Camera
        {"pause",
         [](Client c, Probe& p) { GlimmeraCameraApi(c).cameraImageStackPauseWithCompletionHandler(p.handler()); },
         "PUT", "/camera/imagestack/pause", ""},
        {"resume",
         [](Client c, Probe& p) { GlimmeraCameraApi(c).cameraImageStackResumeWithCompletionHandler(p.handler()); },
         "PUT", "/camera/imagestack/resume", ""},
        {"snapshot",
         [](Client c, Probe& p) { GlimmeraCameraApi(c).cameraImageStackSnapshotWithCompletionHandler(p.handler()); },
         "PUT", "/camera/imagestack/snapshot", ""},
        {"start bare",
         [](Client c, Probe& p) {
             GlimmeraCameraApi(c).cameraImageStackStartWithSolve_objectName_completionHandler(false, std::nullopt,
                                                                                              p.handler());
         },
         "PUT", "/camera/imagestack/start", ""},
        {"start solve",
         [](Client c, Probe& p) {
             GlimmeraCameraApi(c).cameraImageStackStartWithSolve_objectName_completionHandler(true, "M 31 & co",
                                                                                              p.handler());
         },
         "PUT", "/camera/imagestack/start", "solve=true&objectName=M%2031%20%26%20co"},
        {"cooling",
         [](Client c, Probe& p) {
             GlimmeraCameraApi(c).setCameraCoolingTargetWithEnabled_degrees_completionHandler(false, -10, p.handler());
         },
         "PUT", "/camera/coolingtarget", "enabled=false&degrees=-10"},
        {"cooling no degrees",
         [](Client c, Probe& p) {
             GlimmeraCameraApi(c).setCameraCoolingTargetWithEnabled_degrees_completionHandler(true, std::nullopt,
                                                                                              p.handler());
         },
         "PUT", "/camera/coolingtarget", "enabled=true"},
        {"exposure",
         [](Client c, Probe& p) {
             GlimmeraCameraApi(c).setCameraExposureTimeWithExposureTime_completionHandler(0, p.handler());
         },
         "PUT", "/camera/exposuretime", "exposureTime=0"},
        {"fan",
         [](Client c, Probe& p) {
             GlimmeraCameraApi(c).setCameraFanPowerWithPower_completionHandler(75.5, p.handler());
         },
         "PUT", "/camera/fanpower", "power=75.5"},
        {"gain",
         [](Client c, Probe& p) { GlimmeraCameraApi(c).setCameraGainWithGain_completionHandler("LOW", p.handler()); },
         "PUT", "/camera/gain", "gain=LOW"},
        {"raw fits off",
         [](Client c, Probe& p) {
             GlimmeraCameraApi(c).setCameraSaveRawFitsWithSaveRawFITS_completionHandler(false, p.handler());
         },
         "PUT", "/camera/saveRawFITS", "saveRawFITS=false"},
        {"raw fits on",
         [](Client c, Probe& p) {
             GlimmeraCameraApi(c).setCameraSaveRawFitsWithSaveRawFITS_completionHandler(true, p.handler());
         },
         "PUT", "/camera/saveRawFITS", "saveRawFITS=true"},
        // Calibration and astrometry
        {"dark clear",
         [](Client c, Probe& p) {
             GlimmeraCalibrationApi(c).calibrateDarkFramesClearWithCompletionHandler(p.handler());
         },
         "PUT", "/calibration/darkframes/clear", ""},
        {"dark generate",
         [](Client c, Probe& p) {
             GlimmeraCalibrationApi(c).calibrateDarkFramesGenerateWithCompletionHandler(p.handler());
         },
         "PUT", "/calibration/darkframes/generate", ""},
        {"solve",
         [](Client c, Probe& p) {
             GlimmeraAstrometryApi(c)
                 .astrometrySolveWithRaDegrees_decDegrees_telescopeFocalLength_exposureTime_timeOutTime_completionHandler(
                     10.5, -20, 400, std::nullopt, 30, p.handler());
         },
         "PUT", "/astrometry/solve", "raDegrees=10.5&decDegrees=-20&telescopeFocalLength=400&timeOutTime=30"},
        // Images
        {"image by id",
         [](Client c, Probe& p) {
             GlimmeraImagesApi(c).getImageDataByIdWithImageId_completionHandler("img 7/b", p.handler());
         },
         "GET", "/images/imageId/img%207%2Fb", ""},
        {"search none",
         [](Client c, Probe& p) {
             GlimmeraImagesApi(c).getImageDataBySearchWithImageIdList_uuidList_completionHandler(
                 std::nullopt, std::nullopt, p.handler());
         },
         "GET", "/images/search", ""},
        {"search ids",
         [](Client c, Probe& p) {
             GlimmeraImagesApi(c).getImageDataBySearchWithImageIdList_uuidList_completionHandler(
                 Strings{"1", "a b"}, std::nullopt, p.handler());
         },
         "GET", "/images/search", "imageIdList=1&imageIdList=a%20b"},
        {"search empty list",
         [](Client c, Probe& p) {
             GlimmeraImagesApi(c).getImageDataBySearchWithImageIdList_uuidList_completionHandler(
                 Strings{}, Strings{"u1"}, p.handler());
         },
         "GET", "/images/search", "uuidList=u1"},
        {"image list", [](Client c, Probe& p) { GlimmeraImagesApi(c).getImageListWithCompletionHandler(p.handler()); },
         "GET", "/images/list", ""},
        // Status and system status
        {"astro start",
         [](Client c, Probe& p) { GlimmeraStatusApi(c).astroCameraModeStartWithCompletionHandler(p.handler()); }, "PUT",
         "/status/astroCameraMode/start", ""},
        {"astro stop",
         [](Client c, Probe& p) { GlimmeraStatusApi(c).astroCameraModeStopWithCompletionHandler(p.handler()); }, "PUT",
         "/status/astroCameraMode/stop", ""},
        {"status", [](Client c, Probe& p) { GlimmeraStatusApi(c).getStatusWithCompletionHandler(p.handler()); }, "GET",
         "/status", ""},
        {"system status",
         [](Client c, Probe& p) { GlimmeraSystemStatusApi(c).getSystemStatusWithCompletionHandler(p.handler()); },
         "GET", "/system/status", ""},
        // System and update
        {"reset",
         [](Client c, Probe& p) { GlimmeraSystemApi(c).systemResetToDefaultsWithCompletionHandler(p.handler()); },
         "PUT", "/system/resetToDefaults", ""},
        {"restart", [](Client c, Probe& p) { GlimmeraSystemApi(c).systemRestartWithCompletionHandler(p.handler()); },
         "PUT", "/system/restart", ""},
        {"utc",
         [](Client c, Probe& p) {
             GlimmeraSystemApi(c).systemSetUtcDateTimeWithDateTime_completionHandler(GlimmeraDate{1700000000},
                                                                                     p.handler());
         },
         "PUT", "/system/utcDateTime", "dateTime=2023-11-14T22%3A13%3A20Z"},
        {"update info",
         [](Client c, Probe& p) { GlimmeraUpdateApi(c).systemUpdateInfoWithCompletionHandler(p.handler()); }, "GET",
         "/system/update/info", ""},
        {"update start",
         [](Client c, Probe& p) { GlimmeraUpdateApi(c).systemUpdateStartWithCompletionHandler(p.handler()); }, "PUT",
         "/system/update/start", ""},
        // Wi-Fi
        {"networks",
         [](Client c, Probe& p) { GlimmeraWifiApi(c).getVisibleNetworksWithCompletionHandler(p.handler()); }, "GET",
         "/system/wifi/visibleNetworks", ""},
        {"refresh",
         [](Client c, Probe& p) { GlimmeraWifiApi(c).refreshVisibleNetworksWithCompletionHandler(p.handler()); }, "PUT",
         "/system/wifi/refreshVisibleNetworks", ""},
        {"band",
         [](Client c, Probe& p) { GlimmeraWifiApi(c).setBandWithBand_completionHandler("FIVEGHZ", p.handler()); },
         "PUT", "/system/wifi/band", "band=FIVEGHZ"},
        {"direct bare",
         [](Client c, Probe& p) {
             GlimmeraWifiApi(c).setDirectModeWithSecurity_completionHandler(std::nullopt, p.handler());
         },
         "PUT", "/system/wifi/directMode", ""},
        {"direct wpa2",
         [](Client c, Probe& p) {
             GlimmeraWifiApi(c).setDirectModeWithSecurity_completionHandler("WPA2", p.handler());
         },
         "PUT", "/system/wifi/directMode", "security=WPA2"},
        {"local network",
         [](Client c, Probe& p) {
             GlimmeraWifiApi(c).setLocalNetworkWithSsid_password_completionHandler("Home Net", "p&ss=1", p.handler());
         },
         "PUT", "/system/wifi/localNetwork", "ssid=Home%20Net&password=p%26ss%3D1"},
        {"local network open",
         [](Client c, Probe& p) {
             GlimmeraWifiApi(c).setLocalNetworkWithSsid_password_completionHandler("Cafe", std::nullopt, p.handler());
         },
         "PUT", "/system/wifi/localNetwork", "ssid=Cafe"},
        {"password empty",
         [](Client c, Probe& p) { GlimmeraWifiApi(c).setPasswordWithPassword_completionHandler("", p.handler()); },
         "PUT", "/system/wifi/password", "password="},
        {"suffix",
         [](Client c, Probe& p) {
             GlimmeraWifiApi(c).setSsidSuffixWithSsidSuffix_completionHandler("-2", p.handler());
         },
         "PUT", "/system/wifi/ssidSuffix", "ssidSuffix=-2"},
        // Display, locale, SD card, demo
        {"black point",
         [](Client c, Probe& p) {
             GlimmeraDisplayApi(c).setDisplayBlackPointAdjustmentWithBlackPointAdjustment_completionHandler(
                 0.25, p.handler());
         },
         "PUT", "/display/blackPointAdjustment", "blackPointAdjustment=0.25"},
        {"brightness",
         [](Client c, Probe& p) {
             GlimmeraDisplayApi(c).setDisplayBrightnessWithBrightness_completionHandler(0, p.handler());
         },
         "PUT", "/display/brightness", "brightness=0"},
        {"mode",
         [](Client c, Probe& p) {
             GlimmeraDisplayApi(c).setDisplayModeWithMode_completionHandler("MONOCHROME", p.handler());
         },
         "PUT", "/display/mode", "mode=MONOCHROME"},
        {"overlay off",
         [](Client c, Probe& p) {
             GlimmeraDisplayApi(c).setObservationInfoOverlayWithObservationInfoOverlay_completionHandler(false,
                                                                                                         p.handler());
         },
         "PUT", "/display/observationInfoOverlay", "observationInfoOverlay=false"},
        {"overlay on",
         [](Client c, Probe& p) {
             GlimmeraDisplayApi(c).setObservationInfoOverlayWithObservationInfoOverlay_completionHandler(true,
                                                                                                         p.handler());
         },
         "PUT", "/display/observationInfoOverlay", "observationInfoOverlay=true"},
        {"region",
         [](Client c, Probe& p) {
             GlimmeraLocaleApi(c).setLocaleRegionWithRegion_completionHandler("en_GB", p.handler());
         },
         "PUT", "/locale/region", "region=en_GB"},
        {"sd clear", [](Client c, Probe& p) { GlimmeraSdCardApi(c).sdCardClearWithCompletionHandler(p.handler()); },
         "PUT", "/sdcard/clear", ""},
        {"sd eject", [](Client c, Probe& p) { GlimmeraSdCardApi(c).sdCardEjectWithCompletionHandler(p.handler()); },
         "PUT", "/sdcard/eject", ""},
        {"sd format", [](Client c, Probe& p) { GlimmeraSdCardApi(c).sdCardFormatWithCompletionHandler(p.handler()); },
         "PUT", "/sdcard/format", ""},
        {"demo start", [](Client c, Probe& p) { GlimmeraDemoApi(c).demoStartWithCompletionHandler(p.handler()); },
         "PUT", "/demo/start", ""},
        {"demo stop", [](Client c, Probe& p) { GlimmeraDemoApi(c).demoStopWithCompletionHandler(p.handler()); }, "PUT",
         "/demo/stop", ""},
    };
    for (const auto& c : cases) {
        Probe probe;
        c.call(client, probe);
        ASSERT_TRUE(probe.latch.wait()) << c.name;
        const auto sent = device.lastRequest();
        EXPECT_EQ(sent.method, c.method) << c.name;
        EXPECT_EQ(sent.path, c.path) << c.name;
        EXPECT_EQ(sent.query, c.query) << c.name;
        EXPECT_EQ(sent.header("Accept"), "application/json") << c.name;
        if (std::string(c.method) == "PUT") {
            EXPECT_EQ(sent.body, "{}") << c.name;
            EXPECT_EQ(sent.header("Content-Type"), "application/json") << c.name;
        }
        EXPECT_EQ(probe.calls, 1) << c.name;
    }
}

struct MissingCase {
    const char* name;
    std::function<GlimmeraHttpTaskPtr(Client, Probe*)> call;  // a null probe: no handler
    const char* domain;
    const char* parameter;
};

TEST_F(GlimmeraResourceTest, MissingRequiredParametersFailInTheClassDomainAndSendNothing)
{
    using std::nullopt;
    const MissingCase cases[] = {
        {"exposure",
         [](Client c, Probe* p) {
             return GlimmeraCameraApi(c).setCameraExposureTimeWithExposureTime_completionHandler(nullopt,
                                                                                                 Probe::Handler{p});
         },
         "GlimmeraCameraApiErrorDomain", "exposureTime"},
        {"fan",
         [](Client c, Probe* p) {
             return GlimmeraCameraApi(c).setCameraFanPowerWithPower_completionHandler(nullopt, Probe::Handler{p});
         },
         "GlimmeraCameraApiErrorDomain", "power"},
        {"gain",
         [](Client c, Probe* p) {
             return GlimmeraCameraApi(c).setCameraGainWithGain_completionHandler(nullopt, Probe::Handler{p});
         },
         "GlimmeraCameraApiErrorDomain", "gain"},
        {"solve without ra",
         [](Client c, Probe* p) {
             GlimmeraAstrometryApi api(c);
             return api
                 .astrometrySolveWithRaDegrees_decDegrees_telescopeFocalLength_exposureTime_timeOutTime_completionHandler(
                     nullopt, nullopt, nullopt, nullopt, nullopt, Probe::Handler{p});
         },
         "GlimmeraAstrometryApiErrorDomain", "raDegrees"},
        {"solve without focal length",
         [](Client c, Probe* p) {
             GlimmeraAstrometryApi api(c);
             return api
                 .astrometrySolveWithRaDegrees_decDegrees_telescopeFocalLength_exposureTime_timeOutTime_completionHandler(
                     1, 2, nullopt, 4, nullopt, Probe::Handler{p});
         },
         "GlimmeraAstrometryApiErrorDomain", "telescopeFocalLength"},
        {"image id",
         [](Client c, Probe* p) {
             return GlimmeraImagesApi(c).getImageDataByIdWithImageId_completionHandler(nullopt, Probe::Handler{p});
         },
         "GlimmeraImagesApiErrorDomain", "imageId"},
        {"date",
         [](Client c, Probe* p) {
             return GlimmeraSystemApi(c).systemSetUtcDateTimeWithDateTime_completionHandler(nullopt, Probe::Handler{p});
         },
         "GlimmeraSystemApiErrorDomain", "dateTime"},
        {"band",
         [](Client c, Probe* p) {
             return GlimmeraWifiApi(c).setBandWithBand_completionHandler(nullopt, Probe::Handler{p});
         },
         "GlimmeraWifiApiErrorDomain", "band"},
        {"ssid",
         [](Client c, Probe* p) {
             return GlimmeraWifiApi(c).setLocalNetworkWithSsid_password_completionHandler(nullopt, "pw",
                                                                                          Probe::Handler{p});
         },
         "GlimmeraWifiApiErrorDomain", "ssid"},
        {"password",
         [](Client c, Probe* p) {
             return GlimmeraWifiApi(c).setPasswordWithPassword_completionHandler(nullopt, Probe::Handler{p});
         },
         "GlimmeraWifiApiErrorDomain", "password"},
        {"suffix",
         [](Client c, Probe* p) {
             return GlimmeraWifiApi(c).setSsidSuffixWithSsidSuffix_completionHandler(nullopt, Probe::Handler{p});
         },
         "GlimmeraWifiApiErrorDomain", "ssidSuffix"},
        {"black point",
         [](Client c, Probe* p) {
             GlimmeraDisplayApi api(c);
             return api.setDisplayBlackPointAdjustmentWithBlackPointAdjustment_completionHandler(nullopt,
                                                                                                 Probe::Handler{p});
         },
         "GlimmeraDisplayApiErrorDomain", "blackPointAdjustment"},
        {"brightness",
         [](Client c, Probe* p) {
             return GlimmeraDisplayApi(c).setDisplayBrightnessWithBrightness_completionHandler(nullopt,
                                                                                               Probe::Handler{p});
         },
         "GlimmeraDisplayApiErrorDomain", "brightness"},
        {"mode",
         [](Client c, Probe* p) {
             return GlimmeraDisplayApi(c).setDisplayModeWithMode_completionHandler(nullopt, Probe::Handler{p});
         },
         "GlimmeraDisplayApiErrorDomain", "mode"},
        {"region",
         [](Client c, Probe* p) {
             return GlimmeraLocaleApi(c).setLocaleRegionWithRegion_completionHandler(nullopt, Probe::Handler{p});
         },
         "GlimmeraLocaleApiErrorDomain", "region"},
    };
    for (const auto& c : cases) {
        Probe probe;
        EXPECT_EQ(c.call(client, &probe), nullptr) << c.name;
        EXPECT_EQ(probe.calls, 1) << c.name;  // called at once, before returning
        ASSERT_TRUE(probe.error) << c.name;
        EXPECT_EQ(probe.error->domain, c.domain) << c.name;
        EXPECT_EQ(probe.error->code, 234513) << c.name;
        EXPECT_EQ(probe.error->message, std::string("Missing required parameter '") + c.parameter + "'") << c.name;
        EXPECT_EQ(c.call(client, nullptr), nullptr) << c.name;
    }
    EXPECT_TRUE(device.requests().empty());
}

TEST_F(GlimmeraResourceTest, ErrorVariablesAreReadAtEachCall)
{
    const std::string domain = kGlimmeraLocaleApiErrorDomain;
    kGlimmeraLocaleApiErrorDomain = "Changed";
    kGlimmeraLocaleApiMissingParamErrorCode = 7;
    Probe probe;
    GlimmeraLocaleApi(client).setLocaleRegionWithRegion_completionHandler(std::nullopt, probe.handler());
    kGlimmeraLocaleApiErrorDomain = domain;
    kGlimmeraLocaleApiMissingParamErrorCode = 234513;
    ASSERT_TRUE(probe.error);
    EXPECT_EQ(probe.error->domain, "Changed");
    EXPECT_EQ(probe.error->code, 7);
}

TEST_F(GlimmeraResourceTest, ListsAndModelsAreDecoded)
{
    device.reply("GET", "/images/search", {200, R"([
    {"imageId": "1", "uuid": "u1", "path": "/sd/1.fits", "gain": "HIGH", "isoTimestamp": "2024-03-05T21:07:09Z",
     "astrometryData": {"raDegrees": 10.7, "decDegrees": 41.3, "fovDegrees": 1.2}},
    null,
    {"imageId": "2", "uuid": "u2", "path": "/sd/2.fits"}])"});
    std::optional<std::vector<std::shared_ptr<GlimmeraImageMetadata>>> images;
    Probe probe;
    GlimmeraImagesApi(client).getImageDataBySearchWithImageIdList_uuidList_completionHandler(
        Strings{"1", "2"}, std::nullopt,
        probe.with<std::optional<std::vector<std::shared_ptr<GlimmeraImageMetadata>>>>(
            [&](auto list) { images = list; }));
    ASSERT_TRUE(probe.latch.wait());
    ASSERT_FALSE(probe.error);
    ASSERT_TRUE(images);
    ASSERT_EQ(images->size(), 2u);  // the null is left out
    EXPECT_EQ(*(*images)[0]->astrometryData()->raDegrees(), 10.7);
    EXPECT_EQ((*images)[0]->isoTimestamp()->secondsSince1970, 1709672829);
    EXPECT_EQ(*(*images)[1]->path(), "/sd/2.fits");

    device.reply("GET", "/images/list", {200, R"(["a.fits", 7, null])"});
    std::optional<Strings> names;
    Probe listProbe;
    GlimmeraImagesApi(client).getImageListWithCompletionHandler(
        listProbe.with<std::optional<Strings>>([&](auto list) { names = list; }));
    ASSERT_TRUE(listProbe.latch.wait());
    EXPECT_EQ(names, (Strings{"a.fits", "7"}));

    device.reply("GET", "/system/wifi/visibleNetworks",
                 {200, R"([{"SSID": "Home", "band": "FIVEGHZ", "signal": -60, "secure": true}])"});
    std::shared_ptr<GlimmeraVisibleNetwork> network;
    Probe networkProbe;
    GlimmeraWifiApi(client).getVisibleNetworksWithCompletionHandler(
        networkProbe.with<std::optional<std::vector<std::shared_ptr<GlimmeraVisibleNetwork>>>>([&](auto list) {
            if (list && !list->empty()) network = list->front();
        }));
    ASSERT_TRUE(networkProbe.latch.wait());
    ASSERT_TRUE(network);
    EXPECT_EQ(*network->sSID(), "Home");
    EXPECT_EQ(network->band()->value(), 1);
    EXPECT_EQ(*network->signal(), -60);
    EXPECT_TRUE(network->secure());

    device.reply("GET", "/system/update/info", {200, R"({"available": true, "version": "2.1"})"});
    std::shared_ptr<GlimmeraSystemUpdateInfo> update;
    Probe updateProbe;
    GlimmeraUpdateApi(client).systemUpdateInfoWithCompletionHandler(
        updateProbe.with<std::shared_ptr<GlimmeraSystemUpdateInfo>>([&](auto info) { update = info; }));
    ASSERT_TRUE(updateProbe.latch.wait());
    ASSERT_TRUE(update);
    EXPECT_TRUE(update->available());
    EXPECT_EQ(*update->version(), "2.1");

    device.reply("GET", "/system/status", {200, R"({"wifi": {"connectedIpAddress": "10.0.0.9", "connectedSsid": "Home",
      "directMode": false, "band": "TWOFOURGHZ"}, "system": {"modelName": "Glimmera One", "serialNumber": "SN1"}})"});
    std::shared_ptr<GlimmeraSystemStatus> system;
    Probe systemProbe;
    GlimmeraSystemStatusApi(client).getSystemStatusWithCompletionHandler(
        systemProbe.with<std::shared_ptr<GlimmeraSystemStatus>>([&](auto s) { system = s; }));
    ASSERT_TRUE(systemProbe.latch.wait());
    ASSERT_TRUE(system);
    EXPECT_EQ(*system->wifi()->connectedSsid(), "Home");
    EXPECT_EQ(system->wifi()->band()->value(), 0);
    EXPECT_EQ(*system->system()->serialNumber(), "SN1");
}

TEST_F(GlimmeraResourceTest, InvalidModelsReachTheHandlerAsErrors)
{
    device.reply("PUT", "/camera/imagestack/snapshot", {200, R"({"imageId": "1", "uuid": "u1"})"});  // no "path"
    bool gotObject = true;
    Probe probe;
    GlimmeraCameraApi(client).cameraImageStackSnapshotWithCompletionHandler(
        probe.with<std::shared_ptr<GlimmeraImageMetadata>>([&](auto image) { gotObject = image != nullptr; }));
    ASSERT_TRUE(probe.latch.wait());
    ASSERT_TRUE(probe.error);
    EXPECT_EQ(probe.error->domain, GlimmeraModelErrorDomain);
    EXPECT_FALSE(gotObject);
}

const char* const kStatusReply = R"({
  "camera": {"subExposureTime": 10, "totalAccumulatedTime": 120.5, "currentTemp": -4.5, "gain": "LOW",
             "validTemps": [0, -5, -10], "validExposureTimes": [1, 2, 5]},
  "display": {"brightness": 80, "mode": "MONOCHROME"},
  "state": "IMAGE_STACK_RUNNING",
  "astrometry": {"timestamp": 1700000000, "errorInfo": {"errorCode": -3, "errorMessage": "no stars"}}
})";

TEST_F(GlimmeraResourceTest, StatusIsDecodedIntoItsModel)
{
    device.reply("GET", "/status", {200, kStatusReply});
    std::shared_ptr<GlimmeraStatus> status;
    Probe probe;
    GlimmeraStatusApi(client).getStatusWithCompletionHandler(
        probe.with<std::shared_ptr<GlimmeraStatus>>([&](std::shared_ptr<GlimmeraStatus> s) { status = std::move(s); }));
    ASSERT_TRUE(probe.latch.wait());
    ASSERT_FALSE(probe.error) << probe.error->message;
    ASSERT_TRUE(status);
    EXPECT_EQ(status->state()->value(), 2);
    EXPECT_EQ(status->camera()->gain()->value(), 1);
    EXPECT_EQ(*status->camera()->currentTemp(), -4.5);
    EXPECT_TRUE(status->camera()->saveRawFITS());  // absent: the model's initial value
    EXPECT_EQ(status->camera()->validTemps()->size(), 3u);
    EXPECT_EQ(status->display()->mode()->value(), 1);
    EXPECT_EQ(status->astrometry()->errorInfo()->errorCode()->value(), 2);
    EXPECT_EQ(status->locale(), nullptr);
    EXPECT_EQ(status->sdCard(), nullptr);
}

TEST_F(GlimmeraResourceTest, StatusErrorsReachTheHandlerAndANilHandlerStillSends)
{
    device.reply("GET", "/status", {503, R"({"errorCode":-1,"errorMessage":"busy"})"});
    Probe probe;
    bool gotObject = true;
    GlimmeraStatusApi(client).getStatusWithCompletionHandler(probe.with<std::shared_ptr<GlimmeraStatus>>(
        [&](std::shared_ptr<GlimmeraStatus> s) { gotObject = s != nullptr; }));
    ASSERT_TRUE(probe.latch.wait());
    ASSERT_TRUE(probe.error);
    EXPECT_EQ(probe.error->code, 503);
    EXPECT_FALSE(gotObject);

    device.reply("GET", "/status", {200, kStatusReply});
    const size_t before = device.requests().size();
    auto task = GlimmeraStatusApi(client).getStatusWithCompletionHandler(nullptr);
    ASSERT_NE(task, nullptr);
    // Nothing to wait on but the task's state; the bound is generous for a loaded machine.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (task->state() != GlimmeraHttpTask::State::Completed && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(device.requests().size(), before + 1);
}

TEST_F(GlimmeraResourceTest, DefaultHeadersOfConfigurationAndResource)
{
    configuration->setDefaultHeaderValue_forKey("config", "X-Shared");
    configuration->setDefaultHeaderValue_forKey("config-only", "X-Config");
    GlimmeraStatusApi api(client);
    auto& live = api.defaultHeaders();
    api.setDefaultHeaderValue_forKey("resource", "X-Shared");
    api.setDefaultHeaderValue_forKey("text/plain", "Accept");
    api.setDefaultHeaderValue_forKey("gone", "X-Removed");
    api.setDefaultHeaderValue_forKey(std::nullopt, "X-Removed");
    EXPECT_EQ(live.count("X-Shared"), 1u);  // the live table
    EXPECT_EQ(api.defaultHeaderForKey("X-Removed"), std::nullopt);
    Probe probe;
    api.astroCameraModeStartWithCompletionHandler(probe.handler());
    ASSERT_TRUE(probe.latch.wait());
    const auto sent = device.lastRequest();
    EXPECT_EQ(sent.header("X-Shared"), "resource");
    EXPECT_EQ(sent.header("X-Config"), "config-only");
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_FALSE(sent.hasHeader("X-Removed"));
}

}  // namespace
