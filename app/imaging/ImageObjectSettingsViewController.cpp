/*
 * Builds the settings controls in code and keeps them in step with one target's entry.
 * setSkyObjectDict fills the controls from the entry. After that the controls lead: each change
 * handler runs updateSkyObjectDictFromUI, which writes all of them back, and hiding the page
 * writes them once more. The start-time section also depends on the schedule, the chart and
 * whether the target is visible tonight, so the setters of the schedule, the entry and the
 * visibility rebuild it. Entry, schedule and chart may each be null, and the methods that need one
 * return early or leave out that part.
 */
#include "ImageObjectSettingsViewController.h"

#include "AppTheme.h"
#include "ImagingSchedule.h"
#include "ISOSettings.h"
#include "KVAlertController.h"
#include "KVDatePicker.h"
#include "KVLabel.h"
#include "KVSectionHeader.h"
#include "KVSegmentedControl.h"
#include "Localized.h"
#include "UserProfile.h"
#include "Utility.h"

#include "CSkyChart.h"
#include "HalcyonCachedValues.h"
#include "RunLoop.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

// The subscript is the segment number of the sub-exposure picker. Off a wedge only the first three
// become segments, so the order matters as well as the values.
constexpr int kSubExposureSeconds[] = {10, 15, 30, 45, 60};
constexpr int kSectionHeaderHeight = 36;  // the kit's section header

// When the cached value can't be had, the answer is false, and the page behaves as it does off a
// wedge.
bool OnWedgeImageObjectSettingsViewController()
{
    bool onWedge = false;
    return HalcyonCachedOnWedge(&onWedge) && onWedge;
}

// Either side may be null. The stretch between them holds the left widget at the left edge and the
// right one at the right edge. Adding a widget to the layout makes the row its parent, so controls
// created without a parent are owned and deleted with the page.
QWidget* Row(QWidget* parent, QWidget* left, QWidget* right)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 4, 16, 4);
    if (left) layout->addWidget(left);
    layout->addStretch(1);
    if (right) layout->addWidget(right);
    return row;
}

// The local clock time of a Julian date, to the minute (the pickers show hours and minutes).
QTime ClockTimeForJulianDate(double jd, double timeZoneDays)
{
    // Julian days begin at noon. Adding half a day makes the fraction count from midnight, and the
    // time zone, in days, makes that local midnight. With a zone of 0, 2451545.25 becomes
    // 2451545.75, which is 18:00.
    const double local = jd + timeZoneDays + 0.5;
    const double fraction = local - std::floor(local);
    // Rounds to whole seconds first, so that a tiny floating-point shortfall doesn't show the
    // minute before, then drops the seconds. A fraction that rounds up to 86400 s gives minute
    // 1440, which the remainder turns into 0:00, as QTime can't hold 24:00.
    const int minutes = static_cast<int>(std::lround(fraction * 86400.0) / 60 % 1440);
    return QTime(minutes / 60, minutes % 60);
}

}  // namespace

// A segment outside 1 to 4, such as -1 for no selection, counts as the first and gives 10 s. Off a
// wedge segment 4 gives 30 s, not 60.
double ImageObjectSettingsViewController::subExposureForSubExposurePickerSegment(int segment)
{
    const double seconds = segment >= 1 && segment <= 4 ? kSubExposureSeconds[segment] : kSubExposureSeconds[0];
    return OnWedgeImageObjectSettingsViewController() ? seconds : std::min(seconds, 30.0);
}

// Puts a stored length in a band, as it need not be one of the picker's values. On a wedge 40 s
// opens on segment 3, off one on segment 2. As the page writes its controls back, the entry then
// holds 45 s or 30 s in place of 40. Off a wedge the result stays at 2 or below, because the
// picker has only three segments there.
int ImageObjectSettingsViewController::subExposurePickerSegmentForSubExposure(double seconds)
{
    if (seconds < 12.5) return 0;
    if (seconds < 20) return 1;
    if (seconds < 37) return 2;
    if (seconds < 52) return OnWedgeImageObjectSettingsViewController() ? 3 : 2;
    return OnWedgeImageObjectSettingsViewController() ? 4 : 2;
}

// The controls get default values first and their handlers after that. The two calls at the end
// touch controls of all sections, so they must stay behind the creation of the last one.
ImageObjectSettingsViewController::ImageObjectSettingsViewController(ChartProvider chart, ProfileProvider profile,
                                                                     QWidget* parent)
    : kit::KVViewController(parent), chart_(std::move(chart)), profile_(std::move(profile))
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 8);
    layout_->setSpacing(0);

    // Section 0: the start time (rows only for a schedule).
    startTimeHeader_ = new kit::KVSectionHeader(QString(), this);
    layout_->addWidget(startTimeHeader_);
    startTimeSection_ = new QWidget(this);
    auto* startRows = new QVBoxLayout(startTimeSection_);
    startRows->setContentsMargins(0, 0, 0, 0);
    imageStartTimeAutomaticSegControl_ = new kit::KVSegmentedControl({Localized("Automatic"), Localized("Manual")});
    imageStartTimeAutomaticSegControl_->setSelectedSegmentIndex(0);
    startRows->addWidget(
        Row(startTimeSection_, new kit::KVLabel(Localized("Start Time")), imageStartTimeAutomaticSegControl_));
    imageStartTimePicker_ = new kit::KVDatePicker;
    imageStartTimePicker_->setDisplayFormat(QStringLiteral("HH:mm"));
    minimumStartTimeLabel_ = new kit::KVLabel(Localized("Minimum Start Time"));
    imageStartTimeCell_ = Row(startTimeSection_, minimumStartTimeLabel_, imageStartTimePicker_);
    startRows->addWidget(imageStartTimeCell_);
    availabilityLabel_ = new kit::KVLabel(Localized("(Not Visible Tonight)"));
    availabilityCell_ = Row(startTimeSection_, new kit::KVLabel(Localized("Start Time")), availabilityLabel_);
    startRows->addWidget(availabilityCell_);
    riseSetLabel_ = new kit::KVLabel;
    riseSetCell_ = Row(startTimeSection_, nullptr, riseSetLabel_);
    startRows->addWidget(riseSetCell_);
    layout_->addWidget(startTimeSection_);

    // Section 1: the duration.
    layout_->addWidget(new kit::KVSectionHeader(Localized("Image Duration"), this));
    imageDurationDefaultSegControl_ = new kit::KVSegmentedControl({Localized("Default"), Localized("Custom")});
    imageDurationDefaultSegControl_->setSelectedSegmentIndex(0);
    layout_->addWidget(Row(this, new kit::KVLabel(Localized("Image Duration")), imageDurationDefaultSegControl_));
    imageDurationPicker_ = new kit::KVDatePicker;
    imageDurationPicker_->setDisplayFormat(QStringLiteral("H:mm"));
    // The picker holds a length of time, not a time of day. In UTC no daylight saving change can
    // make one of its hours invalid.
    imageDurationPicker_->setTimeSpec(Qt::UTC);
    imageDurationLabel_ = new kit::KVLabel(Localized("Duration"));
    layout_->addWidget(Row(this, imageDurationLabel_, imageDurationPicker_));
    setDurationPickerSeconds(ImagingTargetSettings::kDefaultDuration);

    // Section 2: the camera.
    layout_->addWidget(new kit::KVSectionHeader(Localized("Camera Settings"), this));
    automaticCameraSettingsSegControl_ = new kit::KVSegmentedControl({Localized("Automatic"), Localized("Manual")});
    automaticCameraSettingsSegControl_->setSelectedSegmentIndex(0);
    layout_->addWidget(Row(this, new kit::KVLabel(Localized("Camera Settings")), automaticCameraSettingsSegControl_));
    QStringList segments;
    // The number of segments must match subExposurePickerSegmentForSubExposure, which returns up
    // to 4 on a wedge and up to 2 off one.
    for (int i = 0; i < (OnWedgeImageObjectSettingsViewController() ? 5 : 3); ++i)
        segments << QString::asprintf("%d", kSubExposureSeconds[i]);
    subExposurePicker_ = new kit::KVSegmentedControl(segments);
    subExposurePicker_->setSelectedSegmentIndex(0);
    subExposureLabel_ = new kit::KVLabel(Localized("Sub-Exposure(s)"));
    layout_->addWidget(Row(this, subExposureLabel_, subExposurePicker_));
    isoPickerPopupButton_ = new QPushButton;
    isoPickerPopupButton_->setFlat(true);
    isoLabel_ = new kit::KVLabel(Localized("ISO"));
    layout_->addWidget(Row(this, isoLabel_, isoPickerPopupButton_));
    layout_->addStretch(1);
    // This also sets selectedObjectISO_, which is 0 until then and is what gets written to an
    // entry.
    buildISOSelectButton(ISOSettings::defaultISO());

    // Connected only after the initial values are in place, so building the page can't run a
    // handler and write defaults.
    imageStartTimeAutomaticSegControl_->setValueChangedHandler([this](int) { imageStartTimeAutomaticChanged(); });
    imageDurationDefaultSegControl_->setValueChangedHandler([this](int) { imageDurationCustomChanged(); });
    automaticCameraSettingsSegControl_->setValueChangedHandler([this](int) { automaticCameraSettingsChanged(); });
    subExposurePicker_->setValueChangedHandler([this](int) { subExposureChanged(); });
    // editingFinished comes on Enter or when the picker loses focus, not on each step, and setTime
    // in code doesn't raise it. The time is written to the entry before it is checked, so a time
    // outside the window is already stored when the alert appears.
    QObject::connect(imageStartTimePicker_, &QDateTimeEdit::editingFinished, this, [this] {
        imageStartTimeChanged();
        validateManualStartTime();
    });
    QObject::connect(imageDurationPicker_, &QDateTimeEdit::editingFinished, this, [this] { imageDurationChanged(); });
    rebuildStartTimeSection();
    updateUI();
}

// Null is allowed and turns the page into one without a start-time section, as isForSchedule only
// tests this pointer.
void ImageObjectSettingsViewController::setImagingSchedule(std::shared_ptr<ImagingSchedule> schedule)
{
    imagingSchedule_ = std::move(schedule);
    rebuildStartTimeSection();
}

void ImageObjectSettingsViewController::setSkyObjectDict(SkyObjectDictionary::Ptr entry)
{
    skyObjectDict_ = std::move(entry);
    // Without an entry the controls keep their last values; updateSkyObjectDictFromUI does nothing
    // then, so they can't be written anywhere.
    if (!skyObjectDict_) return;
    // The controls open on what the entry holds, so that leaving the page keeps it.
    ImagingTargetSettings settings(*skyObjectDict_);
    automaticCameraSettingsSegControl_->setSelectedSegmentIndex(settings.wantsManualCameraSettings() ? 1 : 0);
    subExposurePicker_->setSelectedSegmentIndex(
        subExposurePickerSegmentForSubExposure(settings.manualSubExposureSeconds()));
    imageDurationDefaultSegControl_->setSelectedSegmentIndex(settings.wantsManualDuration() ? 1 : 0);
    setDurationPickerSeconds(settings.getImageManualDuration());
    imageStartTimeAutomaticSegControl_->setSelectedSegmentIndex(settings.hasManualStartTime() ? 1 : 0);
    // imageStartTimeUpdate below sets the picker too, but it returns early without a chart. This
    // line makes sure the stored time is shown in that case as well.
    if (settings.hasManualStartTime())
        imageStartTimePicker_->setTime(QTime(settings.manualStartHour(), settings.manualStartMinute()));
    // An entry with 0 for its ISO leaves the button on the value it already shows.
    if (settings.manualISO() != 0) buildISOSelectButton(settings.manualISO());
    SkyObjectID id{};
    if (skyObjectDict_->getSkyObjectIDWithoutValidating(&id))
        setWindowTitle(QString::fromStdString(kit::Utility::nameForObject_style(id, 3)));
    // Settles whether the target is visible tonight and sets the picker from the entry. The
    // rebuild after it is still needed, since without a chart this call returns before it reaches
    // one.
    imageStartTimeUpdate();
    rebuildStartTimeSection();
    updateUI();
}

void ImageObjectSettingsViewController::setIsVisibleTonight(bool visible)
{
    isVisibleTonight_ = visible;
    rebuildStartTimeSection();
}

int ImageObjectSettingsViewController::startTimeRowCount() const { return isForSchedule() ? 3 : 0; }

// Only changes texts, heights and visibility of widgets the constructor made, so it can run any
// number of times. The picker row and the "Not Visible Tonight" row exclude each other.
void ImageObjectSettingsViewController::rebuildStartTimeSection()
{
    const bool schedule = isForSchedule();
    startTimeHeader_->textLabel()->setText(schedule ? Localized("Image Start Time") : QString());
    // Without a schedule the header takes no room at all.
    startTimeHeader_->setFixedHeight(schedule ? kSectionHeaderHeight : 0);
    startTimeSection_->setVisible(schedule);
    imageStartTimeCell_->setVisible(schedule && isVisibleTonight_);
    availabilityCell_->setVisible(schedule && !isVisibleTonight_);
    // The rise and set line of the target's summary, when it has one.
    QString riseSet;
    SkyObjectID id{};
    if (CSkyChart* c = chart(); c && skyObjectDict_ && skyObjectDict_->getSkyObjectIDWithoutValidating(&id)) {
        // Zeroed, so that it reads as an empty text if nothing is written into it.
        char summary[1024] = {};
        c->objectInfo().getObjectSummaryForID(&id, summary, sizeof summary, false, false, true);
        // The second line of the summary is the one shown, in brackets. A summary of one line
        // leaves the text empty, and the row is then hidden.
        const QStringList lines = QString::fromUtf8(summary).split('\n');
        if (lines.size() > 1) riseSet = QStringLiteral("( %1 )").arg(lines[1]);
    }
    riseSetLabel_->setText(riseSet);
    riseSetCell_->setVisible(schedule && !riseSet.isEmpty());
}

double ImageObjectSettingsViewController::durationPickerSeconds() const
{
    const QTime t = imageDurationPicker_->time();
    return t.hour() * 3600.0 + t.minute() * 60.0 + t.second();
}

// The picker is a clock, so its longest duration is 23:59, or 86340 s. Negative values become 0:00
// and odd seconds are dropped: 5430 s gives hour 1 and 1830 / 60 = 30 minutes, shown as 1:30.
void ImageObjectSettingsViewController::setDurationPickerSeconds(double seconds)
{
    const int total = static_cast<int>(std::clamp(seconds, 0.0, 86340.0));
    imageDurationPicker_->setTime(QTime(total / 3600, (total % 3600) / 60));
}

// Sets the menu, the text, the style and selectedObjectISO_ together. A new ISO must come through
// here, otherwise the button would show one value and the entry receive another.
void ImageObjectSettingsViewController::buildISOSelectButton(int32_t iso)
{
    ISOSettings::addISOMenuToButton_selectedISO_handler(isoPickerPopupButton_, iso,
                                                        [this](int32_t chosen) { isoChanged(chosen); });
    isoPickerPopupButton_->setText(ISOSettings::isoPickerIDForISO(iso));
    QFont font = isoPickerPopupButton_->font();
    font.setUnderline(true);
    isoPickerPopupButton_->setFont(font);
    // The underlined value in the tint says it opens a menu (no arrow: the style's grey one would
    // break night vision).
    const QColor tint = kit::AppTheme::isNightVision() ? kit::AppTheme::getHUDColor() : kit::AppTheme::themeTintColor();
    QColor dim = tint;
    dim.setAlphaF(0.4f);
    isoPickerPopupButton_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 2px 6px; }"
                       "QPushButton:disabled { color: rgba(%2, %3, %4, 40%); }"
                       "QPushButton::menu-indicator { image: none; width: 0; }")
            .arg(tint.name())
            .arg(dim.red())
            .arg(dim.green())
            .arg(dim.blue()));
    selectedObjectISO_ = iso;
}

// Changes only which pickers can be used, never their values. In all three two-way controls
// segment 1 is the manual or custom choice.
void ImageObjectSettingsViewController::updateUI()
{
    const bool manualCamera = automaticCameraSettingsSegControl_->selectedSegmentIndex() == 1;
    subExposurePicker_->setEnabled(manualCamera);
    isoPickerPopupButton_->setEnabled(manualCamera);
    imageDurationPicker_->setEnabled(imageDurationDefaultSegControl_->selectedSegmentIndex() == 1);
    imageStartTimePicker_->setEnabled(imageStartTimeAutomaticSegControl_->selectedSegmentIndex() == 1);
}

// Writes every setting, not just the one that changed. The controls must therefore have been
// loaded from this same entry first, or values left from another target would overwrite it.
void ImageObjectSettingsViewController::updateSkyObjectDictFromUI()
{
    if (!skyObjectDict_) return;
    ImagingTargetSettings settings(*skyObjectDict_);
    settings.setWantsManualCameraSettings(automaticCameraSettingsSegControl_->selectedSegmentIndex() == 1);
    settings.setManualISO(HalcyonValidIsoValue(selectedObjectISO_));
    settings.setManualSubExposureSeconds(
        subExposureForSubExposurePickerSegment(subExposurePicker_->selectedSegmentIndex()));
    const bool customDuration = imageDurationDefaultSegControl_->selectedSegmentIndex() == 1;
    settings.setWantsManualDuration(customDuration);
    // With Default chosen the stored custom length is left as it is; only the flag changes.
    if (customDuration) {
        double duration = durationPickerSeconds();
        // A picker left at 0:00 is raised to the minimum, and the picker is corrected too, so that
        // page and entry agree.
        if (duration < ImagingTargetSettings::kMinimumDuration) {
            duration = ImagingTargetSettings::kMinimumDuration;
            setDurationPickerSeconds(duration);
        }
        settings.setImageManualDuration(duration);
    }
    // An automatic start is stored as the absence of a manual time. Returning here keeps the
    // picker's time, which may be a computed one, from being stored as the user's.
    if (imageStartTimeAutomaticSegControl_->selectedSegmentIndex() != 1) {
        settings.removeManualStartTime();
        return;
    }
    const QTime time = imageStartTimePicker_->time();
    settings.setManualStartTime24Hour_minute(time.hour(), time.minute());
}

// Without a schedule the entry still holds the changes, but there is nothing to save. The callback
// uses no member of the page, so a failure is reported even when the page has gone. An error
// without details leaves just the first sentence, with its trailing blank trimmed.
void ImageObjectSettingsViewController::saveSchedule()
{
    if (!imagingSchedule_) return;
    QPointer<ImageObjectSettingsViewController> self(this);
    imagingSchedule_->persistForUserProfile_withBlock(profile_(), [self](bool success, const fnd::Error* error) {
        if (success) return;
        const QString reason = error ? QString::fromStdString(error->message) : QString();
        kit::Utility::showAlertWithTitle_message(
            Localized("Imaging Schedule Not Saved"),
            Localized("The imaging schedule could not be saved. %@").replace("%@", reason).trimmed());
    });
}

// The write comes first in this and the other handlers, so that whatever follows works with the
// new value.
void ImageObjectSettingsViewController::automaticCameraSettingsChanged()
{
    updateSkyObjectDictFromUI();
    updateUI();
    saveSchedule();
}

void ImageObjectSettingsViewController::imageDurationCustomChanged()
{
    updateSkyObjectDictFromUI();
    // Shows the length the entry now gives, which can differ from what the picker held before the
    // switch.
    if (skyObjectDict_) setDurationPickerSeconds(ImagingTargetSettings(*skyObjectDict_).getImageManualDuration());
    updateUI();
    saveSchedule();
}

// imageStartTimeUpdate asks the entry, not the segment, whether the start is manual, so it has to
// follow the write. Switching to Manual stores the time the picker shows at that moment.
void ImageObjectSettingsViewController::imageStartTimeAutomaticChanged()
{
    updateSkyObjectDictFromUI();
    imageStartTimeUpdate();
    updateUI();
    saveSchedule();
}

void ImageObjectSettingsViewController::imageDurationChanged()
{
    updateSkyObjectDictFromUI();
    saveSchedule();
}

void ImageObjectSettingsViewController::imageStartTimeChanged()
{
    updateSkyObjectDictFromUI();
    saveSchedule();
}

void ImageObjectSettingsViewController::subExposureChanged()
{
    updateSkyObjectDictFromUI();
    saveSchedule();
}

// The button is rebuilt first because that sets selectedObjectISO_, which the write then stores.
void ImageObjectSettingsViewController::isoChanged(int32_t iso)
{
    buildISOSelectButton(iso);
    updateSkyObjectDictFromUI();
}

// Moves only the picker. As setTime raises no editingFinished, the entry takes this time at the
// next updateSkyObjectDictFromUI. Without a chart the zone is 0 and the time shown is universal
// time.
void ImageObjectSettingsViewController::setPickerToJulianDate(double jd)
{
    CSkyChart* c = chart();
    imageStartTimePicker_->setTime(ClockTimeForJulianDate(jd, c ? c->mechanics().timeZone() : 0));
}

void ImageObjectSettingsViewController::imageStartTimeUpdate()
{
    CSkyChart* c = chart();
    if (!c || !skyObjectDict_) return;
    ImagingTargetSettings settings(*skyObjectDict_);
    const bool manual = settings.hasManualStartTime();
    double start = 0, end = 0;
    const bool window = settings.imagingWindow(*c, &start, &end);
    // Visible means that there is a window and that it has not ended by the chart's time. A window
    // ending at 2460000.70 with the chart at 2460000.75 is over. This must come before the next
    // two lines, which read isVisibleTonight_.
    setIsVisibleTonight(window && std::isfinite(end) && end >= c->mechanics().julianDate());
    imageStartTimePicker_->setEnabled(manual && isVisibleTonight_);
    // With no window left there is no start time to show, so the picker falls back to the chart's
    // time.
    setPickerToJulianDate(isVisibleTonight_ ? settings.getImageStartTime(*c) : c->mechanics().julianDate());
}

// Compares Julian dates rather than clock times, so a window that runs past midnight needs no
// special case. With the earliest start at 2460000.40 and sunrise at 2460000.80, a choice of
// 2460000.90 is refused.
void ImageObjectSettingsViewController::validateManualStartTime()
{
    CSkyChart* c = chart();
    if (!c || !skyObjectDict_) return;
    ImagingTargetSettings settings(*skyObjectDict_);
    // The time is asked for without clamping; a clamped one would be moved up to the minimum and
    // could not be found too early.
    const QTime time = imageStartTimePicker_->time();
    const double chosen =
        settings.manualStartTimeAsJDForHour_andMinute_clampToMinimum(time.hour(), time.minute(), false, *c);
    const double now = c->mechanics().julianDate();
    const double earliest = settings.getImageMinimumAutomaticStartTime(*c);
    double sunrise = 0;
    c->editableMechanics().sunRiseSetAround(nullptr, nullptr, &sunrise, 0);
    // Without a sunrise, as in polar day or night, the window has no upper end to check against,
    // and the choice stands.
    if (!std::isfinite(sunrise)) return;
    if (chosen >= earliest && chosen <= sunrise) return;
    const bool nowInside = now >= earliest && now <= sunrise;
    // The alert is posted so that it opens after the picker's signal has been dealt with. The page
    // can be deleted before the post runs or while the alert is open, hence the two checks of the
    // pointer. The captured times are those of the check, not of the tap.
    QPointer<ImageObjectSettingsViewController> self(this);
    fnd::RunLoop::main().post([self, nowInside, now, earliest] {
        if (!self) return;
        kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(
            Localized("Invalid Start Time"), Localized("The time you have chosen is outside of the visibility window "
                                                       "for this object. The start time will be reset."));
        kit::Utility::addAlertAction_toAlert_handler(nowInside ? Localized("Set to Now") : Localized("Set to Minimum"),
                                                     alert, [self, nowInside, now, earliest] {
                                                         if (self)
                                                             self->setPickerToJulianDate(nowInside ? now : earliest);
                                                     });
        kit::Utility::showAlert(alert);
    });
}

void ImageObjectSettingsViewController::applyTheme()
{
    // The kit's widgets carry no meta-object of their own: they are told apart by their C++ type.
    const int theme = kit::AppTheme::appTheme();
    for (QWidget* child : findChildren<QWidget*>()) {
        if (auto* control = dynamic_cast<kit::KVSegmentedControl*>(child))
            control->setColorsForAppTheme(theme);
        else if (auto* label = dynamic_cast<kit::KVLabel*>(child))
            label->setColorsForAppTheme(theme);
        else if (auto* picker = dynamic_cast<kit::KVDatePicker*>(child))
            picker->colorize();
    }
    // The ISO button is a plain QPushButton that the loop passes over. Its colours sit in its
    // style sheet, which is written anew here with the current tint.
    buildISOSelectButton(selectedObjectISO_);
    update();
}

void ImageObjectSettingsViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    updateUI();
}

// The last write picks up values that reached a control without a handler, such as a start time
// reset from the alert.
void ImageObjectSettingsViewController::hideEvent(QHideEvent* event)
{
    kit::KVViewController::hideEvent(event);
    updateSkyObjectDictFromUI();
    saveSchedule();
}

}  // namespace app
