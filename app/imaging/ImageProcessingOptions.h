// The image-stretch panel of the camera strip: strength and background sliders (0 to 1), each
// with its value in its caption. Dragging updates the caption; the value is reported to the
// delegate once, when the drag ends.
#pragma once

#include "CameraStripPanel.h"

class QSlider;

namespace app {

class ImageProcessingOptionsDelegate {
public:
    virtual ~ImageProcessingOptionsDelegate() = default;
    virtual void stretchStrengthValueUpdated(double strength) = 0;
    virtual void stretchBackgroundValueUpdated(double background) = 0;
    virtual void backFromImageProcessingSettings() = 0;
};

class ImageProcessingOptions : public CameraStripPanel {
public:
    // Slider steps between 0 and 1.
    static constexpr int kSliderSteps = 1000;

    // initWithStrength:andBackground:
    ImageProcessingOptions(double strength, double background, QWidget* parent = nullptr);

    void updateLabels();
    void stretchStrengthSliderChanged();
    void stretchBackgroundSliderChanged();
    void stretchStrengthSliderFinished();
    void stretchBackgroundSliderFinished();
    void backButtonTapped();
    // The sliders in the theme's colours (red on black in night vision).
    void applyTheme() override;

    double strength() const { return strength_; }
    double background() const { return background_; }
    QSlider* strengthSlider() const { return strengthSlider_; }
    kit::KVLabel* strengthLabel() const { return strengthLabel_; }
    QSlider* backgroundSlider() const { return backgroundSlider_; }
    kit::KVLabel* backgroundLabel() const { return backgroundLabel_; }
    kit::KVButton* backButton() const { return backButton_; }
    ImageProcessingOptionsDelegate* delegate() const { return delegate_; }
    void setDelegate(ImageProcessingOptionsDelegate* delegate) { delegate_ = delegate; }

private:
    // The slider's value as the single-precision number a slider holds.
    static double sliderValue(const QSlider* slider);

    double strength_ = 0;
    double background_ = 0;
    QSlider* strengthSlider_;
    kit::KVLabel* strengthLabel_;
    QSlider* backgroundSlider_;
    kit::KVLabel* backgroundLabel_;
    kit::KVButton* backButton_;
    ImageProcessingOptionsDelegate* delegate_ = nullptr;
};

}  // namespace app
