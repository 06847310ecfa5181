// The live-adjust panel: a slider and a caption with the live chart moved into the panel, so that
// the chart redraws as the slider moves. While the panel has the chart the chart screen is in
// live-adjust mode (its on-chart controls hidden); the chart goes back when the panel goes.
#pragma once

#include "KVViewController.h"

#include <QPointer>
#include <QRect>

#include <functional>

class QLabel;
class QSlider;

namespace app {

class ChartScreen;

class LiveAdjustViewDelegate {
public:
    virtual ~LiveAdjustViewDelegate() = default;
    virtual void liveAdjustViewWillDisappear(class LiveAdjustViewController& panel) = 0;
};

class LiveAdjustViewController : public kit::KVViewController {
public:
    // The slider's steps: the float range is mapped onto this many steps.
    static constexpr int kSliderSteps = 1000;

    // The range, first value and action are taken at once: the action runs once with the first
    // value, so the chart shows it.
    LiveAdjustViewController(ChartScreen* screen, float minimum, float maximum, float value,
                             std::function<void(float)> action, QWidget* parent = nullptr);
    ~LiveAdjustViewController() override;

    QSlider* slider() const { return slider_; }
    QLabel* label() const { return label_; }
    QWidget* chartHolderView() const { return chartHolderView_; }
    float sliderValue() const;
    void setSliderValue(float value);
    LiveAdjustViewDelegate* delegate() const { return delegate_; }
    void setDelegate(LiveAdjustViewDelegate* delegate) { delegate_ = delegate; }

    // Gives the chart back to the chart screen when it is still in the holder.
    void restoreChartView();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<ChartScreen> screen_;
    QSlider* slider_;
    QLabel* label_;
    QWidget* chartHolderView_;
    float minimum_, maximum_;
    std::function<void(float)> action_;
    LiveAdjustViewDelegate* delegate_ = nullptr;
    QRect oldChartFrame_;
    float oldChartXOffset_ = 0, oldChartYOffset_ = 0;
};

}  // namespace app
