// The slider panel a settings page pushes to adjust one value of the live chart: a label and a
// slider between a minimum and a maximum. Every change of the value, and once when the panel is
// made, runs the page's action, which writes the chart and returns the label's text. A panel that
// adjusts a value depending on the field of view holds the chart's pinch zoom off while it lives.
#pragma once

#include "SettingsSubviewController.h"

#include <QString>

#include <functional>

class QLabel;
class QSlider;

namespace app {
class ChartModel;
}

namespace settings {

class LiveAdjustPanel : public SettingsSubviewController {
public:
    static constexpr int kSteps = 1000;
    using Action = std::function<QString(LiveAdjustPanel& panel, float value)>;

    LiveAdjustPanel(app::ChartModel& model, const QString& title, float minimum, float maximum, float value,
                    Action action, bool holdZoom, QWidget* parent = nullptr);
    ~LiveAdjustPanel() override;

    float sliderMin() const { return min_; }
    float sliderMax() const { return max_; }
    float value() const { return value_; }
    bool atMaximum() const { return value_ >= max_; }
    // Moves the slider as the user does: the action runs with the new value.
    void setValue(float value);
    QLabel* label() const { return label_; }
    QSlider* slider() const { return slider_; }

protected:
    // The chart zooms again once the panel has gone away.
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    app::ChartModel& model_;
    void sliderMoved(int position);
    void valueChanged();

    float min_, max_, value_;
    Action action_;
    bool holdZoom_;
    bool settingSlider_ = false;
    QLabel* label_;
    QSlider* slider_;
};

}  // namespace settings
