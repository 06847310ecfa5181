// The phone dock from the dock preset's telescope panel to tracking, on the dock's recorded night
// video (FFV1 decoded by GStreamer) played like a camera: the panel's connect asks to place the
// phone, "Needs Alignment" opens the setup assistant, its pages lead to calibration, the stacked
// video frame is dragged until a chosen star (the eyepiece's target) sits under the crosshair, and
// Done connects the dock telescope; the next solve then puts the telescope, and the chart's
// reticle (its pixels in a drawn frame), on that star. Pictures of every page and of the menu, by
// day and in night vision, go to build/pictures/dock/.
#include "DockFixture.h"
#include "MissingPeer.h"

#include <AppTheme.h>
#include <CradloCameraUtility.h>
#include <CrosshairView.h>
#include <DeviceCameraSource.h>
#include <DockFrames.h>
#include <KVNavigationController.h>
#include <KVThemeStyle.h>
#include <MediaPlayback.h>
#include <NightVisionPicture.h>
#include <ReticlePixels.h>
#include <ScopeControlViewController.h>
#include <ScreenPicture.h>
#include <SkyMath.h>
#include <SyntheticStarField.h>

#include <QPushButton>
#include <QWheelEvent>

#include <cstdlib>
#include <filesystem>

using namespace docktest;

namespace {

constexpr double kDeg = M_PI / 180;
const dockframes::Site kSite;
// The video's sky at its site is seen there with the Sun up (15:00 local time). 183 sidereal days
// later the same sidereal time falls at 03:00: the same attitude sees the same stars (precession
// and aberration move them by well under an arcminute), at night.
const double kNightJulianDate = kSite.julianDate + 183 * 0.99726957;
const std::string kPictures = ZENITHARA_BUILD_DIR "/pictures/dock/";

class CradloDockFlow : public DockFixture {
protected:
    void SetUp() override
    {
        video = std::string(ZENITHARA_BUILD_DIR) + "/dockvideo/DockNight.avi";
        if (!std::filesystem::exists(video)) SKIP_MISSING_PEER() << "the dock video is not recorded (target dockvideo)";
        setenv("QT_MEDIA_BACKEND", "gstreamer", 0);
        mediatest::UseRuntimeFolderInHome();
        DockFixture::SetUp();
        if (IsSkipped()) return;
        kit::KVThemeStyle::install(*qApp);
        chart()->setLocation(kSite.longitude, kSite.latitude, 0);
        chart()->setJulianDate(kNightJulianDate);
        fnd::RunLoop::main().useVirtualClock((kNightJulianDate - 2440587.5) * 86400);
        fnd::UserDefaults::standard().setInteger("NightExposure", 1);
        fnd::UserDefaults::standard().setString("CradloScopeModel", "Test Dock Model");
        recorded = app::DeviceCameraSource::makeForVideoFile(video);
        mode.reset();
        makeMode(recorded.get());
    }
    void TearDown() override
    {
        kit::AppTheme::setAppTheme(0);
        mode.reset();
        recorded.reset();
        QCoreApplication::processEvents();
        DockFixture::TearDown();
    }
    static starfield::FieldPlan Plan() { return dockframes::DockPlan(305 * kDeg, 40 * kDeg, 20 * kDeg, 50 * kDeg); }
    void picture(QWidget& widget, const std::string& name)
    {
        for (int theme : {0, kit::AppTheme::kNightVision}) {
            kit::AppTheme::setAppTheme(theme);
            QCoreApplication::processEvents();
            // The assistant's page is read and sanitised off the window's thread again in the new
            // theme's sheet: the night picture is taken once it has come.
            if (theme)
                mediatest::Pump([&] { return nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(widget)); }, 20);
            const std::string path = kPictures + name + (theme ? "-night" : "-day") + ".png";
            std::string error;
            EXPECT_TRUE(ui::ScreenPicture::write(widget, path, &error)) << error;
            if (theme) EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(widget))) << name;
        }
        kit::AppTheme::setAppTheme(0);
        QCoreApplication::processEvents();
    }

    std::string video;
    std::unique_ptr<app::DeviceCameraSource> recorded;
};

TEST_F(CradloDockFlow, FromThePanelThroughTheAssistantToTracking)
{
    const auto& catalog = starfield::DefaultCatalog(ZENITHARA_BUILD_DIR);
    ASSERT_FALSE(catalog.empty());
    const starfield::FieldPlan plan = Plan();
    const starfield::Field field = dockframes::RenderUpright(plan, catalog);
    // The eyepiece's target: a bright star well off the image centre.
    const starfield::TruthStar* target = nullptr;
    for (const starfield::TruthStar& star : field.stars)
        if (std::abs(star.x - 360) > 80 && std::abs(star.x - 360) < 250 && std::abs(star.y - 640) < 400) {
            target = &star;
            break;
        }
    ASSERT_TRUE(target);
    double targetRA = 0, targetDec = 0;
    starfield::PixelToSky(plan, field.scale, target->x, target->y, &targetRA, &targetDec);

    // The dock preset's panel: connect asks to place the phone, then asks about the alignment.
    launches = 1;
    std::vector<app::SessionAlert> sessionAlerts;
    session->setAlertPresenter([&sessionAlerts](const app::SessionAlert& a) { sessionAlerts.push_back(a); });
    app::ScopeControlViewController panel(
        *session, [this] { return preset; }, host.get(), host.get());
    app::ScopeControlViewController::ChartHooks hooks;
    hooks.toggleCradloTracking = [this] { mode->toggleCradloTracking(); };
    hooks.showCradloMenu = [this](QWidget* sender) { mode->showCradloMenu(sender); };
    panel.setChartHooks(std::move(hooks));
    panel.connectTouched();
    ASSERT_EQ(sessionAlerts.size(), 1u);
    ASSERT_EQ(sessionAlerts[0].actions.size(), 2u);
    sessionAlerts[0].actions[1].handler();
    ASSERT_TRUE(choose("Needs Alignment"));
    app::CradloViewController* s = screen();
    ASSERT_TRUE(s && s->isVisible());
    ASSERT_TRUE(s->showSetupAssistant()) << "the first launch walks the assistant";
    ASSERT_TRUE(mediatest::Pump([&] { return s->cradloCameraUtility()->status() == app::CradloCameraUtility::kIdle; }));

    // The six pages, then calibration on a stack of the video.
    for (int page = 0; page <= 5; ++page) {
        ASSERT_EQ(s->setupAssistantPage(), page);
        picture(*host, "setup-page-" + std::to_string(page));
        s->rightButton()->click();
    }
    ASSERT_TRUE(s->calibrating());
    app::CradloCameraUtility* utility = s->cradloCameraUtility();
    utility->setExposure(2, 0.5f);
    utility->capturePhoto();
    ASSERT_TRUE(mediatest::Pump(
        [&] { return utility->status() == app::CradloCameraUtility::kIdle && utility->stackedImage(); }));
    ASSERT_FALSE(s->imageView()->image().isNull());
    ASSERT_EQ(s->imageView()->image().size(), QSize(720, 1280));

    // The drag: the target under the crosshair.
    const QPointF wanted(target->x - 360, target->y - 640);
    const QPointF point = app::CradloPointForOffset(s->imageView()->size(), {720, 1280}, wanted);
    app::CradloImageScrollView* scroll = s->imageScrollView();
    scroll->setContentOffset(point + QPointF(s->imageView()->pos()) -
                             QPointF(scroll->width() / 2.0, scroll->height() / 2.0));
    const QPointF dragged = s->calcCalibrationOffset();
    EXPECT_NEAR(dragged.x(), wanted.x(), 1.5);
    EXPECT_NEAR(dragged.y(), wanted.y(), 1.5);
    picture(*host, "calibration");
    // The star is what the screen shows at the crosshair's centre: brighter than the sky around it.
    const auto starContrast = [scroll] {
        const QImage shown = ui::ScreenPicture::grab(*scroll);
        const QPoint centre(shown.width() / 2, shown.height() / 2);
        int brightest = 0, around = 0, samples = 0;
        for (int dy = -20; dy <= 20; ++dy)
            for (int dx = -20; dx <= 20; ++dx) {
                const int level = qGreen(shown.pixel(centre + QPoint(dx, dy)));
                if (std::abs(dx) <= 2 && std::abs(dy) <= 2) brightest = std::max(brightest, level);
                if (std::max(std::abs(dx), std::abs(dy)) >= 15) around += level, ++samples;
            }
        return brightest - around / samples;
    };
    EXPECT_GT(starContrast(), 15) << "the target star lies under the crosshair";
    const QPoint cross = s->crosshairView()->geometry().center();
    EXPECT_LE((cross - scroll->geometry().center()).manhattanLength(), 1);

    // Zoomed in by the wheel, the star stays under the crosshair and calibration reads the same
    // pixel there.
    QWheelEvent wheel(QPointF(10, 10), scroll->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 240), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(scroll, &wheel);
    ASSERT_GT(scroll->zoomScale(), 1.5);
    const QPointF offset = s->calcCalibrationOffset();
    EXPECT_NEAR(offset.x(), wanted.x(), 1.5);
    EXPECT_NEAR(offset.y(), wanted.y(), 1.5);
    EXPECT_GT(starContrast(), 15) << "zoomed, the target star lies under the crosshair";
    picture(*host, "calibration-zoomed");

    // The phone is held still where its camera sees the field.
    const std::array<double, 9> m = dockframes::SensorMatrix(kSite, plan, 2.1);
    app::DeviceAttitude still;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) still.m[row][column] = m[row * 3 + column];
    motion.setAttitude(still);

    // Done: stored, hidden, the alert, and the dock telescope connects.
    s->rightButton()->click();
    EXPECT_FALSE(s->isVisible());
    EXPECT_NEAR(fnd::UserDefaults::standard().floatForKey("CalibrationOffsetX"), offset.x(), 1e-3);
    ASSERT_TRUE(mediatest::Pump([&] { return !session->connectingScope(); }));
    ASSERT_TRUE(session->scopeOpen());
    EXPECT_TRUE(mode->isLumisightModeActive());
    closeAlerts();

    // Tracking: the motion readings start a capture that is solved behind the chart; the next
    // reading puts the telescope, and the chart's reticle, on the target star.
    utility->setFailurePause([](double) {});
    // The solver's limit is wall-clock time, which a loaded machine stretches; the test asks for
    // the solution, not its speed, and waits for it up to the test's own time limit.
    utility->setSolveTimeLimit(3600);
    utility->setExposure(2, 0.5f);
    ASSERT_TRUE(mediatest::Pump(
        [&] {
            fnd::RunLoop::main().runFor(app::CradloViewController::kMotionInterval);
            return utility->plateSolveSuccessCount() + utility->plateSolveFailCount() > 0;
        },
        240));
    ASSERT_EQ(utility->plateSolveSuccessCount(), 1);
    fnd::RunLoop::main().runFor(app::CradloViewController::kMotionInterval);
    EXPECT_TRUE(statusLine->text().startsWith("Telescope "))
        << "the dock's status on the chart screen: " << statusLine->text().toStdString();
    EXPECT_LT(AngularSeparationLonLat(utility->telescopeRA(), utility->telescopeDec(), targetRA, targetDec) / kDeg,
              0.1);
    // The chart, centred on the telescope, draws its reticle on the target star, in the dock's
    // colour of a found position. The chart takes the place the dock telescope reports, which takes
    // the solved place on the session's own thread: the test waits for both.
    ASSERT_TRUE(mediatest::Pump([&] {
        double ra = 0, dec = 0;
        telescope->getLastRaDec(&ra, &dec);
        return AngularSeparationLonLat(ra, dec, targetRA, targetDec) / kDeg < 0.1;
    })) << "the dock telescope reports the solved place";
    EXPECT_TRUE(mediatest::Pump([&] {
        fnd::RunLoop::main().runFor(app::CradloViewController::kMotionInterval);
        return AngularSeparationLonLat(chart()->telescopeState().ra, chart()->telescopeState().dec, targetRA,
                                       targetDec) /
                   kDeg <
               0.1;
    })) << "the chart's telescope is on the target";
    chart()->centerOnTelescope();
    EXPECT_EQ(chart()->style().telescopeColor[1], 1.0f) << "yellow or green: the position is found";
    EXPECT_GT(reticletest::ReticlePixelsNear(*window, *view, sky.database(), targetRA, targetDec,
                                             kPictures + "tracking-reticle.png", 12, chart()->style().telescopeColor),
              20);

    // The menu from the panel's "more" button, with its solving switches locked.
    mode->showCradloMenu(host.get());
    QWidget* menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "CradloMenu" && w->isVisible()) menu = w;
    ASSERT_TRUE(menu);
    QCoreApplication::processEvents();
    picture(*menu, "menu");
    menu->close();

    // The toggle ends tracking.
    mode->toggleCradloTracking();
    EXPECT_FALSE(session->scopeOpen());
}

}  // namespace
