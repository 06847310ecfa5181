/*
 * Swaps the views of a camera strip and passes their values outward. A request from the bar or a
 * panel builds a new view, stores it in its existing... pointer and hands it to transitionTo,
 * which queues a slide; one repeating timer then calls stepSlides until the queue is empty. The
 * back callbacks take the same path from the other side, so current_ names the newest view while
 * older ones may still be moving. Value callbacks leave the views alone and forward to the weakly
 * held delegate. The static functions need no strip: they read and write the imaging mode in the
 * store passed to them.
 */
#include "AdvancedCameraSettings.h"

#include "HalcyonCachedValues.h"
#include "RunLoop.h"
#include "Timer.h"
#include "UserDefaults.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app {

namespace {

// Initialises the two outputs in displayImageProcessingOptions. If either cached read fails, the
// method returns before a panel could receive it.
constexpr double kStretchDefault = 0.5;
// Sets how often positions are refreshed, about 12 ticks per 0.2 s slide. Positions come from the
// clock, so a late tick skips ahead without lengthening the slide.
constexpr double kFrameInterval = 1.0 / 60;

}  // namespace

bool AdvancedCameraSettings::isAutomaticImagingMode(const fnd::UserDefaults& defaults)
{
    return !isManualImagingMode(defaults);
}

bool AdvancedCameraSettings::isManualImagingMode(const fnd::UserDefaults& defaults)
{
    // Manual needs a stored value that also reads as true. A store without the key therefore
    // counts as automatic.
    return !defaults.objectForKey(kManualImagingKey).is_null() && defaults.boolForKey(kManualImagingKey);
}

void AdvancedCameraSettings::enableAutomaticImagingMode(fnd::UserDefaults& defaults)
{
    // Writes false instead of removing the key; both states read back as automatic.
    defaults.setBool(kManualImagingKey, false);
    defaults.synchronize();
}

void AdvancedCameraSettings::enableManualImagingMode(fnd::UserDefaults& defaults)
{
    defaults.setBool(kManualImagingKey, true);
    defaults.synchronize();
}

void AdvancedCameraSettings::toggleAutoManualImagingMode(fnd::UserDefaults& defaults)
{
    // With nothing stored the mode reads as automatic, so the first toggle switches to manual.
    if (isAutomaticImagingMode(defaults))
        enableManualImagingMode(defaults);
    else
        enableAutomaticImagingMode(defaults);
}

AdvancedCameraSettings::AdvancedCameraSettings(const fnd::UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), defaults_(defaults)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The first view is put in place directly, with no slide and no timer. Passing this as parent
    // gives Qt ownership of the bar.
    auto* bar = new CameraSettingsBar(defaults_, isAutomaticImagingMode(defaults_), this);
    bar->setDelegate(this);
    existingCameraSettingsBar_ = bar;
    current_ = bar;
    bar->setGeometry(rect());
    bar->show();
}

AdvancedCameraSettings::~AdvancedCameraSettings()
{
    // Stops the repeating timer when the strip is destroyed in the middle of a slide.
    if (slideTimer_) slideTimer_->invalidate();
}

void AdvancedCameraSettings::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // While slides run, stepSlides owns the positions, so a resize is left to its last step, which
    // fits the view to the new rect.
    if (slides_.empty() && current_) current_->setGeometry(rect());
}

void AdvancedCameraSettings::applyTheme()
{
    // Reaches views that are still sliding out as well as the current one; children of other types
    // are skipped by the cast.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* view = dynamic_cast<CameraStripPanel*>(child)) view->applyTheme();
}

void AdvancedCameraSettings::transitionTo(CameraStripPanel* next, bool fromRight, const char* logLine)
{
    // The width of the superview when the slide starts: without one the views swap in place.
    const int width = parentWidget() ? parentWidget()->width() : 0;
    const int direction = fromRight ? 1 : -1;
    Slide slide;
    // During a running slide this is the view still coming in, which then belongs to two slides:
    // the target of the older and the source of the newer.
    slide.from = current_;
    slide.to = next;
    slide.width = width;
    slide.direction = direction;
    slide.start = fnd::RunLoop::main().now();
    // With a parent 460 wide, the new view starts at x = 460 when it comes from the right and at x
    // = -460 from the left. The offset uses the parent's width, the size the strip's own.
    next->setGeometry(direction * width, 0, this->width(), height());
    next->show();
    next->raise();
    // Set at the start of the slide, so that a further transition leaves from this view and
    // stepSlides does not remove it.
    current_ = next;
    slides_.push_back(slide);
    std::fprintf(stderr, "%s\n", logLine);
    // A slide started while others run joins the existing timer; its own start time keeps its
    // progress separate.
    if (!slideTimer_) {
        QPointer<AdvancedCameraSettings> self(this);
        slideTimer_ = fnd::Timer::scheduledTimer(kFrameInterval, true, [self](fnd::Timer&) {
            if (self) self->stepSlides();
        });
    }
}

void AdvancedCameraSettings::stepSlides()
{
    // Read once, so that all slides in this step are placed for the same moment.
    const double now = fnd::RunLoop::main().now();
    std::vector<Slide> running;
    for (const Slide& slide : slides_) {
        // Example for width 460 from the right, 0.05 s after the start: progress is 0.25 and shift
        // 115, so the new view is at x = 345 and the old one at x = -115. The clamp keeps a late
        // tick from overshooting.
        const double progress = std::clamp((now - slide.start) / kSlideSeconds, 0.0, 1.0);
        const int shift = static_cast<int>(std::lround(slide.width * progress));
        // Slides are handled oldest first, so a view that belongs to two of them ends up where the
        // newer one puts it.
        if (slide.to) slide.to->move(slide.direction * (slide.width - shift), 0);
        if (slide.from) slide.from->move(-slide.direction * shift, 0);
        if (progress < 1.0) {
            running.push_back(slide);
            continue;
        }
        // The view slid out is removed; a later visit builds a new one.
        if (CameraStripPanel* old = slide.from; old && old != current_) {
            old->hide();
            old->deleteLater();
            // deleteLater leaves the object alive until the event loop deletes it, so the
            // QPointers would not be null yet. The comparison spares a newer view of the same kind
            // that a quick return visit may have stored here.
            if (old == existingCameraSettingsBar_) existingCameraSettingsBar_ = nullptr;
            if (old == existingExposureSettings_) existingExposureSettings_ = nullptr;
            if (old == existingExposureUnitSelector_) existingExposureUnitSelector_ = nullptr;
            if (old == existingFocusOptions_) existingFocusOptions_ = nullptr;
            if (old == existingISOSettings_) existingISOSettings_ = nullptr;
            if (old == existingSnapShotModeOptions_) existingSnapShotModeOptions_ = nullptr;
            if (old == existingImageProcessingOptions_) existingImageProcessingOptions_ = nullptr;
            // A view on its way out stops listening at once rather than at its deletion.
            if (auto* focus = dynamic_cast<FocusOptions*>(old)) focus->setDelegate(nullptr);
        }
    }
    slides_ = std::move(running);
    if (slides_.empty()) {
        if (slideTimer_) slideTimer_->invalidate();
        // transitionTo creates a timer only when this pointer is null, so without the reset the
        // next slide would never move.
        slideTimer_.reset();
        // Fits the view to the strip's present size, which covers resizes during the slide and a
        // parent whose width differs from the strip's.
        if (current_) current_->setGeometry(rect());
    }
}

// Only builds the bar, with the mode read from the store at that moment; the caller's transitionTo
// puts it at the left.
CameraSettingsBar* AdvancedCameraSettings::addCameraSettingsAtTheLeft()
{
    auto* bar = new CameraSettingsBar(defaults_, isAutomaticImagingMode(defaults_), this);
    bar->setDelegate(this);
    existingCameraSettingsBar_ = bar;
    return bar;
}

// Used both when opening from the bar and when returning from the unit selector, so the panel
// starts from the value and unit the store holds at that time.
ExposureSettings* AdvancedCameraSettings::makeExposureSettings()
{
    auto* panel = new ExposureSettings(defaults_, ExposureSettings::manualExposureTimeValue(defaults_),
                                       ExposureSettings::manualExposureTimeUnits(defaults_), this);
    panel->setDelegate(this);
    existingExposureSettings_ = panel;
    return panel;
}

// --- The bar ---------------------------------------------------------------------------------

void AdvancedCameraSettings::toggleAutomaticMode()
{
    // The pointer is null once the bar has slid out and been removed. The bar flips its own state
    // and returns the new one; the strip has only const access to the store and just reports the
    // result.
    if (!existingCameraSettingsBar_) return;
    const bool automatic = existingCameraSettingsBar_->toggleAutomaticModeEnabled();
    if (auto delegate = delegateNow()) delegate->automaticModeUpdated(automatic);
}

void AdvancedCameraSettings::displayFocusOptions()
{
    // The focus position comes from focusValue_, not from the store, so it survives the panel
    // being rebuilt but not the strip.
    auto* panel = new FocusOptions(defaults_, focusValue_, this);
    panel->setDelegate(this);
    existingFocusOptions_ = panel;
    transitionTo(panel, true, "Display Focus Options");
}

void AdvancedCameraSettings::displayISOOptions()
{
    auto* panel = new ISOSettings(ISOSettings::manualISOFromUserDefaults(defaults_), this);
    panel->setDelegate(this);
    existingISOSettings_ = panel;
    transitionTo(panel, true, "Display ISO Options");
}

void AdvancedCameraSettings::displayExposureOptions()
{
    transitionTo(makeExposureSettings(), true, "Display Exposure Options");
}

void AdvancedCameraSettings::displaySnapShotModeOptions()
{
    auto* panel = new SnapShotModeOptions(SnapShotModeOptions::snapShotModeFromUserDefaults(defaults_), this);
    panel->setDelegate(this);
    existingSnapShotModeOptions_ = panel;
    transitionTo(panel, true, "Display SnapShot Mode Options");
}

void AdvancedCameraSettings::displayImageProcessingOptions()
{
    // Both values come from the image server's last stretch message; without one nothing opens.
    double strength = kStretchDefault, background = kStretchDefault;
    if (!HalcyonCachedStretchStrength(&strength) || !HalcyonCachedStretchBackground(&background)) return;
    auto* panel = new ImageProcessingOptions(strength, background, this);
    panel->setDelegate(this);
    existingImageProcessingOptions_ = panel;
    transitionTo(panel, true, "Display Image Processing Options");
}

// --- The panels --------------------------------------------------------------------------------

void AdvancedCameraSettings::runAutofocusButtonTapped(int position)
{
    // The lock keeps the delegate alive for the call; if it is already gone, the value is dropped.
    if (auto delegate = delegateNow()) delegate->runAutofocusButtonTapped(position);
}

void AdvancedCameraSettings::focusValueUpdated(int position)
{
    // Remembered before forwarding, so the next focus panel opens at this position even when no
    // delegate is set.
    focusValue_ = position;
    if (auto delegate = delegateNow()) delegate->focusValueUpdated(focusValue_);
}

void AdvancedCameraSettings::backFromFocusOptions()
{
    transitionTo(addCameraSettingsAtTheLeft(), false, "Back from Focus options");
}

void AdvancedCameraSettings::isoValueUpdated(int iso)
{
    if (auto delegate = delegateNow()) delegate->isoValueUpdated(iso);
}

void AdvancedCameraSettings::backFromISOSettings()
{
    transitionTo(addCameraSettingsAtTheLeft(), false, "Back from ISO Settings");
}

void AdvancedCameraSettings::exposureValueUpdated(int64_t value)
{
    if (auto delegate = delegateNow()) delegate->exposureValueUpdated(value);
}

void AdvancedCameraSettings::backFromExposureSettings()
{
    transitionTo(addCameraSettingsAtTheLeft(), false, "Back from Exposure Settings");
}

void AdvancedCameraSettings::displayTimeUnitSelector()
{
    // This opens a second level: the exposure panel that asked for it slides out and is removed
    // like any other view.
    auto* selector = new ExposureUnitSelector(defaults_, ExposureSettings::manualExposureTimeUnits(defaults_), this);
    selector->setDelegate(this);
    existingExposureUnitSelector_ = selector;
    transitionTo(selector, true, "Time to display the Exposure Unit Selector");
}

void AdvancedCameraSettings::exposureUnitChanged(int64_t unit)
{
    if (auto delegate = delegateNow()) delegate->exposureUnitUpdated(unit);
}

void AdvancedCameraSettings::backFromExposureUnitSelector()
{
    // Goes back one level, to a new exposure panel instead of the bar.
    transitionTo(makeExposureSettings(), false, "Back from Exposure Unit Selector");
}

void AdvancedCameraSettings::snapShotModeValueUpdated(bool on)
{
    if (auto delegate = delegateNow()) delegate->snapShotModeChanged(on);
}

void AdvancedCameraSettings::backFromSnapShotModeOptions()
{
    transitionTo(addCameraSettingsAtTheLeft(), false, "Back from SnapShot Mode Settings");
}

void AdvancedCameraSettings::stretchStrengthValueUpdated(double strength)
{
    // The value is not kept here; the next visit to the panel reads the cached message again.
    if (auto delegate = delegateNow()) delegate->stretchStrengthUpdated(strength);
}

void AdvancedCameraSettings::stretchBackgroundValueUpdated(double background)
{
    if (auto delegate = delegateNow()) delegate->stretchBackgroundUpdated(background);
}

void AdvancedCameraSettings::backFromImageProcessingSettings()
{
    transitionTo(addCameraSettingsAtTheLeft(), false, "Back from Image Processing Options");
}

}  // namespace app
