/*
 * Maps a float range onto an integer slider and runs the page's action on each change. Changes
 * enter either through setValue, which positions the slider itself, or through the slider's signal
 * and sliderMoved; both store value_ and end in valueChanged. The settingSlider_ flag keeps the
 * first path from also triggering the second.
 */
#include "LiveAdjustPanel.h"

#include "AppTheme.h"
#include "KVTableView.h"
#include "SettingsPages.h"

#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace settings {

// A maximum below the minimum is raised to it, because std::clamp needs an ordered range. The
// initialisers of max_ and value_ read the members before them, so the declaration order min_,
// max_, value_ matters.
LiveAdjustPanel::LiveAdjustPanel(app::ChartModel& model, const QString& title, float minimum, float maximum,
                                 float value, Action action, bool holdZoom, QWidget* parent)
    : SettingsSubviewController(parent),
      model_(model),
      min_(minimum),
      max_(std::max(minimum, maximum)),
      value_(std::clamp(value, min_, max_)),
      action_(std::move(action)),
      holdZoom_(holdZoom)
{
    setWindowTitle(title);
    setObjectName("LiveAdjustPanel");
    tableView()->hide();
    label_ = new QLabel(this);
    label_->setObjectName("liveAdjustLabel");
    label_->setAlignment(Qt::AlignCenter);
    QPalette text = label_->palette();
    text.setColor(QPalette::WindowText, kit::AppTheme::isNightVision() ? QColor::fromRgbF(0.75f, 0, 0) : Qt::white);
    label_->setPalette(text);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, kSteps);
    slider_->setFixedHeight(35);
    if (kit::AppTheme::isNightVision()) {
        slider_->setStyleSheet(
            "QSlider::groove:horizontal{background:#400000;height:4px}"
            "QSlider::sub-page:horizontal{background:#bf0000}"
            "QSlider::handle:horizontal{background:#bf0000;width:18px;margin:-7px 0;"
            "border-radius:9px}");
    }
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->addWidget(label_);
    column->addWidget(slider_);
    column->addStretch(1);
    if (holdZoom_) EnableChartZoom(model_, false);
    connect(slider_, &QSlider::valueChanged, this, [this](int position) { sliderMoved(position); });
    // Comes last because it needs the slider and the label. The action therefore runs once inside
    // the constructor, before the caller has its pointer to the panel; it has to use the reference
    // it is given.
    setValue(value_);
}

LiveAdjustPanel::~LiveAdjustPanel()
{
    // Covers a panel that is destroyed without having been told that it disappears.
    if (holdZoom_) EnableChartZoom(model_, true);
}

void LiveAdjustPanel::viewWillAppear()
{
    if (holdZoom_) EnableChartZoom(model_, false);
}

void LiveAdjustPanel::viewWillDisappear()
{
    if (holdZoom_) EnableChartZoom(model_, true);
}

void LiveAdjustPanel::setValue(float value)
{
    value_ = std::clamp(value, min_, max_);
    settingSlider_ = true;
    // With a range of 1 to 5, the value 2 gives (2 - 1) / 4 * 1000 = 250. An empty range would
    // divide by zero, so it uses position 0.
    slider_->setValue(max_ > min_ ? static_cast<int>(std::lround((value_ - min_) / (max_ - min_) * kSteps)) : 0);
    settingSlider_ = false;
    valueChanged();
}

void LiveAdjustPanel::sliderMoved(int position)
{
    // Without this test the rounded slider position would overwrite the exact value that setValue
    // has just stored, and the action would run twice.
    if (settingSlider_) return;
    // The inverse of setValue: position 250 in a range of 1 to 5 gives 1 + 4 * 250 / 1000 = 2. The
    // last position returns max_ itself, so atMaximum is not at the mercy of float rounding.
    value_ = position >= kSteps ? max_ : min_ + (max_ - min_) * static_cast<float>(position) / kSteps;
    valueChanged();
}

void LiveAdjustPanel::valueChanged()
{
    if (action_) label_->setText(action_(*this, value_));
}

}  // namespace settings
