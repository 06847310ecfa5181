// libFuzzer target over the smart telescope's messages: each input is one message as the socket
// delivers it, handled as the client handles it (parsed, stored in the status cache, announced to
// the handler) and read back through the records of every status the driver reads. Every call
// must return; the cache stays within its bounds; the client's own text of a message parses again.
#include "CTelescope.h"
#include "halcyon/CameraGetCameraInfoResponsePayload.h"
#include "halcyon/FocuserGetPositionLimitsResponsePayload.h"
#include "halcyon/FocuserGetStatusResponseNotificationPayload.h"
#include "halcyon/ImageServerGetStretchResponsePayload.h"
#include "halcyon/MountGetMountConfigResponsePayload.h"
#include "halcyon/MountGetStatusResponseNotificationPayload.h"
#include "halcyon/TaskControllerGetStatusResponseNotificationPayload.h"
#include "HalcyonClient.h"
#include "HalcyonDriver.h"
#include "HalcyonJson.h"
#include "HalcyonStatusCache.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    static CTelescope telescope;
    static int handled = 0;
    telescope.onHalcyonMessage = [](int, int, int, int, const std::string&, const std::string& json) {
        nlohmann::json again;
        if (!HalcyonParseJson(json, again)) Fail("the client's text of a message does not parse");
        handled++;
    };
    HalcyonHandleMessage(telescope, text);
    if (HalcyonStatusCache::shared().entryCount() > HalcyonStatusCache::kMaxEntries) Fail("cache past its bound");

    Halcyon::MountGetStatusResponseNotificationPayload mount;
    mount.loadLatest();
    Halcyon::TaskControllerGetStatusResponseNotificationPayload task;
    task.loadLatest();
    Halcyon::FocuserGetStatusResponseNotificationPayload focuser;
    focuser.loadLatest();
    Halcyon::FocuserGetPositionLimitsResponsePayload limits;
    limits.parseText(text);
    Halcyon::CameraGetCameraInfoResponsePayload camera;
    camera.parseText(text);
    Halcyon::ImageServerGetStretchResponsePayload stretch;
    stretch.parseText(text);
    Halcyon::MountGetMountConfigResponsePayload config;
    config.parseText(text);
    // Now and then the cache starts again, as a new connection does.
    if (handled % 4096 == 0) HalcyonClearCache();
    return 0;
}
