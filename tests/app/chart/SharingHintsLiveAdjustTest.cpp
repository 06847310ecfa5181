// Sharing (refused in night vision; the shared picture equals the chart's framebuffer, in the
// saved file too; the e-mail hand-over; full brightness while the sheet shows; the snapshot's
// 60 s life), the first-use hints (once per installation, again on request, the landscape
// caption), live adjust (the chart moved into the panel and back), and pictures of the screen
// narrow and wide, by day and in night vision.
#include "ChartScreenFixture.h"
#include "ChartScreenToolbar.h"
#include "CoachMarksView.h"
#include "Frame.h"
#include "KVAlertController.h"
#include "LiveAdjustViewController.h"
#include "NightVisionPicture.h"
#include "ScreenPicture.h"
#include "Settings.h"
#include "ToolbarOrdering.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QSlider>

namespace {

using chartscreen::ChartScreenFixture;

// The hint overlay over the screen, if any (the overlay has no meta-object of its own, so
// findChild cannot tell it from other widgets).
app::CoachMarksView* HintOverlay(QWidget& screen)
{
    for (QWidget* child : screen.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* overlay = dynamic_cast<app::CoachMarksView*>(child)) return overlay;
    return nullptr;
}

TEST_F(ChartScreenFixture, NightVisionRefusesSharing)
{
    showAt(900, 600);
    kit::AppTheme::setAppTheme(kit::AppTheme::kNightVision);
    const int frames = view->frameCount();
    screen->shareAction();
    EXPECT_FALSE(view->needSnapshot());
    EXPECT_EQ(view->frameCount(), frames);
    fnd::RunLoop::main().runFor(0.1);
    bool alerted = false;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* alert = dynamic_cast<kit::KVAlertController*>(w)) {
            alerted = alert->informativeText().contains("Night Vision");
            alert->close();
        }
    EXPECT_TRUE(alerted);
    EXPECT_TRUE(screen->lastSnapshot().isNull());
}

TEST_F(ChartScreenFixture, SharedPictureIsTheChartAsDrawn)
{
    showAt(900, 600);
    controller->settings()->screenBrightness = 0.3f;
    screen->shareAction();
    const QImage shared = screen->lastSnapshot();
    ASSERT_FALSE(shared.isNull());
    // The frame just drawn is still in the framebuffer: the picture must equal it pixel for pixel.
    ASSERT_TRUE(window->surface().makeCurrent());
    const pgl::Frame drawn = pgl::ReadFrame(window->surface());
    ASSERT_EQ(shared.width(), drawn.width);
    ASSERT_EQ(shared.height(), drawn.height);
    const QImage framebuffer =
        QImage(drawn.rgba.data(), drawn.width, drawn.height, drawn.width * 4, QImage::Format_RGBA8888).copy();
    EXPECT_EQ(shared.convertToFormat(QImage::Format_RGBA8888), framebuffer);
    // While the sheet shows the screen is at full brightness; the dimmed level returns after.
    ASSERT_TRUE(screen->shareSheet());
    EXPECT_FLOAT_EQ(controller->settings()->screenBrightness, 1.0f);

    const QString path = QDir::temp().filePath("zenithara-share-test.png");
    ASSERT_TRUE(screen->saveSnapshotToFile(path));
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGBA8888), framebuffer);
    QFile::remove(path);

    QString subject, attachment;
    screen->sendEmail = [&](const QString& s, const QString& a) {
        subject = s;
        attachment = a;
        return true;
    };
    EXPECT_TRUE(screen->emailSnapshot());
    EXPECT_EQ(subject.toStdString(), "Image from Zenithara 7");
    EXPECT_EQ(QImage(attachment).convertToFormat(QImage::Format_RGBA8888), framebuffer);

    screen->copySnapshotToClipboard();
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGBA8888), framebuffer);

    screen->shareSheet()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FLOAT_EQ(controller->settings()->screenBrightness, 0.3f);
}

TEST_F(ChartScreenFixture, SnapshotIsReleasedSixtySecondsAfterTheLast)
{
    showAt(900, 600);
    screen->shareAction();
    ASSERT_FALSE(screen->lastSnapshot().isNull());
    fnd::RunLoop::main().runFor(40);
    screen->shareSheet()->close();
    screen->shareAction();
    fnd::RunLoop::main().runFor(40);
    EXPECT_FALSE(screen->lastSnapshot().isNull()) << "the second snapshot restarted the wait";
    fnd::RunLoop::main().runFor(21);
    EXPECT_TRUE(screen->lastSnapshot().isNull());
}

TEST_F(ChartScreenFixture, HintsShowOncePerInstallation)
{
    fnd::UserDefaults::standard().removeObjectForKey("QuickQVHelpShownV7Lite");
    screen.reset();
    chartWidget = new QLabel;
    screen = std::make_unique<app::ChartScreen>(controller.get(), chartWidget, fnd::UserDefaults::standard());
    showAt(1000, 600);
    EXPECT_TRUE(fnd::UserDefaults::standard().boolForKey("QuickQVHelpShown"));
    fnd::RunLoop::main().runFor(1.1);
    auto* overlay = HintOverlay(*screen);
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->isVisible());
    ASSERT_EQ(overlay->marks().size(), 9u);
    // Landscape: the shorter first text and captions at most half the chart's width.
    EXPECT_TRUE(overlay->marks()[0].caption.contains("from your computer"));
    // The hints speak of a mouse: no tapping, swiping, pinching or augmented reality.
    for (const app::CoachMark& mark : overlay->marks())
        for (const char* word : {"Tap", "tap", "Swipe", "swipe", "pinch", "(AR)", "smartphone"})
            EXPECT_FALSE(mark.caption.contains(word)) << mark.caption.toStdString();
    EXPECT_EQ(overlay->maxCaptionWidth(), 500);
    EXPECT_EQ(overlay->marks()[8].caption.toStdString(),
              "Click here to access Settings, Night Vision, Coview, Help and more.");
    // Stepping to the fourth hint centres a selection above the horizon only (nothing is selected
    // here; the first-run view's test centres one); the last click removes the hints.
    int centred = 0;
    app::ScreenDirectory::shared().setOpener("centerSelection", [&](QWidget*) { ++centred; });
    ASSERT_EQ(chart()->selectedObject(), nullptr);
    for (int i = 0; i < 3; ++i) overlay->next();
    EXPECT_EQ(centred, 0);
    for (int i = 3; i < 9; ++i) overlay->next();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(HintOverlay(*screen));
    app::ScreenDirectory::shared().setOpener("centerSelection", nullptr);

    // A later start shows none; "Quick Start" shows them again.
    screen.reset();
    chartWidget = new QLabel;
    screen = std::make_unique<app::ChartScreen>(controller.get(), chartWidget, fnd::UserDefaults::standard());
    showAt(400, 700);
    fnd::RunLoop::main().runFor(1.1);
    EXPECT_FALSE(HintOverlay(*screen));
    app::CoachMarksView* again = screen->showCoachMarks();
    EXPECT_TRUE(again->marks()[0].caption.contains("Its main view is a sky chart")) << "portrait text";
    EXPECT_EQ(again->maxCaptionWidth(), 0);
}

TEST_F(ChartScreenFixture, LiveAdjustBorrowsTheChartAndGivesItBack)
{
    showAt(900, 600);
    fnd::UserDefaults::standard().setBool("DisplayZoomButtons", true);
    screen->layoutForCurrentOrientation();
    view->setChartXOffset(12);
    const QRect oldFrame = chartWidget->geometry();
    std::vector<float> values;
    auto panel = std::make_unique<app::LiveAdjustViewController>(screen.get(), 2.0f, 12.0f, 6.5f,
                                                                 [&](float v) { values.push_back(v); });
    ASSERT_EQ(values.size(), 1u) << "the action runs once at once";
    EXPECT_NEAR(values[0], 6.5f, 0.01f);
    panel->resize(500, 400);
    panel->show();
    EXPECT_EQ(chartWidget->parentWidget(), panel->chartHolderView());
    EXPECT_TRUE(controller->doingLiveAdjust());
    EXPECT_EQ(view->chartXOffset(), 0);
    EXPECT_FALSE(screen->zoomInButton()->isVisible());
    EXPECT_FALSE(screen->fpsLabel()->isVisible());
    panel->slider()->setValue(panel->slider()->maximum());
    EXPECT_NEAR(values.back(), 12.0f, 0.01f);

    panel->hide();
    EXPECT_EQ(chartWidget->parentWidget(), screen.get());
    EXPECT_EQ(chartWidget->geometry(), oldFrame);
    EXPECT_EQ(view->chartXOffset(), 12);
    EXPECT_FALSE(controller->doingLiveAdjust());
    EXPECT_TRUE(screen->zoomInButton()->isVisible());
    EXPECT_TRUE(screen->onScreenStatusBar()->isVisible());
    // Giving back twice does nothing.
    panel->restoreChartView();
    EXPECT_EQ(chartWidget->parentWidget(), screen.get());
}

// Pictures for review: the chart as drawn behind the screen's controls, narrow and wide, by day
// and in night vision, with the place and date shown and the toolbar reordered.
TEST_F(ChartScreenFixture, Pictures)
{
    fnd::UserDefaults::standard().setBool("DisplayLocationAndDate", true);
    fnd::UserDefaults::standard().setBool("DisplayZoomButtons", true);
    delegate->setToolbarIconTags({106, 100, 118, 112, 111, 101, 102, 113, 120, 103, 104});
    controller->settings()->locationName = "Paris";
    screen->locationChanged();
    const struct {
        const char* name;
        int w, h;
        bool night;
    } shots[] = {{"narrow-day", 420, 760, false},
                 {"wide-day", 1100, 700, false},
                 {"narrow-night", 420, 760, true},
                 {"wide-night", 1100, 700, true}};
    const std::string folder = ZENITHARA_BINARY_DIR "/pictures/chart-screen/";
    for (const auto& shot : shots) {
        kit::AppTheme::setAppTheme(shot.night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        // As the program's reload after a change of theme: the chart's colours, then the screen's.
        controller->settings()->setColorStyle(controller->settings()->colorStyle);
        screen->adjustColorScheme();
        showAt(shot.w, shot.h);
        showChartFrame();
        screen->updateHUD();
        std::string error;
        ASSERT_TRUE(ui::ScreenPicture::write(*screen, folder + shot.name + ".png", &error)) << error;
        // What the picture must show: the reordered toolbar, the place, the field of view.
        EXPECT_EQ(screen->toolbar()->visibleTags().front(), 106);
        EXPECT_TRUE(screen->locationLabel()->isVisibleTo(screen.get()));
        EXPECT_TRUE(screen->locationLabel()->text().startsWith("Paris"));
        EXPECT_FALSE(screen->fovLabel()->text().isEmpty());
        if (shot.night) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(*screen))) << shot.name;
        }
    }
}

}  // namespace
