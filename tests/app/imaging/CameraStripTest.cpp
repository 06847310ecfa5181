// The smart telescope's camera strip: the ranges, refusals and stored values of its panels as
// plain functions of the settings store and the message cache; the panels and the host driven on
// the run loop's virtual clock, with haptics recorded and alerts read as the user sees them.
#include "AdvancedCameraSettings.h"
#include "AppTheme.h"
#include "CameraSettingsReceiver.h"
#include "DurationMillisView.h"
#include "KVButton.h"
#include "KVLabel.h"
#include "KVStepper.h"
#include "KVSwitch.h"
#include "KVTextField.h"
#include "NightVisionPicture.h"
#include "QtTestApplication.h"
#include "RecordingHaptics.h"
#include "VisibleAlert.h"

#include "HalcyonCachedValues.h"
#include "HalcyonClient.h"
#include "RunLoop.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <filesystem>
#include <memory>
#include <vector>

using nlohmann::json;

namespace {

using Haptic = kit::TapticEngine::Notification::NotificationType;

// A message of the smart telescope as the client caches it.
void Cache(const char* device, const char* command, json members, const char* type = "Response")
{
    members.update({{"Source", device}, {"Command", command}, {"Type", type}});
    HalcyonCacheMessage(members);
}

const char* const kStripKeys[] = {"KeyHalcyonUseManualImaging",
                                  "KeyHalcyonSnapShotMode",
                                  "Camera:GetCaptureParameters:ManualExposureTimeValue",
                                  "Camera:GetCaptureParameters:ManualExposureTimeValueSnapShot",
                                  "Camera:GetCaptureParameters:ManualExposureTimeUnits",
                                  "Camera:GetCaptureParameters:ManualExposureTimeUnitsSnapShot",
                                  "Camera:GetCaptureParameters:ManualISO"};

// The message of the alert shown once the main loop has run (an alert without a title shows its
// message in the title's place); empty when none is shown.
QString ShownMessage()
{
    fnd::RunLoop::main().runUntilIdle();
    QApplication::processEvents();
    const auto [title, message] = alerttest::TakeAlert();
    return message.isEmpty() ? title : message;
}

class CameraStrip : public ::testing::Test {
protected:
    CameraStrip() { appfixture::QtTestApplication(); }
    void SetUp() override
    {
        fnd::RunLoop::main().useVirtualClock();
        HalcyonClearCache();
        for (const char* key : kStripKeys) fnd::UserDefaults::standard().removeObjectForKey(key);
    }
    void TearDown() override
    {
        ShownMessage();
        HalcyonClearCache();
    }

    imagingtest::RecordingHaptics haptics;
    // The settings store the strip is handed: the process's own.
    fnd::UserDefaults& store = fnd::UserDefaults::standard();
};

// --- Values and ranges -----------------------------------------------------------------------

// A fresh install: automatic imaging, snapshot mode off, 10 s, ISO 200 with nothing cached.
TEST_F(CameraStrip, FreshInstallReadsAutomaticTenSecondsAndIso200)
{
    EXPECT_TRUE(app::AdvancedCameraSettings::isAutomaticImagingMode(store));
    EXPECT_FALSE(app::SnapShotModeOptions::snapShotModeFromUserDefaults(store));
    EXPECT_FALSE(app::ExposureSettings::hasSavedUserDefaults(store));
    EXPECT_EQ(app::ExposureSettings::manualExposureTimeValue(store), 10);
    EXPECT_EQ(app::ExposureSettings::manualExposureTimeUnits(store), app::ExposureSettings::kSeconds);
    EXPECT_EQ(app::ExposureSettings::manualExposureTimeString(store), "10.0s");
    EXPECT_EQ(app::ISOSettings::manualISOFromUserDefaults(store), 200);
    EXPECT_DOUBLE_EQ(app::ExposureSettings::minimumExposureTime(store), 1.0);
    EXPECT_DOUBLE_EQ(app::ExposureSettings::maximumExposureTime(store), 30.0);
    EXPECT_EQ(HalcyonSupportedIsoValues(), (std::vector<int32_t>{100, 200, 2000}));
}

TEST_F(CameraStrip, RangesFollowTheCameraTheWedgeAndSnapShotMode)
{
    struct Case {
        bool snapShot;
        json camera;  // null: no camera information cached
        bool onWedge;
        double minimum, maximum;
        int64_t minMs, maxSec, maxMin;
    };
    const json camera = {{"MinExposure", 0.0001}, {"MaxExposure", 60.0}};
    const Case cases[] = {
        {false, nullptr, false, 1.0, 30.0, 1000, 30, 0},    {false, camera, false, 1.0, 30.0, 1000, 30, 0},
        {true, camera, false, 0.0001, 60.0, 1, 60, 1},      {true, nullptr, false, 1.0, 30.0, 1000, 30, 0},
        {false, camera, true, 1.0, 43200.0, 1000, 900, 60},
    };
    for (const Case& c : cases) {
        HalcyonClearCache();
        if (!c.camera.is_null()) Cache("Camera", "GetCameraInfo", c.camera);
        Cache("Mount", "GetMountConfig", {{"OnWedge", c.onWedge}});
        fnd::UserDefaults::standard().setBool("KeyHalcyonSnapShotMode", c.snapShot);
        SCOPED_TRACE(testing::Message() << "snapshot " << c.snapShot << " camera " << c.camera << " wedge "
                                        << c.onWedge);
        EXPECT_DOUBLE_EQ(app::ExposureSettings::minimumExposureTime(store), c.minimum);
        EXPECT_DOUBLE_EQ(app::ExposureSettings::maximumExposureTime(store), c.maximum);
        EXPECT_EQ(app::ExposureSettings::minValueForUnits(store, app::ExposureSettings::kMilliseconds), c.minMs);
        EXPECT_EQ(app::ExposureSettings::maxValueForUnits(store, app::ExposureSettings::kSeconds), c.maxSec);
        EXPECT_EQ(app::ExposureSettings::maxValueForUnits(store, app::ExposureSettings::kMinutes), c.maxMin);
    }
}

TEST_F(CameraStrip, DisplayTextsOfDurations)
{
    EXPECT_EQ(app::ExposureSettings::exposureTimeStringForTimeInSeconds(0.0001), QString::fromUtf8("100.0μs"));
    EXPECT_EQ(app::ExposureSettings::exposureTimeStringForTimeInSeconds(0.05), "50.0ms");
    EXPECT_EQ(app::ExposureSettings::exposureTimeStringForTimeInSeconds(30), "30.0s");
    EXPECT_EQ(app::ExposureSettings::exposureTimeStringForTimeInSeconds(43200), "43200.0s");
}

// Stored units outside 0 to 3 read as seconds; snapshot mode has keys and defaults of its own.
TEST_F(CameraStrip, StoredExposureOfEachMode)
{
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    defaults.setInteger("Camera:GetCaptureParameters:ManualExposureTimeValue", 20);
    defaults.setInteger("Camera:GetCaptureParameters:ManualExposureTimeUnits", 7);
    EXPECT_EQ(app::ExposureSettings::manualExposureTimeUnits(store), app::ExposureSettings::kSeconds);
    EXPECT_DOUBLE_EQ(app::ExposureSettings::manualExposureTimeInSecondsFromUserDefaults(store), 20.0);
    app::SnapShotModeOptions::enableSnapShotMode(store);
    EXPECT_FALSE(app::ExposureSettings::hasSavedUserDefaults(store));
    EXPECT_EQ(app::ExposureSettings::manualExposureTimeValue(store), 100);
    EXPECT_EQ(app::ExposureSettings::manualExposureTimeUnits(store), app::ExposureSettings::kMilliseconds);
    EXPECT_DOUBLE_EQ(app::ExposureSettings::manualExposureTimeInSecondsFromUserDefaults(store), 0.1);
}

// Minutes stored on a wedge: off it the longest exposure is under a minute, so the exposure reads
// in seconds up to that longest (it was clamped to 0 minutes, below the 1 s minimum).
TEST_F(CameraStrip, MinutesAreNotOfferedWhileTheLongestExposureIsShorter)
{
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    defaults.setInteger("Camera:GetCaptureParameters:ManualExposureTimeValue", 2);
    defaults.setInteger("Camera:GetCaptureParameters:ManualExposureTimeUnits", app::ExposureSettings::kMinutes);
    Cache("Mount", "GetMountConfig", {{"OnWedge", true}});
    EXPECT_EQ(app::ExposureSettings::manualExposureTimeUnits(store), app::ExposureSettings::kMinutes);
    EXPECT_EQ(app::ExposureSettings::manualExposureTimeValue(store), 2);
    Cache("Mount", "GetMountConfig", {{"OnWedge", false}});
    EXPECT_EQ(app::ExposureSettings::manualExposureTimeUnits(store), app::ExposureSettings::kSeconds);
    EXPECT_EQ(app::ExposureSettings::manualExposureTimeValue(store), 30);
    EXPECT_DOUBLE_EQ(app::ExposureSettings::manualExposureTimeInSecondsFromUserDefaults(store), 30.0);
    app::ExposureUnitSelector selector(store, app::ExposureSettings::manualExposureTimeUnits(store));
    EXPECT_EQ(selector.value(), app::ExposureSettings::kSeconds);
}

TEST_F(CameraStrip, IsoDefaultsStoredValuesAndMenuIdentifiers)
{
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    Cache("Camera", "GetCameraInfo", {{"DefaultIso", 300}});
    EXPECT_EQ(app::ISOSettings::defaultISO(), 0) << "300 is not an ISO the camera offers";
    EXPECT_EQ(app::ISOSettings::manualISOFromUserDefaults(store), 0);
    Cache("Camera", "GetCameraInfo", {{"DefaultIso", 500}});
    defaults.setInteger("Camera:GetCaptureParameters:ManualISO", 800);
    EXPECT_EQ(app::ISOSettings::manualISOFromUserDefaults(store), 500) << "an invalid stored ISO reads as the default";
    defaults.setInteger("Camera:GetCaptureParameters:ManualISO", 1000);
    EXPECT_EQ(app::ISOSettings::manualISOFromUserDefaults(store), 1000);
    EXPECT_EQ(app::ISOSettings::isoPickerIDForISO(400), "0");
    EXPECT_EQ(app::ISOSettings::isoPickerIDForISO(5000), "5000");
    // Nothing supported beyond the fallback list: an unsupported pick becomes its first value.
    EXPECT_EQ(app::ISOSettings::isoForISOPickerID("500"), 100);
    EXPECT_EQ(app::ISOSettings::isoForISOPickerID("2000"), 2000);
}

// --- The panels ------------------------------------------------------------------------------

// Records what a panel reports.
struct ExposureReports : app::ExposureSettingsDelegate {
    void exposureValueUpdated(int64_t value) override { values.push_back(value); }
    void backFromExposureSettings() override {}
    void displayTimeUnitSelector() override { ++unitSelectors; }
    std::vector<int64_t> values;
    int unitSelectors = 0;
};

// Nothing stored, snapshot mode off: 10 s; +1 reaches 30, the next +1 is refused with the wedge
// alert naming 30.0s and the error haptic. Typing 0 gives the snapshot alert with 1.0s and sets 1.
TEST_F(CameraStrip, ExposurePanelHoldsTheRangeWithItsAlerts)
{
    app::ExposureSettings panel(store, app::ExposureSettings::manualExposureTimeValue(store),
                                app::ExposureSettings::manualExposureTimeUnits(store));
    ExposureReports reports;
    panel.setDelegate(&reports);
    EXPECT_EQ(panel.value(), 10);
    EXPECT_EQ(panel.unitsButton()->text(), "Sec");
    EXPECT_EQ(panel.exposureValueTextField()->text(), "10");
    for (int i = 0; i < 20; ++i) QTest::mouseClick(panel.increaseButton(), Qt::LeftButton);
    EXPECT_EQ(panel.value(), 30);
    EXPECT_EQ(haptics.last(), int(Haptic::success));
    EXPECT_TRUE(ShownMessage().isEmpty());
    QTest::mouseClick(panel.increaseButton(), Qt::LeftButton);
    EXPECT_EQ(panel.value(), 30);
    EXPECT_EQ(reports.values.back(), 30);
    EXPECT_EQ(haptics.last(), int(Haptic::error));
    EXPECT_EQ(ShownMessage(), "Use optional wedge for exposures over 30.0s.");

    panel.exposureValueTextField()->setText("0");
    panel.textFieldDidEndEditing();
    EXPECT_EQ(panel.value(), 1);
    EXPECT_EQ(panel.exposureValueTextField()->text(), "1");
    EXPECT_EQ(haptics.last(), int(Haptic::error));
    EXPECT_EQ(ShownMessage(), "Use SnapShot mode for exposures under 1.0s.");
}

// On a wedge: no wedge alert, 43200 s of range, the seconds capped at 900 and minutes at 60.
TEST_F(CameraStrip, ExposurePanelOnAWedge)
{
    Cache("Mount", "GetMountConfig", {{"OnWedge", true}});
    app::ExposureSettings panel(store, 899, app::ExposureSettings::kSeconds);
    EXPECT_EQ(panel.maxValueForCurrentUnits(), 900);
    panel.setUnit(app::ExposureSettings::kMinutes);
    EXPECT_EQ(panel.maxValueForCurrentUnits(), 60);
    EXPECT_FALSE(panel.setValue_warnUser(720, true)) << "720 min is the 12 hours of the wedge";
    EXPECT_TRUE(panel.setValue_warnUser(721, true));
    EXPECT_EQ(panel.value(), 60);
    EXPECT_TRUE(ShownMessage().isEmpty()) << "no wedge alert on a wedge";
}

// Snapshot mode opens at 100 ms with a camera minimum of 0.1 ms; with no camera information the
// minimum falls back to 1 s and the same panel opens at 1000 ms.
TEST_F(CameraStrip, SnapShotModeOpensInMilliseconds)
{
    app::SnapShotModeOptions::enableSnapShotMode(store);
    app::AdvancedCameraSettings host(store);
    Cache("Camera", "GetCameraInfo", {{"MinExposure", 0.0001}, {"MaxExposure", 3600.0}});
    host.displayExposureOptions();
    ASSERT_NE(host.existingExposureSettings(), nullptr);
    EXPECT_EQ(host.existingExposureSettings()->value(), 100);
    EXPECT_EQ(host.existingExposureSettings()->unitsButton()->text(), "Millisec");
    HalcyonClearCache();
    app::ExposureSettings fallback(store, app::ExposureSettings::manualExposureTimeValue(store),
                                   app::ExposureSettings::manualExposureTimeUnits(store));
    EXPECT_EQ(fallback.value(), 1000);
}

// Units refused: minutes off a wedge (wedge alert), microseconds outside snapshot mode (snapshot
// alert), microseconds in snapshot mode below the camera's minimum (no alert); milliseconds
// accepted in snapshot mode. A refusal keeps the selected unit and plays the error haptic.
TEST_F(CameraStrip, UnitSelectorRefusesUnitsOutsideTheRange)
{
    struct Case {
        bool snapShot;
        int64_t unit;
        bool refused;
        const char* alert;
    };
    const Case cases[] = {
        {false, app::ExposureSettings::kMinutes, true, "Use optional wedge for exposures over 30.0s."},
        {false, app::ExposureSettings::kMicroseconds, true, "Use SnapShot mode for exposures under 1.0s."},
        {false, app::ExposureSettings::kMilliseconds, true, "Use SnapShot mode for exposures under 1.0s."},
        {true, app::ExposureSettings::kMicroseconds, true, ""},
        {true, app::ExposureSettings::kMilliseconds, false, ""},
        {false, app::ExposureSettings::kSeconds, false, ""},
    };
    Cache("Camera", "GetCameraInfo", {{"MinExposure", 0.0001}, {"MaxExposure", 30.0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "snapshot " << c.snapShot << " unit " << c.unit);
        fnd::UserDefaults::standard().setBool("KeyHalcyonSnapShotMode", c.snapShot);
        app::ExposureUnitSelector selector(store, app::ExposureSettings::kSeconds);
        struct : app::ExposureUnitSelectorDelegate {
            void exposureUnitChanged(int64_t unit) override { chosen = unit; }
            void backFromExposureUnitSelector() override {}
            int64_t chosen = -1;
        } reports;
        selector.setDelegate(&reports);
        haptics.played.clear();
        kit::KVButton* buttons[] = {selector.microsecondButton(), selector.millisecondButton(), selector.secondButton(),
                                    selector.minuteButton()};
        QTest::mouseClick(buttons[c.unit], Qt::LeftButton);
        EXPECT_EQ(selector.value(), c.refused ? app::ExposureSettings::kSeconds : c.unit);
        EXPECT_EQ(reports.chosen, c.refused ? -1 : c.unit);
        EXPECT_EQ(haptics.played, c.refused ? std::vector<int>{int(Haptic::error)} : std::vector<int>{});
        EXPECT_EQ(ShownMessage(), QString::fromUtf8(c.alert));
    }
}

TEST_F(CameraStrip, IsoMenuListsTheCamerasValues)
{
    Cache("Camera", "GetCameraInfo", {{"MinIso", 100}, {"MaxIso", 6400}});
    app::ISOSettings panel(200);
    struct : app::ISOSettingsDelegate {
        void isoValueUpdated(int iso) override { chosen.push_back(iso); }
        void backFromISOSettings() override {}
        std::vector<int> chosen;
    } reports;
    panel.setDelegate(&reports);
    QMenu* menu = panel.isoValueButton()->menu();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* action : menu->actions()) titles << action->text();
    EXPECT_EQ(titles, (QStringList{"100", "200", "500", "1000", "2000", "5000"}));
    EXPECT_TRUE(menu->actions()[1]->isChecked());
    EXPECT_TRUE(panel.isoValueButton()->isEnabled());
    EXPECT_TRUE(panel.isoValueLabel()->text().contains(">200<"));
    menu->actions()[3]->trigger();
    EXPECT_EQ(reports.chosen, std::vector<int>{1000});
    EXPECT_TRUE(panel.isoValueLabel()->text().contains(">1000<"));
    EXPECT_EQ(panel.isoValueButton()->text(), "1000");
}

TEST_F(CameraStrip, DurationViewHoldsTheUnitsLimitsAndAtLeastOne)
{
    kit::DurationMillisView view;
    for (QAction* action : view.unitsMenu()->actions())
        if (action->objectName() == "Mins") action->trigger();
    ASSERT_EQ(view.durationUIUnits(), kit::DurationMillisView::kMinutes);
    view.durationField()->setText("500");
    view.durationInputFieldValueDidChange();
    EXPECT_EQ(view.durationField()->text(), "480");
    view.setDurationUIWithSeconds(20);
    EXPECT_EQ(view.durationField()->text(), "1");
    EXPECT_DOUBLE_EQ(view.getDurationSecondsFromUI(), 60);
}

// --- The bar and the host ----------------------------------------------------------------------

struct StripReports : app::AdvancedCameraSettingsDelegate {
    void automaticModeUpdated(bool automatic) override { modes.push_back(automatic); }
    void focusValueUpdated(int position) override { positions.push_back(position); }
    void runAutofocusButtonTapped(int) override { ++autofocus; }
    void isoValueUpdated(int iso) override { isos.push_back(iso); }
    void exposureValueUpdated(int64_t value) override { exposures.push_back(value); }
    void exposureUnitUpdated(int64_t unit) override { units.push_back(unit); }
    void snapShotModeChanged(bool on) override { snapShots.push_back(on); }
    void stretchStrengthUpdated(double strength) override { strengths.push_back(strength); }
    void stretchBackgroundUpdated(double background) override { backgrounds.push_back(background); }
    std::vector<bool> modes, snapShots;
    std::vector<int> positions, isos;
    std::vector<int64_t> exposures, units;
    std::vector<double> strengths, backgrounds;
    int autofocus = 0;
};

class CameraStripHost : public CameraStrip {
protected:
    void SetUp() override
    {
        CameraStrip::SetUp();
        window.resize(480, 64);
        host = new app::AdvancedCameraSettings(store, &window);
        host->setGeometry(0, 0, 480, 64);
        host->setDelegate(reports);
        window.show();
    }
    // Runs the slides to their end.
    void slide()
    {
        fnd::RunLoop::main().runFor(app::AdvancedCameraSettings::kSlideSeconds + 0.05);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    app::CameraSettingsBar* bar() const { return host->existingCameraSettingsBar(); }

    QWidget window;
    app::AdvancedCameraSettings* host = nullptr;
    std::shared_ptr<StripReports> reports = std::make_shared<StripReports>();
};

// A fresh install shows the bar in automatic mode; Auto flips the bar and reports the mode but
// stores nothing, so the bar made on the way back from a panel shows the stored mode again.
TEST_F(CameraStripHost, AutoFlipsTheBarWithoutStoringTheMode)
{
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(bar()->autoButtonLabel()->text(), "Auto");
    EXPECT_FALSE(bar()->isoButton()->isEnabled());
    EXPECT_FALSE(bar()->exposureButton()->isEnabled());
    EXPECT_TRUE(bar()->focusButton()->isEnabled());
    EXPECT_FALSE(bar()->processingButton()->isEnabled());
    EXPECT_EQ(bar()->snapShotModeImageName(), "camera.macro.circle");
    QTest::mouseClick(bar()->autoButton(), Qt::LeftButton);
    EXPECT_EQ(bar()->autoButtonLabel()->text(), "Manual");
    EXPECT_EQ(bar()->autoButtonImageName(), "halcyon-auto");
    EXPECT_TRUE(bar()->isoButton()->isEnabled());
    EXPECT_FALSE(bar()->processingButton()->isEnabled()) << "Stretch stays disabled";
    EXPECT_EQ(reports->modes, std::vector<bool>{false});
    EXPECT_TRUE(app::AdvancedCameraSettings::isAutomaticImagingMode(store));

    QTest::mouseClick(bar()->focusButton(), Qt::LeftButton);
    slide();
    ASSERT_NE(host->existingFocusOptions(), nullptr);
    EXPECT_EQ(bar(), nullptr) << "the bar slid out is released";
    host->backFromFocusOptions();
    slide();
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(bar()->autoButtonLabel()->text(), "Auto");
    EXPECT_EQ(host->existingFocusOptions(), nullptr);
}

// The slide takes 0.2 s: halfway both views share the strip, at the end the new one fills it and
// the old one is gone. Without a superview the views swap in place, still at the end of 0.2 s.
TEST_F(CameraStripHost, SlidesOverTwoTenthsOfASecond)
{
    QPointer<app::CameraSettingsBar> oldBar = bar();
    host->displaySnapShotModeOptions();
    app::SnapShotModeOptions* panel = host->existingSnapShotModeOptions();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->x(), 480) << "the panel starts just right of the strip";
    fnd::RunLoop::main().runFor(0.1);
    EXPECT_NEAR(panel->x(), 240, 20);
    EXPECT_NEAR(oldBar->x(), -240, 20);
    slide();
    EXPECT_EQ(panel->geometry(), host->rect());
    EXPECT_TRUE(oldBar.isNull());

    app::AdvancedCameraSettings alone(store);
    alone.resize(300, 64);
    QPointer<app::CameraSettingsBar> aloneBar = alone.existingCameraSettingsBar();
    alone.displayFocusOptions();
    EXPECT_EQ(alone.existingFocusOptions()->x(), 0);
    fnd::RunLoop::main().runFor(0.1);
    EXPECT_FALSE(aloneBar.isNull()) << "removed only at the end of the slide";
    slide();
    EXPECT_TRUE(aloneBar.isNull());
}

// The exposure panel leads to the unit selector, which leads back to a new exposure panel built
// from the stored unit; values reach the delegate. The stretch panel opens only with a cached
// stretch message, and reports a slider once its drag ends.
TEST_F(CameraStripHost, PanelsRelayTheirValues)
{
    app::AdvancedCameraSettings::enableManualImagingMode(store);
    host->backFromISOSettings();  // a new bar, in the stored (manual) mode
    slide();
    QTest::mouseClick(bar()->exposureButton(), Qt::LeftButton);
    slide();
    QTest::mouseClick(host->existingExposureSettings()->increaseButton(), Qt::LeftButton);
    EXPECT_EQ(reports->exposures, std::vector<int64_t>{11});
    QTest::mouseClick(host->existingExposureSettings()->unitsButton(), Qt::LeftButton);
    slide();
    ASSERT_NE(host->existingExposureUnitSelector(), nullptr);
    EXPECT_EQ(host->existingExposureSettings(), nullptr);
    QTest::mouseClick(host->existingExposureUnitSelector()->secondButton(), Qt::LeftButton);
    EXPECT_EQ(reports->units, std::vector<int64_t>{app::ExposureSettings::kSeconds});
    host->backFromExposureUnitSelector();
    slide();
    ASSERT_NE(host->existingExposureSettings(), nullptr);
    host->backFromExposureSettings();
    slide();

    host->displayImageProcessingOptions();
    slide();
    EXPECT_EQ(host->existingImageProcessingOptions(), nullptr) << "no stretch message cached";
    ASSERT_NE(bar(), nullptr);
    Cache("ImageServer", "GetStretch", {{"Strength", 0.25}, {"Background", 0.5}});
    host->displayImageProcessingOptions();
    slide();
    app::ImageProcessingOptions* stretch = host->existingImageProcessingOptions();
    ASSERT_NE(stretch, nullptr);
    EXPECT_EQ(stretch->strengthLabel()->text(), "Strength (0.25)");
    stretch->strengthSlider()->setSliderDown(true);
    stretch->strengthSlider()->setSliderPosition(750);
    EXPECT_EQ(stretch->strengthLabel()->text(), "Strength (0.75)");
    EXPECT_TRUE(reports->strengths.empty());
    stretch->strengthSlider()->setSliderDown(false);
    EXPECT_EQ(reports->strengths, std::vector<double>{0.75});

    host->backFromImageProcessingSettings();
    slide();
    QTest::mouseClick(bar()->snapShotModeButton(), Qt::LeftButton);
    slide();
    app::SnapShotModeOptions* snap = host->existingSnapShotModeOptions();
    ASSERT_NE(snap, nullptr);
    EXPECT_FALSE(snap->snapShotModeSwitch()->isChecked());
    QTest::mouseClick(snap->snapShotModeSwitch(), Qt::LeftButton);
    EXPECT_EQ(reports->snapShots, std::vector<bool>{true});
    host->backFromSnapShotModeOptions();
    slide();
    host->displaySnapShotModeOptions();
    slide();
    EXPECT_FALSE(host->existingSnapShotModeOptions()->snapShotModeSwitch()->isChecked())
        << "the panel shows the stored mode, not the flipped switch";
}

// The host, its panels and the receiver read and write the settings store they are handed, never
// the process's own: a host on a store of its own opens in that store's modes, and the receiver's
// values land there under the keys of the stored mode.
TEST_F(CameraStrip, HostAndReceiverKeepToTheStoreTheyAreHanded)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "camera-strip-own-store.json";
    std::filesystem::remove(file);
    fnd::UserDefaults own(file.string());
    app::AdvancedCameraSettings::enableManualImagingMode(own);
    app::SnapShotModeOptions::enableSnapShotMode(own);
    Cache("Camera", "GetCameraInfo", {{"MinExposure", 0.0001}, {"MaxExposure", 3600.0}});

    QWidget window;
    auto* host = new app::AdvancedCameraSettings(own, &window);
    EXPECT_EQ(host->existingCameraSettingsBar()->autoButtonLabel()->text(), "Manual");
    EXPECT_EQ(host->existingCameraSettingsBar()->snapShotModeImageName(), "camera.macro.circle.fill");
    host->displayExposureOptions();
    ASSERT_NE(host->existingExposureSettings(), nullptr);
    EXPECT_EQ(host->existingExposureSettings()->value(), 100);
    EXPECT_EQ(host->existingExposureSettings()->unitsButton()->text(), "Millisec");

    app::CameraSettingsReceiver receiver(own, []() -> CTelescope* { return nullptr; });
    receiver.exposureValueUpdated(250);
    EXPECT_EQ(own.integerForKey("Camera:GetCaptureParameters:ManualExposureTimeValueSnapShot"), 250);
    const json parameters = app::CameraSettingsReceiver::captureParameters(own);
    EXPECT_EQ(parameters["UseManualImaging"], true);
    EXPECT_EQ(parameters["SnapShotMode"], true);
    EXPECT_EQ(parameters["ManualExposureTimeValue"], 250);
    receiver.automaticModeUpdated(true);
    EXPECT_FALSE(app::AdvancedCameraSettings::isManualImagingMode(own));
    for (const char* key : kStripKeys) EXPECT_TRUE(store.objectForKey(key).is_null()) << key;
}

// Pictures of the bar and each panel, day and night; night vision shows only red on black.
TEST_F(CameraStripHost, PicturesDayAndNight)
{
    Cache("Camera", "GetCameraInfo", {{"MinIso", 100}, {"MaxIso", 6400}, {"DefaultIso", 200}});
    Cache("ImageServer", "GetStretch", {{"Strength", 0.4}, {"Background", 0.6}});
    app::AdvancedCameraSettings::enableManualImagingMode(store);
    const std::string dir = ZENITHARA_BUILD_DIR "/pictures/camera-strip/";
    std::filesystem::create_directories(dir);
    using Show = void (app::AdvancedCameraSettings::*)();
    const std::pair<const char*, Show> views[] = {
        {"bar", &app::AdvancedCameraSettings::backFromFocusOptions},
        {"focuser", &app::AdvancedCameraSettings::displayFocusOptions},
        {"iso", &app::AdvancedCameraSettings::displayISOOptions},
        {"exposure", &app::AdvancedCameraSettings::displayExposureOptions},
        {"exposure-unit", &app::AdvancedCameraSettings::displayTimeUnitSelector},
        {"snapshot", &app::AdvancedCameraSettings::displaySnapShotModeOptions},
        {"stretch", &app::AdvancedCameraSettings::displayImageProcessingOptions},
    };
    for (int theme : {kit::AppTheme::kDefault, kit::AppTheme::kNightVision}) {
        kit::AppTheme::setAppTheme(theme);
        const bool night = theme == kit::AppTheme::kNightVision;
        for (const auto& [name, show] : views) {
            (host->*show)();
            slide();
            host->applyTheme();
            const QImage picture = host->grab().toImage();
            EXPECT_TRUE(picture.save(QString::fromStdString(dir + name + (night ? "-night.png" : "-day.png"))));
            if (night) {
                EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture)) << name;
            }
        }
    }
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
}

}  // namespace
