// The bar of the camera strip: six buttons with captions (Auto, Exposure, ISO, Focus, SnapShot,
// Stretch) that lead to the strip's panels. The Auto button flips the bar between automatic and
// manual imaging for the delegate to act on (the bar stores nothing); in automatic mode the ISO
// and Exposure buttons are disabled. Stretch stays disabled in both modes.
#pragma once

#include "CameraStripPanel.h"

namespace app {

class CameraSettingsBarDelegate {
public:
    virtual ~CameraSettingsBarDelegate() = default;
    virtual void toggleAutomaticMode() = 0;
    virtual void displayExposureOptions() = 0;
    virtual void displayISOOptions() = 0;
    virtual void displayFocusOptions() = 0;
    virtual void displaySnapShotModeOptions() = 0;
    virtual void displayImageProcessingOptions() = 0;
};

class CameraSettingsBar : public CameraStripPanel {
public:
    // initWithAutomaticModeEnabled: (the snapshot button shows the mode stored in the settings
    // store, which outlives the bar)
    CameraSettingsBar(const fnd::UserDefaults& defaults, bool automaticModeEnabled, QWidget* parent = nullptr);

    // Inverts the mode, refreshes and returns the new mode.
    bool toggleAutomaticModeEnabled();
    void updateUI();
    void applyTheme() override;

    void autoButtonTapped();
    void exposureButtonTapped();
    void isoButtonTapped();
    void focusButtonTapped();
    void snapShotModeButtonTapped();
    void imageProcessingButtonTapped();

    bool automaticModeEnabled() const { return automaticModeEnabled_; }
    void setAutomaticModeEnabled(bool enabled) { automaticModeEnabled_ = enabled; }
    kit::KVButton* autoButton() const { return autoButton_; }
    kit::KVLabel* autoButtonLabel() const { return autoButtonLabel_; }
    kit::KVButton* exposureButton() const { return exposureButton_; }
    kit::KVLabel* exposureButtonLabel() const { return exposureButtonLabel_; }
    kit::KVButton* isoButton() const { return isoButton_; }
    kit::KVLabel* isoButtonLabel() const { return isoButtonLabel_; }
    kit::KVButton* processingButton() const { return processingButton_; }
    kit::KVLabel* processingButtonLabel() const { return processingButtonLabel_; }
    kit::KVButton* focusButton() const { return focusButton_; }
    kit::KVLabel* focusButtonLabel() const { return focusButtonLabel_; }
    kit::KVButton* snapShotModeButton() const { return snapShotModeButton_; }
    kit::KVLabel* snapShotModeLabel() const { return snapShotModeLabel_; }
    // The image names the auto and snapshot buttons show now.
    const QString& autoButtonImageName() const { return autoImageName_; }
    const QString& snapShotModeImageName() const { return snapShotImageName_; }
    CameraSettingsBarDelegate* delegate() const { return delegate_; }
    void setDelegate(CameraSettingsBarDelegate* delegate) { delegate_ = delegate; }

    // The icon of that name drawn in the strip's text colour.
    static QImage tintedIcon(const QString& name, int side);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void addButton(kit::KVButton*& button, kit::KVLabel*& label, const QString& caption, const QString& image,
                   int column);
    void setImage(kit::KVButton* button, const QString& name);

    const fnd::UserDefaults& defaults_;
    bool automaticModeEnabled_ = true;
    kit::KVButton* autoButton_ = nullptr;
    kit::KVLabel* autoButtonLabel_ = nullptr;
    kit::KVButton* exposureButton_ = nullptr;
    kit::KVLabel* exposureButtonLabel_ = nullptr;
    kit::KVButton* isoButton_ = nullptr;
    kit::KVLabel* isoButtonLabel_ = nullptr;
    kit::KVButton* processingButton_ = nullptr;
    kit::KVLabel* processingButtonLabel_ = nullptr;
    kit::KVButton* focusButton_ = nullptr;
    kit::KVLabel* focusButtonLabel_ = nullptr;
    kit::KVButton* snapShotModeButton_ = nullptr;
    kit::KVLabel* snapShotModeLabel_ = nullptr;
    QString autoImageName_;
    QString snapShotImageName_;
    CameraSettingsBarDelegate* delegate_ = nullptr;
};

}  // namespace app
