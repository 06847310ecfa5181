// The row of one sky object as a cell: its icon, name, one-line summary and rise and set line
// (half opacity below the horizon), filled from an ID or from a stored reference ("[Unrecognized]
// <name>" with its stored place when the reference no longer resolves). It also shows what the
// smart telescope reports of one object of an imaging schedule: a status line and icon, a spinner
// while it images, the imaging time, the stack depth and a button that downloads the image.
#pragma once

#include "KVTableViewCell.h"
#include "SkyObjectID.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QPushButton;
class QProgressBar;

namespace Halcyon {
class ObjectImagingInfoType;
}
namespace app {
class ChartModel;
class SkyObjectDictionary;
class UserProfile;
class ZNPFObject;
}  // namespace app

namespace info {

class ObjectListTableViewCell : public kit::KVTableViewCell {
public:
    // The reported stacking status of a state: "WAITING" 0 to "FAILED" 5, -1 for any other.
    enum Status : int {
        kUnknown = -1,
        kWaiting = 0,
        kMovingToObject = 1,
        kFocusingAndMovingToObject = 2,
        kCompleted = 3,
        kRunning = 4,
        kFailed = 5
    };

    // Whether the image of that identifier is on the device.
    using ImageOnDevice = std::function<bool(const std::string& uuid)>;
    // The profile's answer (borrowed: it outlives the check): a user image record of that
    // identifier whose data has arrived.
    static ImageOnDevice imagesOf(app::UserProfile& profile);

    // The cell asks the check whether a finished image is already on the device.
    ObjectListTableViewCell(app::ChartModel& model, ImageOnDevice onDevice, QWidget* parent = nullptr);

    QLabel* nameLabel() const { return nameLabel_; }
    QLabel* detailLabel() const { return detailLabel_; }
    QLabel* riseSetLabel() const { return riseSetLabel_; }
    QLabel* imageSettingsLabel() const { return imageSettingsLabel_; }
    QLabel* imageTimingLabel() const { return imageTimingLabel_; }
    QLabel* imagingStatusIconView() const { return imagingStatusIconView_; }
    QProgressBar* imagingActivitySpinner() const { return imagingActivitySpinner_; }
    QProgressBar* downloadImageActivitySpinner() const { return downloadImageActivitySpinner_; }
    QPushButton* downloadImageButton() const { return downloadImageButton_; }
    // The opacity the labels were given (1 above the horizon, 0.5 below).
    double labelAlpha() const { return labelAlpha_; }
    // The icon name the status icon shows, and the download button's image name.
    const QString& statusIconName() const { return statusIconName_; }
    const QString& downloadButtonImageName() const { return downloadButtonImageName_; }

    void setSkyObjectID(const SkyObjectID* id);
    void setSkyObjectDict_forImagingSchedule_andMinAltitude(const std::shared_ptr<app::SkyObjectDictionary>& dict,
                                                            const app::ZNPFObject* schedule, double minAltitude);

    static Status statusOf(const Halcyon::ObjectImagingInfoType* info);
    static bool canDownloadImageForObjectInfo(const Halcyon::ObjectImagingInfoType* info);
    static QString iconForForObjectInfo(const Halcyon::ObjectImagingInfoType* info);
    static QString statusStringForObjectInfo(const Halcyon::ObjectImagingInfoType* info, const ImageOnDevice& onDevice);
    // Whole seconds as hours, minutes and seconds ("1:02:05", "2:05", "0:05").
    static QString formattedImagingTime(double seconds);

    void updateDownloadButtonForObjectImagingState(const Halcyon::ObjectImagingInfoType* info);
    void updateUIForCurrentlyRunningImagingSchedule_andObjectImagingState(const app::ZNPFObject* schedule,
                                                                          const Halcyon::ObjectImagingInfoType* info);
    void updateUIForPreviouslyRunImagingSchedule_andObjectImagingState(const app::ZNPFObject* schedule,
                                                                       const Halcyon::ObjectImagingInfoType* info);
    void updateUIForImagingSchedule_andObjectImagingState(const app::ZNPFObject* schedule,
                                                          const Halcyon::ObjectImagingInfoType* info);

private:
    app::ChartModel& model_;
    ImageOnDevice onDevice_;

    void setLabelAlpha(double alpha);
    void setStatusIcon(const QString& name);
    void setStackDepthText(const Halcyon::ObjectImagingInfoType* info);

    QLabel* iconView_;
    QLabel* nameLabel_;
    QLabel* detailLabel_;
    QLabel* riseSetLabel_;
    QLabel* imageSettingsLabel_;
    QLabel* imageTimingLabel_;
    QLabel* imagingStatusIconView_;
    QProgressBar* imagingActivitySpinner_;
    QProgressBar* downloadImageActivitySpinner_;
    QPushButton* downloadImageButton_;
    double labelAlpha_ = 1.0;
    QString statusIconName_;
    QString downloadButtonImageName_;
};

}  // namespace info
