// The phone dock's alignment screen and its mode on the chart: the page table with and without
// the setup assistant, the assistant's first-launches rule, calibration by dragging the image
// under the crosshair and Done, the tracking toggle, install, show and hide, the recommended
// objects' highlight and selection rules, the quick start and the Moon warning, and the menu.
#include "DockFixture.h"

#include <ChartView.h>
#include <CradloAlignment.h>
#include <CradloCameraUtility.h>
#include <CradloMenuViewController.h>
#include <CrosshairView.h>
#include <CSkyDatabase.h>
#include <KVSwitch.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>
#include <ScopeControlViewController.h>
#include <Settings.h>
#include <SkyObjects.h>
#include <SwitchedTableViewCell.h>

#include <QLabel>
#include <QNativeGestureEvent>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <cstring>
#include <memory>

using namespace docktest;

namespace {

using Action = app::CradloPages::Action;

// ---- Pages -------------------------------------------------------------------------------------

TEST(CradloPages, PageTableWithAndWithoutTheAssistant)
{
    struct Step {
        bool next;  // else Back
        Action action;
        bool calibrating;
        int page;
        const char *right, *left;
    };
    // Without the assistant: the camera page and calibration.
    app::CradloPages plain;
    plain.set(false, 0);
    EXPECT_EQ(plain.page(), 2) << "without the assistant the page is always 2";
    const Step withoutSteps[] = {{true, Action::kNone, true, 2, "Done", "Back"},
                                 {false, Action::kNone, false, 2, "Next", "Cancel"},
                                 {true, Action::kNone, true, 2, "Done", "Back"},
                                 {true, Action::kCalibrate, true, 2, "Done", "Back"},
                                 {false, Action::kNone, false, 2, "Next", "Cancel"},
                                 {false, Action::kHideAndUninstall, false, 2, "Next", "Cancel"}};
    for (const Step& s : withoutSteps) {
        SCOPED_TRACE(testing::Message() << (s.next ? "Next" : "Back") << " to page " << s.page);
        EXPECT_EQ(s.next ? plain.next() : plain.back(), s.action);
        EXPECT_EQ(plain.calibrating(), s.calibrating);
        EXPECT_EQ(plain.page(), s.page);
        EXPECT_STREQ(plain.texts().right, s.right);
        EXPECT_STREQ(plain.texts().left, s.left);
    }

    // With it: pages 0 to 5, calibration as page 6, Back down to page 0 whose left button cancels.
    app::CradloPages assistant;
    assistant.setShowSetupAssistant(true);
    assistant.set(false, 0);
    EXPECT_STREQ(assistant.texts().left, "Cancel");
    for (int page = 1; page <= 5; ++page) {
        EXPECT_EQ(assistant.next(), Action::kNone);
        EXPECT_FALSE(assistant.calibrating());
        EXPECT_EQ(assistant.page(), page);
        EXPECT_EQ(assistant.texts().helpPage, page);
        EXPECT_STREQ(assistant.texts().left, "Back");
    }
    EXPECT_STREQ(assistant.texts().info, "Align Camera View To Telescope View");
    assistant.next();
    EXPECT_TRUE(assistant.calibrating());
    EXPECT_EQ(assistant.page(), 6);
    EXPECT_STREQ(assistant.texts().right, "Done");
    EXPECT_STREQ(assistant.texts().info, "Drag image to align crosshairs with eyepiece view");
    EXPECT_EQ(assistant.back(), Action::kNone);
    EXPECT_FALSE(assistant.calibrating());
    EXPECT_EQ(assistant.page(), 5);
    for (int page = 4; page >= 0; --page) EXPECT_EQ(assistant.back(), Action::kNone) << page;
    EXPECT_EQ(assistant.page(), 0);
    EXPECT_STREQ(assistant.texts().left, "Cancel");
    EXPECT_STREQ(assistant.texts().info, "Place Phone on Lumisight Dock");
    EXPECT_EQ(assistant.back(), Action::kHideAndUninstall);
    // The camera shows on page 2 only (and while calibrating).
    for (int page = 0; page <= 5; ++page) {
        assistant.set(false, page);
        EXPECT_EQ(assistant.cameraViewOn(), page == 2) << page;
    }
}

TEST(CradloPages, ImageGeometryAndOffsets)
{
    // A 720 x 1280 stack in a 390-point-wide view: 693 points high, twice that while calibrating
    // with the image centred, and a 9:16 frame before any stack.
    const app::CradloImageLayout camera = app::CradloLayoutImage(390, {720, 1280}, false);
    EXPECT_EQ(camera.content, QSizeF(390, 693));
    EXPECT_EQ(camera.image, QRectF(0, 0, 390, 693));
    const app::CradloImageLayout calibrating = app::CradloLayoutImage(390, {720, 1280}, true);
    EXPECT_EQ(calibrating.content, QSizeF(780, 1386));
    EXPECT_EQ(calibrating.image, QRectF(195, 347, 390, 693)) << "346.5 rounds away from zero";
    EXPECT_NEAR(app::CradloLayoutImage(390, {}, false).content.height(), 693.33, 0.01);
    EXPECT_EQ(app::CradloScrollViewWidth({}, 640, false), 360);
    EXPECT_EQ(app::CradloScrollViewWidth({720, 1280}, 640, true), 360);

    // The aspect-fit offsets: the view's corners are half the image from its centre; no image
    // gives (0, 0), never a division by an infinite scale.
    const QSizeF view(390, 693);
    EXPECT_EQ(app::CradloCalibrationOffset(view, {720, 1280}, {195, 346.5}), QPointF(0, 0));
    const QPointF corner = app::CradloCalibrationOffset(view, {720, 1280}, {0, 0});
    EXPECT_NEAR(corner.x(), -360, 0.5);
    EXPECT_NEAR(corner.y(), -639.7, 0.5);
    EXPECT_EQ(app::CradloCalibrationOffset(view, {}, {0, 0}), QPointF(0, 0));
    const QPointF back = app::CradloPointForOffset(view, {720, 1280}, {100, -200});
    const QPointF again = app::CradloCalibrationOffset(view, {720, 1280}, back);
    EXPECT_NEAR(again.x(), 100, 1e-9);
    EXPECT_NEAR(again.y(), -200, 1e-9);
}

// ---- The screen --------------------------------------------------------------------------------

class CradloScreen : public DockFixture {
protected:
    // A 720 x 1280 grey image with a bright dot at (x, y).
    static QImage dotImage(int x, int y)
    {
        QImage image(720, 1280, QImage::Format_ARGB32);
        image.fill(QColor(20, 20, 20));
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) image.setPixelColor(x + dx, y + dy, Qt::white);
        return image;
    }
    // The screen presented on a dot image and put into calibration.
    app::CradloViewController* calibratingOnADot()
    {
        mode->showCradloViewController(true);
        app::CradloViewController* s = screen();
        s->showImage(dotImage(100, 200));
        s->rightButton()->click();
        EXPECT_TRUE(s->calibrating());
        return s;
    }
    // A mouse drag on the view, pressed at one point and released at the other.
    static void mouseDrag(QWidget* view, QPoint from, QPoint to)
    {
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    }
};

TEST_F(CradloScreen, AssistantWithinTheFirstThreeLaunchesOnlyForTheRunsFirstScreen)
{
    struct Case {
        long long launches;
        bool always;
        bool first, second;
    } cases[] = {{1, false, true, false},
                 {3, false, true, false},
                 {3, true, true, true},
                 {4, false, false, false},
                 {4, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.launches << " launches, always " << c.always);
        app::CradloViewController::forgetFirstLoad();
        launches = c.launches;
        fnd::UserDefaults::standard().setBool("AlwaysShowSetupAssistant", c.always);
        mode->installCradloViewController();
        EXPECT_EQ(screen()->showSetupAssistant(), c.first);
        mode->uninstallCradloViewController();
        mode->installCradloViewController();
        EXPECT_EQ(screen()->showSetupAssistant(), c.second);
        mode->uninstallCradloViewController();
    }
}

TEST_F(CradloScreen, ButtonsWalkThePagesAndCancelUninstalls)
{
    fnd::UserDefaults::standard().setBool("AlwaysShowSetupAssistant", true);
    mode->showCradloViewController(true);
    app::CradloViewController* s = screen();
    ASSERT_TRUE(s && s->isVisible());
    EXPECT_EQ(s->setupAssistantPage(), 0);
    EXPECT_EQ(s->leftButton()->text(), "Cancel");
    EXPECT_EQ(s->helpPageShown(), "Setup0.html");
    EXPECT_TRUE(s->webView()->isVisible());
    EXPECT_FALSE(s->imageScrollView()->isVisible());
    s->rightButton()->click();
    s->rightButton()->click();
    EXPECT_EQ(s->setupAssistantPage(), 2);
    EXPECT_EQ(s->infoLabel()->text(), "Center Camera Over Mirror");
    EXPECT_FALSE(s->webView()->isVisible()) << "the camera replaces the help page";
    EXPECT_TRUE(s->imageScrollView()->isVisible());
    EXPECT_TRUE(s->longExposureSwitch()->isVisible());
    EXPECT_FALSE(s->crosshairView()->isVisible());
    for (int i = 0; i < 4; ++i) s->rightButton()->click();
    EXPECT_TRUE(s->calibrating());
    EXPECT_TRUE(s->crosshairView()->isVisible());
    s->leftButton()->click();
    EXPECT_EQ(s->setupAssistantPage(), 5);
    EXPECT_EQ(s->helpPageShown(), "Setup5.html");

    // Without the assistant the left button of the camera page cancels: hidden, then uninstalled
    // once the dismissal is done, with the settings restored.
    controller->settings()->preventAutoLock = false;
    mode->uninstallCradloViewController();
    fnd::UserDefaults::standard().setBool("AlwaysShowSetupAssistant", false);
    mode->showCradloViewController(true);
    ASSERT_EQ(screen()->setupAssistantPage(), 2);
    EXPECT_TRUE(controller->settings()->preventAutoLock);
    EXPECT_EQ(screen()->leftButton()->text(), "Cancel");
    screen()->leftButton()->click();
    EXPECT_FALSE(mode->cradloCameraVisible());
    ASSERT_TRUE(mode->cradloViewController()) << "uninstalled only after the dismissal";
    EXPECT_FALSE(screen()->isVisible());
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(mode->cradloViewController());
    EXPECT_FALSE(controller->cradloViewInstalled());
    EXPECT_FALSE(controller->settings()->preventAutoLock);
    EXPECT_TRUE(controller->settings()->allowRotation);
}

TEST_F(CradloScreen, DraggingByTheFullMarginGivesHalfTheImage)
{
    app::CradloViewController* s = calibratingOnADot();
    app::CradloImageScrollView* scroll = s->imageScrollView();
    EXPECT_EQ(scroll->contentSize().width(), 2 * scroll->width());

    // A drag to the far corners (the view keeps the content inside it).
    struct Case {
        QPointF contentOffset;
        double x, y;
    } cases[] = {{{0, 0}, -360, -640}, {{1e6, 1e6}, 360, 640}};
    for (const Case& c : cases) {
        scroll->setContentOffset(c.contentOffset);
        const QPointF offset = s->calcCalibrationOffset();
        EXPECT_NEAR(offset.x(), c.x, 2.5) << c.contentOffset.x();
        EXPECT_NEAR(offset.y(), c.y, 2.5) << c.contentOffset.y();
    }

    // The mouse drags the image: moving it right and down by d brings the pixel d / scale left and
    // up of the old one under the crosshair.
    scroll->setContentOffset({scroll->width() / 2.0, scroll->height() / 2.0});
    const QPointF before = s->calcCalibrationOffset();
    const double scale = std::min(s->imageView()->width() / 720.0, s->imageView()->height() / 1280.0);
    mouseDrag(scroll, QPoint(100, 100), QPoint(130, 140));
    const QPointF after = s->calcCalibrationOffset();
    EXPECT_NEAR(after.x() - before.x(), -30 / scale, 1e-6);
    EXPECT_NEAR(after.y() - before.y(), -40 / scale, 1e-6);

    // Done stores what lies under the crosshair, with the date, and the screen scrolls back to it
    // when calibration opens again.
    s->rightButton()->click();
    const float storedX = fnd::UserDefaults::standard().floatForKey("CalibrationOffsetX");
    const float storedY = fnd::UserDefaults::standard().floatForKey("CalibrationOffsetY");
    EXPECT_NEAR(storedX, after.x(), 1e-3);
    EXPECT_NEAR(storedY, after.y(), 1e-3);
    EXPECT_TRUE(app::CradloViewController::getLastCalibrationDate(fnd::UserDefaults::standard()));
    fnd::RunLoop::main().runUntilIdle();
    closeAlerts();
    mode->showCradloViewController(true);
    s->rightButton()->click();
    ASSERT_TRUE(s->calibrating());
    EXPECT_NEAR(s->calcCalibrationOffset().x(), storedX, 1.0 / scale);
    EXPECT_NEAR(s->calcCalibrationOffset().y(), storedY, 1.0 / scale);
}

// The image zooms about the crosshair by the wheel, a two-finger pinch and a touchpad's pinch,
// within 1 to 4 times: the pixel under the crosshair stays, a drag moves the image by fewer of its
// pixels, Done stores the pixel under the crosshair, and calibration opens again unzoomed.
TEST_F(CradloScreen, ZoomKeepsThePixelUnderTheCrosshairAndCalibrationReadsTheDrag)
{
    app::CradloViewController* s = calibratingOnADot();
    app::CradloImageScrollView* scroll = s->imageScrollView();
    scroll->setContentOffset({scroll->width() * 0.3, scroll->height() * 0.6});
    const QPointF start = s->calcCalibrationOffset();
    const double fit = std::min(s->imageView()->width() / 720.0, s->imageView()->height() / 1280.0);
    const QPointF centre(scroll->width() / 2.0, scroll->height() / 2.0);
    // The image view's frame is whole points: the pixel under the crosshair stays within one point.
    const auto expectStill = [&](const char* how) {
        const double tolerance = 1.5 / (fit * scroll->zoomScale());
        EXPECT_NEAR(s->calcCalibrationOffset().x(), start.x(), tolerance) << how;
        EXPECT_NEAR(s->calcCalibrationOffset().y(), start.y(), tolerance) << how;
    };

    // The wheel, pointed anywhere, zooms about the crosshair: two notches in, 1.25 each.
    const auto wheel = [&](int notches) {
        QWheelEvent event(QPointF(20, 30), scroll->mapToGlobal(QPointF(20, 30)), {}, QPoint(0, 120 * notches),
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll, &event);
    };
    wheel(2);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1.5625);
    EXPECT_NEAR(s->imageView()->width(), scroll->width() * 1.5625, 1) << "the image grows with the zoom";
    expectStill("wheel");

    // Two fingers moving apart to twice their distance double the zoom.
    const std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
    QTest::touchEvent(scroll, touchScreen.get()).press(0, QPoint(100, 200)).press(1, QPoint(140, 200));
    QTest::touchEvent(scroll, touchScreen.get()).move(0, QPoint(80, 200)).move(1, QPoint(160, 200));
    QTest::touchEvent(scroll, touchScreen.get()).release(0, QPoint(80, 200)).release(1, QPoint(160, 200));
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 3.125);
    expectStill("pinch");

    // A touchpad's pinch out by a half, then the limits.
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, centre, centre,
                              scroll->mapToGlobal(centre), -0.5, {});
    QApplication::sendEvent(scroll, &pinch);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1.5625);
    expectStill("touchpad");
    wheel(20);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), app::CradloImageScrollView::kMaximumZoom);
    expectStill("at the largest zoom");
    wheel(-3);
    const double zoom = scroll->zoomScale();
    EXPECT_DOUBLE_EQ(zoom, 4 / std::pow(1.25, 3));

    // A drag moves the image under the crosshair by its points over the zoomed scale, and Done
    // stores the pixel it leaves there.
    mouseDrag(scroll, QPoint(100, 100), QPoint(130, 140));
    const QPointF dragged = s->calcCalibrationOffset();
    EXPECT_NEAR(dragged.x() - start.x(), -30 / (fit * zoom), 2 / (fit * zoom));
    EXPECT_NEAR(dragged.y() - start.y(), -40 / (fit * zoom), 2 / (fit * zoom));
    // One finger drags as the mouse does.
    QTest::touchEvent(scroll, touchScreen.get()).press(0, QPoint(100, 100));
    QTest::touchEvent(scroll, touchScreen.get()).move(0, QPoint(70, 60));
    QTest::touchEvent(scroll, touchScreen.get()).release(0, QPoint(70, 60));
    EXPECT_NEAR(s->calcCalibrationOffset().x() - dragged.x(), 30 / (fit * zoom), 2 / (fit * zoom));
    EXPECT_NEAR(s->calcCalibrationOffset().y() - dragged.y(), 40 / (fit * zoom), 2 / (fit * zoom));
    const QPointF under = s->calcCalibrationOffset();
    s->rightButton()->click();
    EXPECT_NEAR(fnd::UserDefaults::standard().floatForKey("CalibrationOffsetX"), under.x(), 1e-3);
    EXPECT_NEAR(fnd::UserDefaults::standard().floatForKey("CalibrationOffsetY"), under.y(), 1e-3);
    fnd::RunLoop::main().runUntilIdle();
    closeAlerts();
    mode->showCradloViewController(true);
    s->rightButton()->click();
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1);
    EXPECT_NEAR(s->calcCalibrationOffset().x(), under.x(), 1 / fit);
    EXPECT_NEAR(s->calcCalibrationOffset().y(), under.y(), 1 / fit);
}

TEST_F(CradloScreen, DoneStoresHidesAndConnectsWhenAsked)
{
    fnd::UserDefaults::standard().setDouble("CalibrationOffsetX", 5);
    controller->timeFlowForwardTapped();
    ASSERT_TRUE(controller->isTimeFlowTimerRunning());
    mode->showCradloViewController(true);
    app::CradloViewController* s = screen();
    s->setNeedsConnect(true);
    s->rightButton()->click();
    ASSERT_TRUE(s->calibrating());

    // No image yet: the offset is (0, 0) (the aspect-fit scale of no image is infinite).
    s->rightButton()->click();
    EXPECT_EQ(fnd::UserDefaults::standard().floatForKey("CalibrationOffsetX"), 0);
    EXPECT_EQ(fnd::UserDefaults::standard().floatForKey("CalibrationOffsetY"), 0);
    EXPECT_FALSE(s->calibrating());
    EXPECT_EQ(s->setupAssistantPage(), 2);
    EXPECT_FALSE(s->isVisible());
    EXPECT_TRUE(mode->cradloViewController()) << "calibration keeps the dock mode";
    EXPECT_FALSE(controller->isTimeFlowTimerRunning());
    EXPECT_TRUE(session->connectingScope() || session->scopeOpen());
    EXPECT_FALSE(visibleAlert()) << "the alert follows the dismissal";
    fnd::RunLoop::main().runUntilIdle();
    kit::KVAlertController* alert = visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(QTextDocumentFragment::fromHtml(alert->text()).toPlainText(), "Ready to locate objects");
    EXPECT_TRUE(alert->informativeText().contains("Wait for red bullseye to turn yellow"));
    closeAlerts();

    // The connection clears the request: a later Done does not connect again.
    fnd::RunLoop::main().runUntil([this] { return !session->connectingScope(); }, 60);
    ASSERT_TRUE(session->scopeOpen());
    EXPECT_FALSE(s->needsConnect());
}

// ---- The chart's dock mode ----------------------------------------------------------------------

TEST_F(CradloScreen, TrackingToggle)
{
    // Telescope open: the toggle disconnects at once with the sound, asking nothing.
    connectTelescope();
    EXPECT_TRUE(mode->isLumisightModeActive());
    mode->toggleCradloTracking();
    EXPECT_FALSE(session->scopeOpen());
    EXPECT_FALSE(visibleAlert());
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].first, "ScopeDisconnect.caf");
    EXPECT_EQ(sounds[0].second, 1.0f);

    // Closed: "Needs Alignment" installs (start-up, settings saved, the dock model's indicators)
    // and presents page 0.
    fnd::UserDefaults::standard().setString("CradloScopeModel", "Lumisight Explorer 700");
    fnd::UserDefaults::standard().setBool("AlwaysShowSetupAssistant", true);
    controller->settings()->preventAutoLock = false;
    controller->settings()->allowRotation = true;
    mode->toggleCradloTracking();
    kit::KVAlertController* alert = visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(QTextDocumentFragment::fromHtml(alert->text()).toPlainText(), "Lumisight");
    EXPECT_EQ(alert->actionTitles(), QStringList({"Still Aligned", "Needs Alignment", "Cancel"}));
    ASSERT_TRUE(choose("Needs Alignment"));
    ASSERT_TRUE(screen());
    EXPECT_TRUE(screen()->isVisible());
    EXPECT_TRUE(mode->cradloCameraVisible());
    EXPECT_EQ(screen()->setupAssistantPage(), 0);
    EXPECT_TRUE(screen()->needsConnect());
    EXPECT_TRUE(screen()->motionTimerRunning());
    EXPECT_TRUE(controller->settings()->preventAutoLock);
    EXPECT_FALSE(controller->settings()->allowRotation);
    EXPECT_FALSE(mode->cradloPreventAutoLock());
    EXPECT_TRUE(mode->cradloAllowRotation());
    EXPECT_NEAR(telescope->telescopeFields[0].width * 180 / M_PI, 1.357142857, 1e-5);
    EXPECT_STREQ(telescope->telescopeFields[2].label, "5.0°");
    // The connection asked for starts once the dock camera is configured, and clears the request.
    ASSERT_TRUE(
        fnd::RunLoop::main().runUntil([this] { return !session->connectingScope() && session->scopeOpen(); }, 60));
    EXPECT_FALSE(screen()->needsConnect());

    // Showing again installs nothing new; hiding keeps the screen.
    app::CradloViewController* first = screen();
    mode->showCradloViewController(true);
    EXPECT_EQ(screen(), first);
    mode->showCradloViewController(false);
    EXPECT_EQ(screen(), first);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(mode->cradloCameraVisible());

    // "Still Aligned" stops time flow and connects without touching the screen.
    mode->toggleCradloTracking();
    ASSERT_FALSE(session->scopeOpen());
    controller->timeFlowForwardTapped();
    mode->toggleCradloTracking();
    ASSERT_TRUE(choose("Still Aligned"));
    EXPECT_FALSE(controller->isTimeFlowTimerRunning());
    EXPECT_TRUE(session->connectingScope() || session->scopeOpen());
    EXPECT_FALSE(first->isVisible());
}

TEST_F(CradloScreen, MotionReadingsReachTheEngine)
{
    mode->installCradloViewController();
    app::DeviceAttitude attitude;
    attitude.m = {{{0, 1, 0}, {-0.6, 0, 0.8}, {0.8, 0, 0.6}}};
    motion.setAttitude(attitude);
    fnd::RunLoop::main().runFor(app::CradloViewController::kMotionInterval * 2);
    EXPECT_TRUE(std::isfinite(screen()->cradloCameraUtility()->telescopeRA()));
    mode->uninstallCradloViewController();
}

TEST_F(CradloScreen, WithoutACameraTheToggleGivesTheReason)
{
    struct NoCamera : app::SyntheticCameraSource {
        bool hasCamera() const override { return false; }
    } noCamera;
    app::CradloChartMode::Services s;
    s.controller = controller.get();
    s.session = session.get();
    s.camera = &noCamera;
    s.motion = &motion;
    app::CradloChartMode bare(std::move(s), fnd::UserDefaults::standard());
    EXPECT_FALSE(bare.unavailableReason().empty());
    bare.toggleCradloTracking();
    fnd::RunLoop::main().runUntilIdle();
    kit::KVAlertController* alert = visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->informativeText().toStdString(), bare.unavailableReason());
    EXPECT_FALSE(alert->actionTitles().contains("Needs Alignment"));
    closeAlerts();
    EXPECT_FALSE(bare.cradloViewController());
    EXPECT_TRUE(mode->unavailableReason().empty());
}

// The telescope panel of a dock preset offers its connect button disabled where the machine has
// no camera, its tip the reason (shown when the pointer rests on it, disabled or not); a machine
// with a camera, another preset and an open dock telescope get it enabled.
TEST_F(CradloScreen, ThePanelsDockButtonIsDisabledWithTheReasonWithoutACamera)
{
    struct NoCamera : app::SyntheticCameraSource {
        bool hasCamera() const override { return false; }
    } noCamera;
    mode.reset();
    makeMode(&noCamera);
    const std::string reason = mode->unavailableReason();
    ASSERT_FALSE(reason.empty());
    app::ScopeControlViewController panel(
        *session, [this] { return preset; }, host.get(), host.get());
    app::ScopeControlViewController::ChartHooks hooks;
    hooks.toggleCradloTracking = [this] { mode->toggleCradloTracking(); };
    hooks.cradloUnavailableReason = [this] { return mode->unavailableReason(); };
    panel.setChartHooks(std::move(hooks));
    panel.show();
    QPushButton* button = panel.connectButton();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip().toStdString(), reason);
    QHelpEvent hover(QEvent::ToolTip, button->rect().center(), button->mapToGlobal(button->rect().center()));
    QApplication::sendEvent(button, &hover);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(), reason);
    QToolTip::hideText();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(visibleAlert()) << "a disabled button asks nothing";

    // Another preset on the same machine connects as ever.
    preset = app::EquipmentSettings::createDefaultEquipmentSettings();
    preset->initForOther();
    panel.updateScopeController();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(button->toolTip().isEmpty());

    // A machine with a camera: the dock preset's button is enabled.
    preset = app::EquipmentSettings::createDefaultEquipmentSettings();
    preset->initForLumisightExplorer();
    panel.updateScopeController();
    EXPECT_FALSE(button->isEnabled());
    mode.reset();
    makeMode();
    panel.updateScopeController();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(button->toolTip().isEmpty());
}

// ---- Recommended objects -----------------------------------------------------------------------

class CradloHighlights : public DockFixture {
protected:
    void SetUp() override
    {
        recommended = [this](SkyObjectID* ids, int capacity) {
            const int n = std::min(capacity, int(list.size()));
            std::copy(list.begin(), list.begin() + n, ids);
            return n;
        };
        DockFixture::SetUp();
    }
    SkyObjectID find(const char* name)
    {
        SkyObjectID id{};
        EXPECT_EQ(sky.database()->searchByText(name, &id, 1), 1) << name;
        return id;
    }
    // Moves the chart's date until the selection stands at the altitude (rising), within 0.2°.
    bool setSelectionAltitude(double degrees)
    {
        CSkyChart* c = chart();
        const SkyObjectID selected = c->selectedObjectID();
        auto altitudeAt = [c, &selected](double jd) {
            c->setJulianDate(jd);
            c->setSelectedObject(&selected);
            return c->editableMechanics().altitude(c->selectedObject()) * 180 / M_PI;
        };
        const double start = c->mechanics().julianDate();
        for (double jd = start; jd < start + 1.5; jd += 5.0 / 1440) {
            if (altitudeAt(jd) <= degrees && altitudeAt(jd + 5.0 / 1440) > degrees) {
                altitudeAt(jd + 2.5 / 1440);
                return std::abs(c->editableMechanics().altitude(c->selectedObject()) * 180 / M_PI - degrees) < 1;
            }
        }
        return false;
    }
    std::vector<SkyObjectID> list;
};

TEST_F(CradloHighlights, SelectionRules)
{
    SkyObjectID sun{}, moon{}, unresolved{};
    MakeSunSkyObjectID(&sun);
    MakeMoonSkyObjectID(&moon);
    const SkyObjectID jupiter = find("Jupiter"), mars = find("Mars");
    unresolved = mars;
    unresolved.file = 7, unresolved.region = 99999, unresolved.index = 12345;
    list = {moon, unresolved, sun, mars, jupiter};

    struct Case {
        const char* what;
        const SkyObjectID* selected;  // null: nothing selected
        double altitude;  // of the selection; NaN: leave it
        bool force;
        bool changes;
    } cases[] = {{"the Sun selected", &sun, NAN, false, true},
                 {"nothing selected", nullptr, NAN, false, false},
                 {"nothing selected, forced", nullptr, NAN, true, true},
                 {"Jupiter at 30 degrees", &jupiter, 30, false, false},
                 {"Jupiter at 30 degrees, forced", &jupiter, 30, true, true},
                 {"Jupiter at 15 degrees", &jupiter, 15, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkyObjectID none{};
        ClearSkyObjectID(&none);
        chart()->setSelectedObject(c.selected ? c.selected : &none);
        if (!std::isnan(c.altitude)) ASSERT_TRUE(setSelectionAltitude(c.altitude));
        list = {moon, unresolved, sun, mars, jupiter};
        EXPECT_EQ(mode->highlightCradloObjectList(c.force), c.changes);
        // Every record is highlighted, the unresolved one under its fallback name.
        ASSERT_EQ(chart()->highlightedCount(), int(list.size()));
        EXPECT_STRNE(chart()->highlightedObjectID(1).name, "");
        EXPECT_TRUE(chart()->document().showHighlightedObjectCircles);
        EXPECT_FALSE(chart()->showHighlightBadges());
        if (c.changes) {
            // The first record neither the Sun nor the Moon that resolves: Mars.
            EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &mars));
        } else if (c.selected) {
            EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), c.selected));
        }
    }

    // An empty list: no highlights and the selection stays.
    chart()->setSelectedObject(&sun);
    list.clear();
    EXPECT_FALSE(mode->highlightCradloObjectList(true));
    EXPECT_EQ(chart()->highlightedCount(), 0);
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &sun));
}

// ---- Quick start and Moon warning ---------------------------------------------------------------

TEST_F(CradloScreen, QuickStartAndMoonWarningAtMostOncePerRun)
{
    launches = 2;
    mode->showLumisightExplorerQuickStart();
    EXPECT_TRUE(app::CradloChartMode::quickStartShownInRun());
    EXPECT_EQ(announcementChecks, 0) << "skipped while the quick start is presented";
    EXPECT_FALSE(app::CradloChartMode::moonWarningShownInRun()) << "never in the call that showed the quick start";
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "CradloQuickStart") w->close();
    fnd::RunLoop::main().runUntilIdle();
    mode->showLumisightExplorerQuickStart();
    EXPECT_EQ(announcementChecks, 1);
    bool quickStartAgain = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        quickStartAgain |= w->objectName() == "CradloQuickStart" && w->isVisible();
    EXPECT_FALSE(quickStartAgain);
    const bool moonUp = chart()->objectInfo().isMoonWellPlaced();
    EXPECT_EQ(app::CradloChartMode::moonWarningShownInRun(), moonUp);
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(visibleAlert() != nullptr, moonUp);
    closeAlerts();
    mode->showLumisightExplorerQuickStart();
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(visibleAlert()) << "the Moon warning shows once per run";
}

// ---- Menu --------------------------------------------------------------------------------------

TEST_F(CradloScreen, MenuRowsLockWhileInstalled)
{
    bool installed = false;
    app::CradloMenuViewController menu(fnd::UserDefaults::standard(), [&installed] { return installed; });
    ASSERT_EQ(menu.mainTable()->rowCount(), int(app::CradloMenuViewController::kRowCount));
    const char* labels[] = {"Camera Setup Assistant", "Quick Start Tutorial", "Save Images & Logs", "Store Demo Mode"};
    for (int row = 0; row < 4; ++row) EXPECT_EQ(menu.cellAtRow(row)->textLabel()->text(), labels[row]);
    auto switchAt = [&menu](int row) { return dynamic_cast<kit::SwitchedTableViewCell*>(menu.cellAtRow(row)); };
    ASSERT_TRUE(switchAt(2) && switchAt(3));
    EXPECT_TRUE(switchAt(2)->enabled());
    switchAt(3)->setChecked(true);
    EXPECT_TRUE(fnd::UserDefaults::standard().boolForKey("FakePlateSolve"));
    installed = true;
    menu.updateTable();
    for (int row : {2, 3}) EXPECT_FALSE(switchAt(row)->enabled()) << row;
    EXPECT_TRUE(switchAt(0)->enabled());
    EXPECT_TRUE(switchAt(3)->checked());

    // The dock model is picked from the table.
    menu.itemPicked_fromTable(0, nullptr);
    app::CradloScopeModelRow first;
    ASSERT_TRUE(app::CradloScopeModelAtIndex(0, &first));
    EXPECT_EQ(fnd::UserDefaults::standard().stringForKey("CradloScopeModel").value_or(""), first.name);
    EXPECT_EQ(menu.cellAtRow(app::CradloMenuViewController::kScopeModelRow)->detailTextLabel()->text(),
              QString::fromStdString(first.name));
}

}  // namespace
