// A telescope session on a chart view drawn on a headless surface (Berlin, now), with the alerts
// and sounds it asks for recorded, and the scripted LX200 mount that the session tests drive: it
// keeps a position of date, takes target and sync commands, slews at once (or answers a slew
// only after a delay) and can fall silent or refuse a slew as out of reach.
#pragma once

#include "AppCoreFixture.h"
#include "Lx200Mount.h"
#include "ReticlePixels.h"

#include <Calendars.h>
#include <CTelescope.h>
#include <EquipmentSettings.h>
#include <Frame.h>
#include <SkyMath.h>
#include <TelescopeSession.h>

#include <ZenitharaAppDelegate.h>

#include <erfa.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sessiontest {

constexpr double kArcminute = kDegree / 60;
constexpr double kLongitude = 13.4 * kDegree, kLatitude = 52.5 * kDegree;
// M31, J2000: 00h 42m 44.3s, +41 16' 09" (circumpolar at this latitude, so always above the horizon).
const double kM31Ra = (42 * 60 + 44.3) / 86400.0 * 2 * M_PI;
const double kM31Dec = (41 + 16 / 60.0 + 9 / 3600.0) * kDegree;

// A J2000 direction carried to the true equator and equinox of the date by ERFA.
inline void ErfaOfDate(double jd, double ra, double dec, double* outRa, double* outDec)
{
    double matrix[3][3], p[3], q[3];
    eraPnm06a(2400000.5, jd - 2400000.5, matrix);
    eraS2c(ra, dec, p);
    eraRxp(matrix, p, q);
    eraC2s(q, outRa, outDec);
    *outRa = eraAnp(*outRa);
}

// Pixels of the reticle's colour within radius of the J2000 direction's place in a new frame of
// the view, which is also written as test-output/<picture> to look at; -1 when there is no frame.
inline int ReticlePixelsNear(ui::Window& window, app::ChartView& view, CSkyDatabase* database, double ra, double dec,
                             const char* picture, int radius = 12)
{
    std::filesystem::create_directories(ZENITHARA_BINARY_DIR "/test-output");
    return reticletest::ReticlePixelsNear(window, view, database, ra, dec,
                                          std::string(ZENITHARA_BINARY_DIR "/test-output/") + picture, radius);
}

// The time this thread has stood ready to run while no processor was free, in milliseconds.
inline double RunQueueDelayMs()
{
    std::ifstream stats("/proc/thread-self/schedstat");
    unsigned long long running = 0, waiting = 0;
    if (!(stats >> running >> waiting)) return 0;
    return double(waiting) / 1e6;
}

// Runs Qt's event loop from start() until finished() answers true (at most limitMs) and answers
// the longest gap between two ticks of a 5 ms timer, less the thread's run-queue delay in the gap,
// in milliseconds: the longest time the window's thread ran or slept without turning its loop.
inline double LongestStall(const std::function<void()>& start, const std::function<bool()>& finished,
                           double limitMs = 10000)
{
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(5);
    QElapsedTimer clock;
    double last = 0, lastDelay = RunQueueDelayMs(), longest = 0;
    bool started = false;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6, delay = RunQueueDelayMs();
        longest = std::max(longest, (now - last) - (delay - lastDelay));
        last = now;
        lastDelay = delay;
        if ((started && finished()) || now > limitMs) loop.quit();
    });
    QTimer::singleShot(0, [&] {
        start();
        started = true;
    });
    clock.start();
    tick.start();
    loop.exec();
    return longest;
}

class SessionFixture : public appfixture::ChartViewFixture {
protected:
    void SetUp() override
    {
        ChartViewFixture::SetUp();
        if (IsSkipped()) return;
        chart()->setLocation(kLongitude, kLatitude, 0);
        chart()->setJulianDate(CurrentJulianDate());
        preset = app::EquipmentSettings::createDefaultEquipmentSettings();
        preset->setScopeTimeoutSecs(0.5);
        telescope = std::make_unique<CTelescope>();
        telescope->commLogFlags = 0;
        session = std::make_unique<app::TelescopeSession>(*telescope, *chart(), app::UserProfile::userProfile(),
                                                          [this] { return preset; });
        session->setAlertPresenter([this](const app::SessionAlert& a) { alerts.push_back(a); });
        session->setSoundPlayer([this](const std::string& name, float) { sounds.push_back(name); });
        session->setChartChangedHandler([this] {
            ++chartUpdates;
            view->setNeedsDisplay();
        });
    }
    void TearDown() override
    {
        if (session) session->disconnectScope();
        session.reset();
        ChartViewFixture::TearDown();
    }

    // The LX200 preset on the scripted mount.
    void useLx200(const Lx200Mount& mount) { UseLx200(*preset, mount); }
    // The INDI preset on a server's simulator telescope.
    void useIndi(uint16_t port, const char* device)
    {
        preset->initForINDI();
        preset->setDeviceCommIPAddress("127.0.0.1");
        preset->setDeviceCommPortNum(port);
        preset->setDeviceNameAlpacaINDI(device);
        preset->setScopeTimeoutSecs(5);
    }
    // Connects and waits (real time) for the attempt's end; the outcome is telError.
    int connect()
    {
        session->connectScope();
        EXPECT_TRUE(session->connectingScope());
        fnd::RunLoop::main().runUntil([this] { return !session->connectingScope(); }, 60);
        return session->telError();
    }
    // Waits (real time) until the go tos, syncs and screen commands queued have come back to the
    // main thread.
    void finishCommands()
    {
        fnd::RunLoop::main().runUntil(
            [this] { return session->commandsPending() == 0 && session->screenCommandsPending() == 0; }, 30);
        fnd::RunLoop::main().runUntilIdle();
    }
    // Runs a command on the session's link queue and waits (real time) until its result has
    // reached the main thread.
    int performAndWait(std::function<int(CTelescope&)> command)
    {
        std::optional<int> result;
        session->perform(std::move(command), nullptr, [&result](int r) { result = r; });
        fnd::RunLoop::main().runUntil([&result] { return result.has_value(); }, 30);
        return result.value_or(-1);
    }
    // One poll, waited for until its outcome has reached the main thread.
    void poll()
    {
        session->updateScope();
        fnd::RunLoop::main().runUntil([this] { return !session->pollPending(); }, 30);
        fnd::RunLoop::main().runUntilIdle();
    }
    std::pair<double, double> reticle() const { return {chart()->telescopeState().ra, chart()->telescopeState().dec}; }
    // Pixels of the reticle's colour within radius of the J2000 direction's place in a new frame.
    int reticlePixelsNear(double ra, double dec, const char* picture, int radius = 12)
    {
        return ReticlePixelsNear(*window, *view, sky.database(), ra, dec, picture, radius);
    }

    app::EquipmentSettings::Ptr preset;
    std::unique_ptr<CTelescope> telescope;
    std::unique_ptr<app::TelescopeSession> session;
    std::vector<app::SessionAlert> alerts;
    std::vector<std::string> sounds;
    int chartUpdates = 0;
};

}  // namespace sessiontest
