// A one-thumb slider whose thumb position is the cube root of its value, so that small values
// get a larger share of the track (the sky-survey image cache size). The ends of the track give
// back the configured bounds exactly.
#pragma once

#include <QSlider>

namespace kit {

class CubeRootSlider : public QSlider {
public:
    // The true bounds and value (values >= 0); the track runs over their cube roots.
    CubeRootSlider(float minimum, float maximum, float value, QWidget* parent = nullptr);

    // exp(log(x) / 3) in single precision; 0 for 0.
    static float cubeRoot(float x);

    float sliderValue() const;
    void setSliderValue(float value) { setSliderValue_animated(value, false); }
    void setSliderValue_animated(float value, bool animated);
    // The track's own value and bounds (the cube roots).
    float trackValue() const { return value_; }
    void setTrackValue(float value);
    float trackMinimum() const { return trackMinimum_; }
    float trackMaximum() const { return trackMaximum_; }
    float minimumValue() const { return minimumValue_; }
    float maximumValue() const { return maximumValue_; }

private:
    static constexpr int kSteps = 10000;
    void showTrackValue();

    float minimumValue_;
    float maximumValue_;
    float trackMinimum_;
    float trackMaximum_;
    float value_ = 0;
    bool showing_ = false;
};

}  // namespace kit
