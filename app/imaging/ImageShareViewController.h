// The share composer: a copy of one of the user's sky images with a caption bar and the logo,
// five toggles choosing what the caption carries (object, exposure, date and place, the user's
// screen name) and whether the logo is drawn, a crop of the copy, and the share of the rendered
// copy. It works on a copy: the picture in the library is never changed. It opens only online.
#pragma once

#include "ImageShareComposition.h"

#include <KVViewController.h>
#include <SkyObjectImage.h>

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace app {

struct SharedPicture;

class ImageShareViewController : public kit::KVViewController {
public:
    // The caption's name is the profile's screen name.
    explicit ImageShareViewController(UserProfile& profile, QWidget* parent = nullptr);
    ~ImageShareViewController() override;

    // Opens the composer for the record over `from` when the program is online; otherwise tells
    // the user "Sharing images requires internet access". The screen, or null.
    static ImageShareViewController* openShareImageViewController(UserProfile& profile, QWidget* from,
                                                                  const SkyObjectImage::Ptr& image);
    // Whether the program is online (the application delegate's state unless tests set it).
    static void setOnlineCheck(std::function<bool()> check);

    // The record; its picture is read on a worker and the copy rendered when it arrives.
    void setSkyObjectImage(const SkyObjectImage::Ptr& image);
    const SkyObjectImage::Ptr& skyObjectImage() const { return image_; }
    // The picture shared: the cropped copy when there is one, else the record's picture.
    const gfx::Bitmap& imageToShare() const;
    void setAssetImage(gfx::Bitmap picture);
    const gfx::Bitmap& assetImage() const { return assetImage_; }
    const gfx::Bitmap& editedImage() const { return editedImage_; }

    bool showExposureTime() const { return showExposureTime_; }
    bool showName() const { return showName_; }
    bool showDateAndLocation() const { return showDateAndLocation_; }
    bool showDetails() const { return showDetails_; }
    bool showLogo() const { return showLogo_; }

    void toggleNameButtonTouched();
    void toggleDateButtonTouched();
    void toggleObjectNameButtonTouched();
    void toggleExposureButtonTouched();
    void toggleLogoButtonTouched();
    void shareButtonTouched();
    void cropButtonTouched();
    // The crop's answers: the part of imageToShare kept, or cancelled.
    void imageCropViewController_didCropToRect(const QRect& rect);
    void imageCropViewControllerDidCancel();

    std::string nameToUse() const;
    bool nameIsEmpty() const { return nameToUse().empty(); }
    std::string dateAndTimeString() const;
    std::string imageDateTimeLocationString() const;
    const std::optional<std::string>& locationString() const { return locationString_; }
    void updateLocationString();
    std::string combinedImageInfo() const;
    // The rendered copy (none without a picture) and where its parts went.
    gfx::Bitmap renderShareImageToHighResImageWithText(ShareLayout* layout = nullptr) const;
    void updateImage();
    void refreshButtons();

    const QImage& shownImage() const { return shown_; }
    QPushButton* exposureTimeButton() const { return exposureTimeButton_; }
    QPushButton* nameButton() const { return nameButton_; }
    QPushButton* dateButton() const { return dateButton_; }
    QPushButton* objectButton() const { return objectButton_; }
    QPushButton* logoButton() const { return logoButton_; }
    QPushButton* cropButton() const { return cropButton_; }
    QPushButton* shareButton() const { return shareButton_; }
    // The symbol a toggle shows for its state ("person.circle.fill", ...).
    static QString symbolOf(const QPushButton* button);

    // What hands on the rendered copy; by default the share sheet.
    using SharePresenter = std::function<void(QWidget* from, std::vector<SharedPicture> pictures)>;
    static void setSharePresenter(SharePresenter presenter);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void applyTheme() override;

private:
    void showPreview();
    // Flips a toggle and shows the copy again.
    void flip(bool& item);

    UserProfile& profile_;
    SkyObjectImage::Ptr image_;
    gfx::Bitmap assetImage_;
    gfx::Bitmap editedImage_;
    bool showExposureTime_ = true;
    bool showName_ = false;
    bool showDateAndLocation_ = true;
    bool showDetails_ = true;
    bool showLogo_ = true;
    std::optional<std::string> locationString_;
    QImage shown_;
    QLabel* preview_;
    QPushButton* exposureTimeButton_;
    QPushButton* nameButton_;
    QPushButton* dateButton_;
    QPushButton* objectButton_;
    QPushButton* logoButton_;
    QPushButton* cropButton_;
    QPushButton* doneButton_;
    QPushButton* shareButton_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
