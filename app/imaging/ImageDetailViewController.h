// One of the user's image records full screen with its target name, capture date and time, and a
// row of buttons: favourite, share, delete, information, solve (online plate solving through the
// astrometry.net service, whose solution can be written into the record and the picture laid on
// the chart) and the stacking replay (hidden: no replay videos exist on a desktop).
//
// Open it with showImage_parent: on the navigation stack holding the parent when there is one
// (the gallery's), else in a window-modal stack of its own over the parent's window.
#pragma once

#include "ImagePlateSolve.h"
#include "ImageViewController.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace fnd {
class UserDefaults;
}

namespace kit {
class KVAlertController;
}

namespace app {

class ImageDetailViewController : public SkyObjectImageViewController {
public:
    // The picture belongs to the profile; the plate-solving service is the one the settings name.
    ImageDetailViewController(UserProfile& profile, fnd::UserDefaults& defaults, QWidget* parent = nullptr);

    // The screen of the picture over parent; activity shows and hides the program's activity
    // indicator while the picture is plate solved (none: nothing shows).
    static ImageDetailViewController* showImage_parent(UserProfile& profile, fnd::UserDefaults& defaults,
                                                       const SkyObjectImage::Ptr& image, QWidget* parent,
                                                       std::function<void(bool shown)> activity = {});

    // Target name, capture date and time (the chart's formats and local time), then the buttons.
    void updateUI();
    void refreshButtons() override;

    void favoriteButtonTouched();
    // The share composer, whose Share passes the annotated copy on.
    void shareButtonTouched() { openShareImageViewController(); }
    void trashButtonTouched() { deleteImage(); }
    // Pushes the record's metadata screen.
    void infoButtonTouched();
    void editButtonTouched() { platesolveButtonTouched(); }
    void platesolveButtonTouched() { platesolveViaAstrometryNet(); }
    // Sends the shown picture to the service with the upload parameters and the key of the
    // settings; the name label shows "Plate Solving Image..." until the answer comes.
    void platesolveViaAstrometryNet();
    bool solving() const { return solving_; }

    // "Successful Solve!" with the solved centre and Cancel, "Update Image Metadata" and "Update
    // and Display"; the alert is answered later, so it is returned for tests.
    kit::KVAlertController* showSolutionAlert(const nlohmann::json& result);
    // The record takes the solution and is saved; the labels follow.
    void updateImageMetadata(const ImageSolution& solution);
    // The picture on the chart at the solution, the record updated and saved, the screens closed.
    void updateAndDisplay(const ImageSolution& solution);

    // No replay videos exist on a desktop.
    std::string videoReplayPath() const { return {}; }

    kit::KVLabel* objectNameLabel() const { return objectNameLabel_; }
    kit::KVLabel* imageDateLabel() const { return imageDateLabel_; }
    kit::KVLabel* imageTimeLabel() const { return imageTimeLabel_; }
    kit::KVButton* favoriteButton() const { return favoriteButton_; }
    kit::KVButton* shareButton() const { return shareButton_; }
    kit::KVButton* trashButton() const { return trashButton_; }
    kit::KVButton* editImageButton() const { return editImageButton_; }
    kit::KVButton* infoButton() const { return infoButton_; }
    kit::KVButton* videoReplayButton() const { return videoReplayButton_; }
    kit::KVLabel* favoriteButtonLabel() const { return favoriteButtonLabel_; }
    kit::KVLabel* editImageButtonLabel() const { return editImageButtonLabel_; }
    kit::KVLabel* videoReplayLabel() const { return videoReplayLabel_; }

    // Tells when a solve has ended, however it ended (tests wait for it).
    std::function<void()> onSolveEnded;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void solveEnded(const ImagePlateSolve::Outcome& outcome);
    void showActivity(bool shown) const;

    std::function<void(bool shown)> activity_;
    fnd::UserDefaults& defaults_;
    kit::KVLabel* objectNameLabel_;
    kit::KVLabel* imageDateLabel_;
    kit::KVLabel* imageTimeLabel_;
    kit::KVButton* favoriteButton_;
    kit::KVLabel* favoriteButtonLabel_;
    kit::KVButton* shareButton_;
    kit::KVLabel* shareButtonLabel_;
    kit::KVButton* trashButton_;
    kit::KVLabel* trashButtonLabel_;
    kit::KVButton* infoButton_;
    kit::KVLabel* infoButtonLabel_;
    kit::KVButton* editImageButton_;
    kit::KVLabel* editImageButtonLabel_;
    kit::KVButton* videoReplayButton_;
    kit::KVLabel* videoReplayLabel_;
    bool solving_ = false;
};

}  // namespace app
