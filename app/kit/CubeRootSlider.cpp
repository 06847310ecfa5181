/*
 * Maps a value to an integer slider position through its cube root. The float track value is the
 * state that counts: user moves derive it from the position, while setters clamp it and then place
 * the thumb. With bounds 0 and 1000 the track runs from 0 to about 10, so the middle position
 * stands for about 125.
 */
#include "CubeRootSlider.h"

#include <algorithm>
#include <cmath>

namespace kit {

CubeRootSlider::CubeRootSlider(float minimum, float maximum, float value, QWidget* parent)
    : QSlider(Qt::Horizontal, parent),
      minimumValue_(minimum),
      maximumValue_(maximum),
      trackMinimum_(cubeRoot(minimum)),
      trackMaximum_(cubeRoot(maximum))
{
    setRange(0, kSteps);
    connect(this, &QSlider::valueChanged, this, [this](int position) {
        // setValue emits valueChanged before it returns; without this guard a value set in code
        // would be replaced by its rounded position.
        if (showing_) return;
        // The user moved the thumb: the track value follows its position; the ends are exact.
        if (position <= 0) {
            value_ = trackMinimum_;
        } else if (position >= kSteps) {
            value_ = trackMaximum_;
        } else {
            value_ = trackMinimum_ + (trackMaximum_ - trackMinimum_) * float(position) / float(kSteps);
        }
    });
    setSliderValue(value);
}

float CubeRootSlider::cubeRoot(float x)
{
    if (x == 0) return 0;
    return std::exp(std::log(x) / 3.0f);
}

float CubeRootSlider::sliderValue() const
{
    // Cubing a rounded root may miss the bound slightly, so the ends are matched exactly and
    // return the configured numbers.
    if (value_ == trackMaximum_) return maximumValue_;
    if (value_ == trackMinimum_) return minimumValue_;
    return value_ * value_ * value_;
}

void CubeRootSlider::setSliderValue_animated(float value, bool /*animated*/) { setTrackValue(cubeRoot(value)); }

void CubeRootSlider::setTrackValue(float value)
{
    value_ = std::clamp(value, std::min(trackMinimum_, trackMaximum_), std::max(trackMinimum_, trackMaximum_));
    showTrackValue();
}

void CubeRootSlider::showTrackValue()
{
    const float span = trackMaximum_ - trackMinimum_;
    // Equal bounds give a span of 0, and the test avoids dividing by it.
    const int position = span > 0 ? int(std::lround((value_ - trackMinimum_) / span * kSteps)) : 0;
    showing_ = true;
    setValue(position);
    showing_ = false;
}

}  // namespace kit
