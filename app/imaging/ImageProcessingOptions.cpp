/*
 * Builds a strip panel with two stretch sliders and turns slider positions into values for a
 * delegate. A drag passes through a "Changed" method, which stores the value and rewrites the
 * captions, and its release passes through the matching "Finished" method, which also tells the
 * delegate. Integer positions and values from 0 to 1 are converted by SliderPosition and
 * sliderValue, which share kSliderSteps and must stay inverse to each other. The delegate is a
 * plain pointer that is not owned, so it has to be cleared or outlive the panel.
 */
#include "ImageProcessingOptions.h"

#include "AppTheme.h"
#include "KVButton.h"
#include "KVLabel.h"
#include "Localized.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

QSlider* MakeSlider(QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(0, ImageProcessingOptions::kSliderSteps);
    slider->setMinimumWidth(120);
    return slider;
}

// Rounds to the nearest step after clamping, so 0.3336 becomes 334 of 1000 and 1.7 becomes 1000.
int SliderPosition(double value)
{
    const double clamped = std::clamp(value, 0.0, 1.0);
    return static_cast<int>(std::lround(clamped * ImageProcessingOptions::kSliderSteps));
}

}  // namespace

ImageProcessingOptions::ImageProcessingOptions(double strength, double background, QWidget* parent)
    : CameraStripPanel(parent)
{
    backButton_ = makeBackButton();
    strengthLabel_ = makeLabel(QString(), 11);
    backgroundLabel_ = makeLabel(QString(), 11);
    strengthSlider_ = MakeSlider(this);
    backgroundSlider_ = MakeSlider(this);
    strengthSlider_->setAccessibleName(QStringLiteral("Strength"));
    backgroundSlider_->setAccessibleName(QStringLiteral("Background"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 16, 4);
    row->addWidget(backButton_);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(0);
    grid->addWidget(strengthLabel_, 0, 0);
    grid->addWidget(strengthSlider_, 1, 0);
    grid->addWidget(backgroundLabel_, 0, 1);
    grid->addWidget(backgroundSlider_, 1, 1);
    row->addLayout(grid, 1);
    updateLabels();

    // The given values are stored as they are, and only the slider positions are clamped and
    // rounded. Until the first drag, strength() and background() therefore return exactly what was
    // passed in.
    strength_ = strength;
    background_ = background;
    strengthSlider_->setValue(SliderPosition(static_cast<float>(strength)));
    backgroundSlider_->setValue(SliderPosition(static_cast<float>(background)));
    updateLabels();

    applyTheme();
    // sliderMoved fires for drags by the user and not for setValue, so setting the initial
    // positions reports nothing.
    QObject::connect(backButton_, &QAbstractButton::clicked, this, [this] { backButtonTapped(); });
    QObject::connect(strengthSlider_, &QSlider::sliderMoved, this, [this] { stretchStrengthSliderChanged(); });
    QObject::connect(backgroundSlider_, &QSlider::sliderMoved, this, [this] { stretchBackgroundSliderChanged(); });
    QObject::connect(strengthSlider_, &QSlider::sliderReleased, this, [this] { stretchStrengthSliderFinished(); });
    QObject::connect(backgroundSlider_, &QSlider::sliderReleased, this, [this] { stretchBackgroundSliderFinished(); });
}

void ImageProcessingOptions::applyTheme()
{
    CameraStripPanel::applyTheme();
    const bool night = kit::AppTheme::isNightVision();
    const QString groove = night ? QStringLiteral("#300000") : QStringLiteral("rgba(255,255,255,60)");
    const QString filled = night ? textColor().name() : kit::AppTheme::themeTintColor().name();
    const QString handle = textColor().name();
    const QString sheet = QStringLiteral(
                              "QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
                              "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
                              "QSlider::handle:horizontal { background: %3; width: 14px; margin: -5px 0;"
                              " border-radius: 7px; }")
                              .arg(groove, filled, handle);
    strengthSlider_->setStyleSheet(sheet);
    backgroundSlider_->setStyleSheet(sheet);
}

// Reads sliderPosition() because value() may still be the former one while sliderMoved is being
// handled. Position 333 gives 0.333 rounded to single precision, then widened to double.
double ImageProcessingOptions::sliderValue(const QSlider* slider)
{
    return static_cast<float>(static_cast<double>(slider->sliderPosition()) / kSliderSteps);
}

void ImageProcessingOptions::updateLabels()
{
    // The placeholder "%0.2f" is replaced as literal text, so a translated caption must keep it
    // unchanged. A strength of 0.5 reads "Strength (0.50)".
    strengthLabel_->setText(Localized("Strength (%0.2f)").replace("%0.2f", QString::number(strength_, 'f', 2)));
    backgroundLabel_->setText(Localized("Background (%0.2f)").replace("%0.2f", QString::number(background_, 'f', 2)));
}

void ImageProcessingOptions::stretchStrengthSliderChanged()
{
    strength_ = sliderValue(strengthSlider_);
    updateLabels();
}

void ImageProcessingOptions::stretchBackgroundSliderChanged()
{
    background_ = sliderValue(backgroundSlider_);
    updateLabels();
}

void ImageProcessingOptions::stretchStrengthSliderFinished()
{
    strength_ = sliderValue(strengthSlider_);
    // The new value is stored before the delegate hears of it, so strength() already agrees with
    // the argument. The panel is used again after the call, so the delegate must not delete it
    // from there.
    if (delegate_) delegate_->stretchStrengthValueUpdated(strength_);
    updateLabels();
}

void ImageProcessingOptions::stretchBackgroundSliderFinished()
{
    background_ = sliderValue(backgroundSlider_);
    if (delegate_) delegate_->stretchBackgroundValueUpdated(background_);
    updateLabels();
}

void ImageProcessingOptions::backButtonTapped()
{
    if (delegate_) delegate_->backFromImageProcessingSettings();
}

}  // namespace app
