// The host of the smart telescope's camera strip: it shows one view at a time (the bar or one of
// its panels), slides from the bar to a panel and back over 0.2 s on the main run loop's clock,
// and relays every value the panels report to its own delegate. It keeps no telescope state: the
// panels read the message cache and the settings store the strip is handed, and each view is
// built anew for every visit. Its class operations own the stored imaging mode
// ("KeyHalcyonUseManualImaging") in the settings store they are given.
#pragma once

#include "CameraSettingsBar.h"
#include "ExposureSettings.h"
#include "ExposureUnitSelector.h"
#include "FocusOptions.h"
#include "ImageProcessingOptions.h"
#include "ISOSettings.h"
#include "SnapShotModeOptions.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

namespace fnd {
class Timer;
}

namespace app {

class AdvancedCameraSettingsDelegate {
public:
    virtual ~AdvancedCameraSettingsDelegate() = default;
    virtual void automaticModeUpdated(bool automatic) = 0;
    virtual void focusValueUpdated(int position) = 0;
    virtual void runAutofocusButtonTapped(int position) = 0;
    virtual void isoValueUpdated(int iso) = 0;
    virtual void exposureValueUpdated(int64_t value) = 0;
    virtual void exposureUnitUpdated(int64_t unit) = 0;
    virtual void snapShotModeChanged(bool on) = 0;
    virtual void stretchStrengthUpdated(double strength) = 0;
    virtual void stretchBackgroundUpdated(double background) = 0;
};

class AdvancedCameraSettings : public QWidget,
                               public CameraSettingsBarDelegate,
                               public FocusOptionsDelegate,
                               public ISOSettingsDelegate,
                               public ExposureSettingsDelegate,
                               public ExposureUnitSelectorDelegate,
                               public SnapShotModeOptionsDelegate,
                               public ImageProcessingOptionsDelegate {
public:
    static constexpr const char* kManualImagingKey = "KeyHalcyonUseManualImaging";
    static constexpr double kSlideSeconds = 0.2;
    static constexpr int kInitialFocusValue = 1000;

    static bool isAutomaticImagingMode(const fnd::UserDefaults& defaults);
    static bool isManualImagingMode(const fnd::UserDefaults& defaults);
    static void enableAutomaticImagingMode(fnd::UserDefaults& defaults);
    static void enableManualImagingMode(fnd::UserDefaults& defaults);
    static void toggleAutoManualImagingMode(fnd::UserDefaults& defaults);

    // The panels read the stored settings from the settings store, which outlives the strip.
    explicit AdvancedCameraSettings(const fnd::UserDefaults& defaults, QWidget* parent = nullptr);
    ~AdvancedCameraSettings() override;

    // CameraSettingsBarDelegate
    void toggleAutomaticMode() override;
    void displayExposureOptions() override;
    void displayISOOptions() override;
    void displayFocusOptions() override;
    void displaySnapShotModeOptions() override;
    void displayImageProcessingOptions() override;
    // FocusOptionsDelegate
    void runAutofocusButtonTapped(int position) override;
    void focusValueUpdated(int position) override;
    void backFromFocusOptions() override;
    // ISOSettingsDelegate
    void isoValueUpdated(int iso) override;
    void backFromISOSettings() override;
    // ExposureSettingsDelegate
    void exposureValueUpdated(int64_t value) override;
    void backFromExposureSettings() override;
    void displayTimeUnitSelector() override;
    // ExposureUnitSelectorDelegate
    void exposureUnitChanged(int64_t unit) override;
    void backFromExposureUnitSelector() override;
    // SnapShotModeOptionsDelegate
    void snapShotModeValueUpdated(bool on) override;
    void backFromSnapShotModeOptions() override;
    // ImageProcessingOptionsDelegate
    void stretchStrengthValueUpdated(double strength) override;
    void stretchBackgroundValueUpdated(double background) override;
    void backFromImageProcessingSettings() override;

    CameraSettingsBar* existingCameraSettingsBar() const { return existingCameraSettingsBar_; }
    ExposureSettings* existingExposureSettings() const { return existingExposureSettings_; }
    ExposureUnitSelector* existingExposureUnitSelector() const { return existingExposureUnitSelector_; }
    FocusOptions* existingFocusOptions() const { return existingFocusOptions_; }
    ISOSettings* existingISOSettings() const { return existingISOSettings_; }
    SnapShotModeOptions* existingSnapShotModeOptions() const { return existingSnapShotModeOptions_; }
    ImageProcessingOptions* existingImageProcessingOptions() const { return existingImageProcessingOptions_; }
    // The view that slid in last: the one the strip shows once its slides are over.
    CameraStripPanel* currentView() const { return current_; }
    int32_t focusValue() const { return focusValue_; }
    const fnd::UserDefaults& defaults() const { return defaults_; }
    std::weak_ptr<AdvancedCameraSettingsDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<AdvancedCameraSettingsDelegate> delegate) { delegate_ = std::move(delegate); }
    // Slides still running.
    bool isSliding() const { return !slides_.empty(); }
    void applyTheme();

    QSize sizeHint() const override { return {460, CameraStripPanel::kStripHeight}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Slide {
        QPointer<CameraStripPanel> from;
        QPointer<CameraStripPanel> to;
        int width = 0;
        int direction = 1;  // +1 the new view comes from the right, -1 from the left
        double start = 0;
    };
    // Lays the new view just outside the strip on that side, slides both over kSlideSeconds and
    // then removes the view shown now.
    void transitionTo(CameraStripPanel* next, bool fromRight, const char* logLine);
    void stepSlides();
    std::shared_ptr<AdvancedCameraSettingsDelegate> delegateNow() const { return delegate_.lock(); }
    CameraSettingsBar* addCameraSettingsAtTheLeft();
    ExposureSettings* makeExposureSettings();

    const fnd::UserDefaults& defaults_;
    QPointer<CameraSettingsBar> existingCameraSettingsBar_;
    QPointer<ExposureSettings> existingExposureSettings_;
    QPointer<ExposureUnitSelector> existingExposureUnitSelector_;
    QPointer<FocusOptions> existingFocusOptions_;
    QPointer<ISOSettings> existingISOSettings_;
    QPointer<SnapShotModeOptions> existingSnapShotModeOptions_;
    QPointer<ImageProcessingOptions> existingImageProcessingOptions_;
    QPointer<CameraStripPanel> current_;
    int32_t focusValue_ = kInitialFocusValue;
    std::weak_ptr<AdvancedCameraSettingsDelegate> delegate_;
    std::vector<Slide> slides_;
    std::shared_ptr<fnd::Timer> slideTimer_;
};

}  // namespace app
