/*
 * Fills one list row from a sky object and from an imaging report, using widgets built once in the
 * constructor. The object setters write name, detail, icon and rise/set line from the chart; the
 * updateUI methods then lay the imaging state over them. Both write to the rise/set label, so the
 * object has to be set before the status. Status text, icon and download eligibility are derived
 * through statusOf, which keeps them consistent for the same report.
 */
#include "ObjectListTableViewCell.h"
#include "InfoScreens.h"

#include "AppTheme.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "halcyon/ObjectImagingInfoType.h"
#include "SkyObjectDictionary.h"
#include "SkyObjectResultsModel.h"
#include "Utility.h"

#include <UserProfile.h>
#include <ZNPFObject.h>

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace info {

namespace {

QProgressBar* Spinner(QWidget* parent)
{
    auto* spinner = new QProgressBar(parent);
    // A busy indicator: no range.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(20, 6);
    spinner->hide();
    return spinner;
}

// A child widget has no opacity of its own in Qt, so the fade goes through a graphics effect. The
// first call creates it, owned by the label; later calls find it and change its value.
void SetAlpha(QWidget* label, double alpha)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(label->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(label);
        label->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

}  // namespace

// The check asks the profile anew on each call, so an image that arrives later is noticed next
// time. An empty identifier is answered without a lookup, and a record without data counts as
// absent.
ObjectListTableViewCell::ImageOnDevice ObjectListTableViewCell::imagesOf(app::UserProfile& profile)
{
    return [&profile](const std::string& uuid) {
        if (uuid.empty()) return false;
        const app::ZNPFObject::Ptr image = profile.skyObjectImageWithUUID(uuid);
        return image && image->isDataAvailable();
    };
}

// The widgets start as children of the cell and move to the content view when the layout is
// installed there. onDevice may be empty: its users test it and then take the image as absent.
ObjectListTableViewCell::ObjectListTableViewCell(app::ChartModel& model, ImageOnDevice onDevice, QWidget* parent)
    : KVTableViewCell(CellStyle::Default, parent),
      model_(model),
      onDevice_(std::move(onDevice)),
      iconView_(new QLabel(this)),
      nameLabel_(new QLabel(this)),
      detailLabel_(new QLabel(this)),
      riseSetLabel_(new QLabel(this)),
      imageSettingsLabel_(new QLabel(this)),
      imageTimingLabel_(new QLabel(this)),
      imagingStatusIconView_(new QLabel(this)),
      imagingActivitySpinner_(Spinner(this)),
      downloadImageActivitySpinner_(Spinner(this)),
      downloadImageButton_(new QPushButton(this))
{
    setObjectName("ListCell");
    iconView_->setObjectName("objectThumbnailIconView");
    iconView_->setFixedSize(40, 40);
    nameLabel_->setObjectName("nameLabel");
    detailLabel_->setObjectName("detailLabel");
    riseSetLabel_->setObjectName("riseSetLabel");
    imageSettingsLabel_->setObjectName("imageSettingsLabel");
    imageTimingLabel_->setObjectName("imageTimingLabel");
    imagingStatusIconView_->setObjectName("imagingStatusIconView");
    imagingStatusIconView_->hide();
    downloadImageButton_->setObjectName("downloadImageButton");
    downloadImageButton_->hide();
    downloadImageButton_->setEnabled(false);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 4, 12, 4);
    row->addWidget(iconView_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    for (QLabel* label : {nameLabel_, detailLabel_, riseSetLabel_, imageTimingLabel_, imageSettingsLabel_})
        texts->addWidget(label);
    row->addLayout(texts, 1);
    row->addWidget(imagingStatusIconView_);
    row->addWidget(imagingActivitySpinner_);
    row->addWidget(downloadImageActivitySpinner_);
    row->addWidget(downloadImageButton_);
    contentView()->setLayout(row);
    textLabel()->hide();
}

void ObjectListTableViewCell::setLabelAlpha(double alpha)
{
    labelAlpha_ = alpha;
    for (QLabel* label : {nameLabel_, detailLabel_, riseSetLabel_}) SetAlpha(label, alpha);
}

// A null id leaves the cell as it is. Without a chart only the name and opacity change, and the
// object counts as above the horizon.
void ObjectListTableViewCell::setSkyObjectID(const SkyObjectID* id)
{
    CSkyChart* chart = ChartOf(model_);
    if (!id) return;
    textLabel()->hide();
    bool above = true;
    if (chart) {
        char summary[256] = {};
        // A return value of 1 is taken as above the horizon. Of a summary with lines A, B and C, A
        // goes to the detail label, B to the rise/set label, and C is dropped.
        above = chart->objectInfo().getObjectSummaryForID(id, summary, sizeof summary, true, true, true) == 1;
        const QString text = QString::fromUtf8(summary);
        detailLabel_->setText(text.section('\n', 0, 0));
        riseSetLabel_->setText(text.contains('\n') ? text.section('\n', 1, 1) : QString());
        iconView_->setPixmap(QPixmap::fromImage(SkyObjectResultsModel::iconFor(chart, id)));
    }
    nameLabel_->setText(QString::fromStdString(kit::Utility::nameForObject_style(*id, 1)));
    setLabelAlpha(above ? 1.0 : 0.5);
}

// A reference that resolves takes the same path as a plain ID. Otherwise the texts come from what
// the reference stores, and the opacity returns to full in case the cell last showed an object
// below the horizon. The schedule and altitude have no effect.
void ObjectListTableViewCell::setSkyObjectDict_forImagingSchedule_andMinAltitude(
    const std::shared_ptr<app::SkyObjectDictionary>& dict, const app::ZNPFObject*, double)
{
    if (!dict) return;
    SkyObjectID id{};
    if (dict->isValid() && dict->getSkyObjectID(&id)) {
        setSkyObjectID(&id);
        return;
    }
    CSkyChart* chart = ChartOf(model_);
    nameLabel_->setText(tr("[Unrecognized] %1").arg(QString::fromStdString(dict->getNameForInvalidObject())));
    detailLabel_->setText(SkyObjectResultsModel::storedPlaceText(chart, dict->parseDict()));
    riseSetLabel_->clear();
    setAccessoryView(nullptr);
    setLabelAlpha(1.0);
}

// Code 4 gives kRunning; 6, or a report that is not filled, gives kUnknown. The range test relies
// on consecutive enumerators, so a status added after kFailed must also move the upper bound.
ObjectListTableViewCell::Status ObjectListTableViewCell::statusOf(const Halcyon::ObjectImagingInfoType* info)
{
    if (!info || !info->filled) return kUnknown;
    const int code = info->stackingStatus.value;
    return code >= kWaiting && code <= kFailed ? Status(code) : kUnknown;
}

// Completed qualifies at whatever depth. Failed with depth 12 gives true, failed with depth 0
// false, running with depth 12 false. The filled test must come first: statusOf calls an unfilled
// report kUnknown, which could otherwise pass on its depth.
bool ObjectListTableViewCell::canDownloadImageForObjectInfo(const Halcyon::ObjectImagingInfoType* info)
{
    if (!info || !info->filled) return false;
    const Status status = statusOf(info);
    if (status == kCompleted) return true;
    return info->stackDepth.present && info->stackDepth.value > 0 && (status == kFailed || status == kUnknown);
}

QString ObjectListTableViewCell::iconForForObjectInfo(const Halcyon::ObjectImagingInfoType* info)
{
    switch (statusOf(info)) {
    case kWaiting: return "clock.fill";
    case kMovingToObject: return "circle.dotted";
    case kFocusingAndMovingToObject: return "circle.dashed";
    case kCompleted: return "checkmark.circle";
    case kRunning: return "camera.circle";
    case kFailed: return canDownloadImageForObjectInfo(info) ? "checkmark.circle.triangle" : "exclamationmark.octagon";
    default: return "questionmark.app";
    }
}

QString ObjectListTableViewCell::statusStringForObjectInfo(const Halcyon::ObjectImagingInfoType* info,
                                                           const ImageOnDevice& onDevice)
{
    const QString name =
        info && info->objectName.present ? QString::fromStdString(info->objectName.value) : tr("Object");
    switch (statusOf(info)) {
    case kWaiting: return tr("Waiting to image");
    case kMovingToObject: return tr("Moving to %1").arg(name);
    case kFocusingAndMovingToObject: return tr("Focusing and moving to %1").arg(name);
    case kCompleted: {
        const QString done = tr("Imaging Successful");
        // info cannot be null here, because statusOf gives kUnknown for a null report. Without an
        // identifier or a check, the plain success text is used.
        const bool here = info->uuid.present && onDevice && onDevice(info->uuid.value);
        return here ? QString("%1 - %2").arg(done, tr("Already Downloaded")) : done;
    }
    case kRunning: return tr("Imaging %1").arg(name);
    case kFailed: return tr("Imaging Failed");
    default: return tr("Unknown imaging status");
    }
}

QString ObjectListTableViewCell::formattedImagingTime(double seconds)
{
    // Negative values and NaN fail the first comparison and become 0, shown as "0:00"; the upper
    // bound keeps the integer conversion in range. For 7384.9 the fraction is dropped, leaving
    // 7384 / 3600 = 2, 123 % 60 = 3 and 7384 % 60 = 4: "2:03:04".
    const long long whole = seconds > 0 && seconds < 1e12 ? static_cast<long long>(seconds) : 0;
    const long long h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
    return h > 0 ? QString("%1:%2:%3").arg(h).arg(m, 2, 10, QChar('0')).arg(s, 2, 10, QChar('0'))
                 : QString("%1:%2").arg(m).arg(s, 2, 10, QChar('0'));
}

void ObjectListTableViewCell::setStatusIcon(const QString& name)
{
    statusIconName_ = name;
    imagingStatusIconView_->setToolTip(name);
    imagingStatusIconView_->setPixmap(QIcon::fromTheme(name).pixmap(20, 20));
    imagingStatusIconView_->show();
}

// Callers must have checked info for null. A missing or zero depth leaves the label's present text
// standing.
void ObjectListTableViewCell::setStackDepthText(const Halcyon::ObjectImagingInfoType* info)
{
    if (info->stackDepth.present && info->stackDepth.value > 0)
        imageSettingsLabel_->setText(tr("Stack Depth: %1").arg(info->stackDepth.value));
}

// An image on the device wins over the reported status: the button is shown disabled and the row
// gets its disclosure mark. Otherwise the button is enabled for a downloadable image, shown
// disabled for a failure without one, and hidden in the remaining states.
void ObjectListTableViewCell::updateDownloadButtonForObjectImagingState(const Halcyon::ObjectImagingInfoType* info)
{
    if (!info) return;
    const bool here = info->uuid.present && onDevice_ && onDevice_(info->uuid.value);
    if (here) {
        downloadButtonImageName_ = "checkmark.square";
        downloadImageButton_->setEnabled(false);
        downloadImageButton_->show();
        setAccessoryType(kDisclosureIndicator);
        return;
    }
    setAccessoryType(kAccessoryNone);
    if (canDownloadImageForObjectInfo(info)) {
        downloadButtonImageName_ = "square.and.arrow.down";
        downloadImageButton_->setEnabled(true);
        downloadImageButton_->show();
    } else if (statusOf(info) == kFailed) {
        downloadImageButton_->setEnabled(false);
        downloadImageButton_->show();
    } else {
        downloadImageButton_->setEnabled(false);
        downloadImageButton_->hide();
    }
    downloadImageButton_->setToolTip(downloadButtonImageName_);
}

// An unfilled report returns before the row is touched, so the last state stays visible. The
// button is hidden first and updateDownloadButtonForObjectImagingState may show it again; swapping
// the two would lose the button.
void ObjectListTableViewCell::updateUIForCurrentlyRunningImagingSchedule_andObjectImagingState(
    const app::ZNPFObject*, const Halcyon::ObjectImagingInfoType* info)
{
    if (!info || !info->filled) return;
    setAccessoryType(kAccessoryNone);
    downloadImageButton_->hide();
    downloadImageActivitySpinner_->hide();
    riseSetLabel_->setText(statusStringForObjectInfo(info, onDevice_));
    setStatusIcon(iconForForObjectInfo(info));
    const Status status = statusOf(info);
    imagingActivitySpinner_->setVisible(status == kRunning);
    updateDownloadButtonForObjectImagingState(info);
    const QString time = info->totalTime.present ? formattedImagingTime(info->totalTime.value) : QString(" - ");
    if (status == kRunning) imageTimingLabel_->setText(tr("Current Imaging Time: %1").arg(time));
    if (status == kCompleted) imageTimingLabel_->setText(tr("Total Imaging Time: %1").arg(time));
    // The dash is a default that the setStackDepthText call below may overwrite: a failure with
    // depth 12 ends as "Stack Depth: 12", one without a depth keeps the dash.
    if (status == kFailed) imageSettingsLabel_->setText(" - ");
    setStackDepthText(info);
}

// Unlike the running variant, this clears the status parts before looking at the report, so an
// object without one shows no status left from earlier.
void ObjectListTableViewCell::updateUIForPreviouslyRunImagingSchedule_andObjectImagingState(
    const app::ZNPFObject*, const Halcyon::ObjectImagingInfoType* info)
{
    setAccessoryType(kAccessoryNone);
    downloadImageButton_->hide();
    downloadImageActivitySpinner_->hide();
    riseSetLabel_->clear();
    imagingActivitySpinner_->hide();
    imagingStatusIconView_->hide();
    if (!info || !info->filled) return;
    riseSetLabel_->setText(statusStringForObjectInfo(info, onDevice_));
    setStatusIcon(iconForForObjectInfo(info));
    updateDownloadButtonForObjectImagingState(info);
    setStackDepthText(info);
}

void ObjectListTableViewCell::updateUIForImagingSchedule_andObjectImagingState(const app::ZNPFObject* schedule,
                                                                               const Halcyon::ObjectImagingInfoType*)
{
    setAccessoryType(schedule ? kDisclosureIndicator : kAccessoryNone);
    imagingActivitySpinner_->hide();
    imagingStatusIconView_->hide();
    downloadImageButton_->hide();
    downloadImageActivitySpinner_->hide();
}

}  // namespace info
