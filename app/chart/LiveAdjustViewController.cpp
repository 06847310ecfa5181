/*
 * Lends the screen's live chart widget to a slider panel and gives it back afterwards. Showing the
 * panel saves the chart's frame and offsets, zeroes the offsets and moves the widget into the
 * holder; hiding tells the delegate, puts the offsets back and returns the widget. Slider moves
 * are mapped from whole steps to the float range and passed to the action. The widget's parent
 * tells whether it is on loan, so no separate flag is kept.
 */
#include "LiveAdjustViewController.h"

#include "AppTheme.h"
#include "ChartScreen.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"

#include <QLabel>
#include <QResizeEvent>
#include <QSlider>
#include <QVBoxLayout>

namespace app {

namespace {

// Keeps the borrowed chart widget filling its holder.
class ChartHolder : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The holder has no layout, so the chart is resized by hand. Only direct children are touched;
    // widgets inside the chart keep the places the chart gave them.
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->setGeometry(rect());
    }
};

}  // namespace

LiveAdjustViewController::LiveAdjustViewController(ChartScreen* screen, float minimum, float maximum, float value,
                                                   std::function<void(float)> action, QWidget* parent)
    : kit::KVViewController(parent),
      screen_(screen),
      slider_(new QSlider(Qt::Horizontal, this)),
      label_(new QLabel(this)),
      chartHolderView_(new ChartHolder(this)),
      minimum_(minimum),
      maximum_(maximum),
      action_(std::move(action))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chartHolderView_, 1);
    layout->addWidget(label_);
    layout->addWidget(slider_);
    slider_->setFixedHeight(35);
    // Has to come before the value is set: Qt's default slider range ends at 99 and would clamp
    // it.
    slider_->setRange(0, kSliderSteps);
    setSliderValue(value);
    // Connected after the first value is set, so that setting it does not run the action. The
    // direct call below runs it once, even for step 0, where Qt would send no change signal.
    connect(slider_, &QSlider::valueChanged, this, [this] {
        if (action_) action_(sliderValue());
    });
    if (action_) action_(sliderValue());
    if (kit::AppTheme::isNightVision())
        slider_->setStyleSheet(
            "QSlider::groove:horizontal { background: rgb(191,0,0); height: 4px; }"
            "QSlider::handle:horizontal { background: rgb(191,0,0); width: 18px; margin: -7px 0; "
            "border-radius: 9px; }");
    label_->setStyleSheet(QString("color: %1;").arg(kit::AppTheme::isNightVision() ? "#ff0000" : "#ffffff"));
}

// A chart still in the holder would otherwise be deleted with it as its child.
LiveAdjustViewController::~LiveAdjustViewController() { restoreChartView(); }

float LiveAdjustViewController::sliderValue() const
{
    return minimum_ + (maximum_ - minimum_) * float(slider_->value()) / float(kSliderSteps);
}

void LiveAdjustViewController::setSliderValue(float value)
{
    // Rounds to the nearest step: in a range of 0 to 2, 0.3335 becomes step 167 and reads back as
    // 0.334. An empty or reversed range gives step 0, and the slider clamps values outside the
    // range.
    const float span = maximum_ - minimum_;
    slider_->setValue(span > 0 ? int((value - minimum_) / span * kSliderSteps + 0.5f) : 0);
}

void LiveAdjustViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    QWidget* chart = screen_ ? screen_->chartWidget() : nullptr;
    // A second show must stop here, or the zeroed offsets and the frame inside the holder would be
    // saved as the old ones.
    if (!chart || chart->parentWidget() == chartHolderView_) return;
    ChartViewController* controller = screen_->controller();
    if (ChartView* view = controller ? controller->chartView() : nullptr) {
        oldChartXOffset_ = view->chartXOffset();
        oldChartYOffset_ = view->chartYOffset();
        view->setChartXOffset(0);
        view->setChartYOffset(0);
    }
    oldChartFrame_ = chart->geometry();
    chart->setParent(chartHolderView_);
    chart->setGeometry(chartHolderView_->rect());
    chart->lower();
    // Qt hides a widget when its parent changes, so it has to be shown again.
    chart->show();
    if (controller) controller->setDoingLiveAdjust(true);
}

void LiveAdjustViewController::hideEvent(QHideEvent* event)
{
    kit::KVViewController::hideEvent(event);
    // The delegate is called while the chart is still in the holder and its offsets are still
    // zero.
    if (delegate_) delegate_->liveAdjustViewWillDisappear(*this);
    ChartViewController* controller = screen_ ? screen_->controller() : nullptr;
    if (ChartView* view = controller ? controller->chartView() : nullptr) {
        view->setChartXOffset(oldChartXOffset_);
        view->setChartYOffset(oldChartYOffset_);
    }
    restoreChartView();
}

void LiveAdjustViewController::restoreChartView()
{
    QWidget* chart = screen_ ? screen_->chartWidget() : nullptr;
    if (!chart || chart->parentWidget() != chartHolderView_) return;
    screen_->restoreChartWidget();
    // The saved frame is relative to the screen's own parent widget, so it is set only after the
    // chart has been handed back.
    chart->setGeometry(oldChartFrame_);
    ChartViewController* controller = screen_->controller();
    if (!controller) return;
    controller->setDoingLiveAdjust(false);
    if (ChartView* view = controller->chartView()) view->enableZoom(true);
    controller->requestFrame();
}

}  // namespace app
