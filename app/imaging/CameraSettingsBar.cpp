/*
 * Builds a row of six icon buttons with captions below and keeps their pictures and enabled state
 * in step with the imaging mode and the stored snapshot setting. A tap only calls the delegate and
 * changes nothing here; the mode turns when toggleAutomaticModeEnabled is called. updateUI is the
 * one place that derives the look from the state, so the constructor, a mode change, a theme
 * change and a resize all end in it.
 */
#include "CameraSettingsBar.h"

#include "AppIcons.h"
#include "KVButton.h"
#include "KVLabel.h"
#include "Localized.h"
#include "SnapShotModeOptions.h"

#include <QGridLayout>
#include <QPainter>

namespace app {

namespace {

// The button around an icon is larger by 12 and 8, which makes it 38 by 34.
constexpr int kIconSide = 26;

}  // namespace

// SourceIn keeps the icon's alpha and replaces its colour, so the shape stays and soft edges stay
// soft. A null image goes back as it is, since a painter cannot draw on it.
QImage CameraSettingsBar::tintedIcon(const QString& name, int side)
{
    QImage image = AppIcons::image(name, side);
    if (image.isNull()) return image;
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), textColor());
    return image;
}

// The grid must be installed before the first addButton, which fetches it back through layout().
// updateUI comes last because it touches all twelve buttons and labels without null checks.
CameraSettingsBar::CameraSettingsBar(const fnd::UserDefaults& defaults, bool automaticModeEnabled, QWidget* parent)
    : CameraStripPanel(parent), defaults_(defaults), automaticModeEnabled_(automaticModeEnabled)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 6, 12, 4);
    grid->setVerticalSpacing(0);
    addButton(autoButton_, autoButtonLabel_, Localized("Auto"), "halcyon-auto-enabled", 0);
    addButton(exposureButton_, exposureButtonLabel_, Localized("Exposure"), "halcyon-exposure", 1);
    addButton(isoButton_, isoButtonLabel_, Localized("ISO"), "halcyon-iso", 2);
    addButton(focusButton_, focusButtonLabel_, Localized("Focus"), "Focuser", 3);
    addButton(snapShotModeButton_, snapShotModeLabel_, Localized("SnapShot"), "camera.macro.circle", 4);
    addButton(processingButton_, processingButtonLabel_, Localized("Stretch"), "halcyon-stretch", 5);
    QObject::connect(autoButton_, &QAbstractButton::clicked, this, [this] { autoButtonTapped(); });
    QObject::connect(exposureButton_, &QAbstractButton::clicked, this, [this] { exposureButtonTapped(); });
    QObject::connect(isoButton_, &QAbstractButton::clicked, this, [this] { isoButtonTapped(); });
    QObject::connect(focusButton_, &QAbstractButton::clicked, this, [this] { focusButtonTapped(); });
    QObject::connect(snapShotModeButton_, &QAbstractButton::clicked, this, [this] { snapShotModeButtonTapped(); });
    QObject::connect(processingButton_, &QAbstractButton::clicked, this, [this] { imageProcessingButtonTapped(); });
    updateUI();
}

// The button and label are references to the members, so the member is already set when setImage
// compares against it; with a local pointer the first image names would not be recorded.
void CameraSettingsBar::addButton(kit::KVButton*& button, kit::KVLabel*& label, const QString& caption,
                                  const QString& image, int column)
{
    button = makeTextButton(QString());
    button->setAccessibleName(caption);
    button->setFixedSize(kIconSide + 12, kIconSide + 8);
    setImage(button, image);
    label = makeLabel(caption, 10);
    label->setAlignment(Qt::AlignCenter);
    auto* grid = static_cast<QGridLayout*>(layout());
    grid->addWidget(button, 0, column, Qt::AlignHCenter);
    grid->addWidget(label, 1, column, Qt::AlignHCenter);
}

// The names are kept for the two buttons whose picture changes with state, as the tinted image no
// longer tells which icon it came from.
void CameraSettingsBar::setImage(kit::KVButton* button, const QString& name)
{
    button->setImage_forState(tintedIcon(name, kIconSide));
    if (button == autoButton_) autoImageName_ = name;
    if (button == snapShotModeButton_) snapShotImageName_ = name;
}

bool CameraSettingsBar::toggleAutomaticModeEnabled()
{
    automaticModeEnabled_ = !automaticModeEnabled_;
    updateUI();
    return automaticModeEnabled_;
}

// setAutomaticModeEnabled alone does not refresh the bar; this call has to follow it.
void CameraSettingsBar::updateUI()
{
    const bool automatic = automaticModeEnabled_;
    setImage(autoButton_, automatic ? "halcyon-auto-enabled" : "halcyon-auto");
    autoButtonLabel_->setText(automatic ? Localized("Auto") : Localized("Manual"));
    autoButton_->setEnabled(true);
    autoButtonLabel_->setEnabled(true);
    isoButton_->setEnabled(!automatic);
    isoButtonLabel_->setEnabled(!automatic);
    exposureButton_->setEnabled(!automatic);
    exposureButtonLabel_->setEnabled(!automatic);
    focusButton_->setEnabled(true);
    focusButtonLabel_->setEnabled(true);
    processingButton_->setEnabled(false);
    processingButtonLabel_->setEnabled(false);
    snapShotModeButton_->setEnabled(true);
    snapShotModeLabel_->setEnabled(true);
    // Read from the settings store at each refresh, so a snapshot mode changed elsewhere shows
    // after the next updateUI.
    setImage(snapShotModeButton_, SnapShotModeOptions::snapShotModeFromUserDefaults(defaults_)
                                      ? "camera.macro.circle.fill"
                                      : "camera.macro.circle");
}

// The colour is baked into the icons' pixels, so recolouring the widgets in the base class is not
// enough. Four icons are drawn anew here, the auto and snapshot icons by updateUI.
void CameraSettingsBar::applyTheme()
{
    CameraStripPanel::applyTheme();
    setImage(exposureButton_, "halcyon-exposure");
    setImage(isoButton_, "halcyon-iso");
    setImage(focusButton_, "Focuser");
    setImage(processingButton_, "halcyon-stretch");
    updateUI();
}

void CameraSettingsBar::resizeEvent(QResizeEvent* event)
{
    CameraStripPanel::resizeEvent(event);
    updateUI();
}

// The mode is not inverted here; without a delegate the tap has no effect.
void CameraSettingsBar::autoButtonTapped()
{
    if (delegate_) delegate_->toggleAutomaticMode();
}

void CameraSettingsBar::exposureButtonTapped()
{
    if (delegate_) delegate_->displayExposureOptions();
}

void CameraSettingsBar::isoButtonTapped()
{
    if (delegate_) delegate_->displayISOOptions();
}

void CameraSettingsBar::focusButtonTapped()
{
    if (delegate_) delegate_->displayFocusOptions();
}

void CameraSettingsBar::snapShotModeButtonTapped()
{
    if (delegate_) delegate_->displaySnapShotModeOptions();
}

void CameraSettingsBar::imageProcessingButtonTapped()
{
    if (delegate_) delegate_->displayImageProcessingOptions();
}

}  // namespace app
