// The viewers of single pictures.
//
// ImageViewController: a picture in a zoomable scroll area (1x fits the picture in the view, up to
// 10x; Ctrl+wheel, a pinch or +/- zoom), a "Close" button, a loading progress bar, the
// missing-picture mark, and sharing (save to a file, copy, or mail it through xdg-email).
// SkyObjectImageViewController: one of the user's image records, its picture read from the photo
// library off the window's thread (bounded image readers), the stored thumbnail and the mark when
// the picture is gone, and removal of the record. SaveDeleteImageViewController: a picture not yet
// in the library, saved into it or thrown away.
//
// In night vision the picture is shown in red with its brightness kept.
#pragma once

#include <Bitmap.h>
#include <KVViewController.h>
#include <SkyObjectImage.h>

#include <QImage>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace kit {
class KVButton;
class KVLabel;
}  // namespace kit

namespace app {

class ImageViewController : public kit::KVViewController {
public:
    static constexpr double kMinimumZoom = 1.0;
    static constexpr double kMaximumZoom = 10.0;

    explicit ImageViewController(QWidget* parent = nullptr);

    // The picture with its "up" orientation; a picture hides the progress bar.
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

    double zoomScale() const { return zoom_; }
    // Clamped to 1 .. 10.
    void setZoomScale(double scale);

    void showExclamationMark();
    void hideExclamationMark();
    bool exclamationMarkShown() const;

    // The share sheet of the shown picture (nothing without one).
    void shareImage();
    // Save, Copy, E-mail and Cancel for a picture, as a window-modal sheet over the screen.
    void shareImage_shareButtonView(const QImage& image, QWidget* anchor);
    // Where "Save to File…" writes and how "E-mail" sends; tests replace them.
    static std::function<QString(QWidget* parent)> chooseSaveFile;
    static std::function<bool(const QString& attachment)> sendEmail;

    // Closes the image screens: the stack holding the screen, or the screen's own window.
    virtual void doneTouched();
    virtual void refreshButtons() {}
    virtual void refreshImageView() {}

    int supportedInterfaceOrientations() const override { return kit::kPortrait; }
    void applyTheme() override;

    QScrollArea* imageScrollView() const { return imageScrollView_; }
    QLabel* imageView() const { return imageView_; }
    QPushButton* doneButton() const { return doneButton_; }
    QProgressBar* loadingProgress() const { return loadingProgress_; }
    QLabel* exclamationMarkImage() const { return exclamationMarkImage_; }

    static QImage imageFromBitmap(const gfx::Bitmap& bitmap);
    // The picture as the theme shows it: in night vision red, its brightness kept.
    static QImage themedPicture(const QImage& image);
    // Reads a picture file off the window's thread and hands it (null when it cannot be read) to
    // done on the window's thread, unless the token has expired by then.
    static void readPictureInBackground(const std::string& path, std::weak_ptr<void> alive,
                                        std::function<void(gfx::Bitmap)> done);
    static gfx::Bitmap bitmapFromImage(const QImage& image);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The row of buttons under the picture that subclasses fill; hidden while empty.
    QWidget* buttonRow() const { return buttonRow_; }
    // The screen's token that callbacks from other threads hold weakly: a callback that outlives
    // the screen finds it expired and touches nothing.
    std::weak_ptr<void> lifetime() const { return lifetime_; }

private:
    void layoutImage();

    QScrollArea* imageScrollView_;
    QWidget* imageContentView_;
    QLabel* imageView_;
    QPushButton* doneButton_;
    QProgressBar* loadingProgress_;
    QLabel* exclamationMarkImage_;
    QWidget* buttonRow_;
    QImage image_;
    double zoom_ = kMinimumZoom;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

class SkyObjectImageViewController : public ImageViewController {
public:
    // The records belong to the profile's image collection.
    explicit SkyObjectImageViewController(UserProfile& profile, QWidget* parent = nullptr);

    // The record is owned by the user's image collection; the screen holds it weakly.
    void setSkyObjectImage(const SkyObjectImage::Ptr& image);
    SkyObjectImage::Ptr skyObjectImage() const { return skyObjectImage_.lock(); }
    // The picture read from the library (null until it has loaded).
    const gfx::Bitmap& assetImage() const { return assetImage_; }

    // The record's picture, or its thumbnail and the missing-picture mark when the picture is gone.
    void refreshImageView() override;
    // Reads the picture of the record's asset in the background; the answer arrives on the window's
    // thread. A record without a thumbnail key is given one from the picture and saved.
    void loadFromSkyObjectImage();
    // Removes the record (and after it its picture); closes the screen when that succeeded.
    void deleteImage();
    // Opens the share composer on the record: the picture with its name, date, place and
    // exposure written on it, cropped at will, shared as a copy.
    void openShareImageViewController();
    void openEditImageViewController() {}

    // Tells when a picture request has been answered (tests wait for it).
    std::function<void()> onPictureAnswered;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void pictureArrived(const std::string& assetID, gfx::Bitmap picture);

    UserProfile& profile_;
    std::weak_ptr<SkyObjectImage> skyObjectImage_;
    gfx::Bitmap assetImage_;
    int request_ = 0;
};

class SaveDeleteImageViewController : public ImageViewController {
public:
    explicit SaveDeleteImageViewController(QWidget* parent = nullptr);

    void setRawImage(const QImage& image) { rawImage_ = image; }
    const QImage& rawImage() const { return rawImage_; }

    // Saves the picture into the photo library's folder as a new picture, then closes the screen
    // and tells "Image Saved"; "Error Saving Image" when it cannot be written; the no-access alert
    // when the library is not authorised.
    void saveImageTapped();
    // Closes the screen; the picture is not kept.
    void trashImageTapped();

    kit::KVButton* saveImageButton() const { return saveImageButton_; }
    kit::KVButton* trashButton() const { return trashButton_; }
    kit::KVLabel* saveImageLabel() const { return saveImageLabel_; }
    kit::KVLabel* trashButtonLabel() const { return trashButtonLabel_; }

    // The alert that the photo library may not be used, with a Settings action.
    static void showNoPhotosAccessAlert();

protected:
    void showEvent(QShowEvent* event) override;

private:
    kit::KVButton* saveImageButton_;
    kit::KVButton* trashButton_;
    kit::KVLabel* saveImageLabel_;
    kit::KVLabel* trashButtonLabel_;
    QImage rawImage_;
};

// A button over its caption, as the image screens' button rows show them.
kit::KVButton* AddImageScreenButton(QWidget* row, const char* name, const QString& caption, kit::KVLabel** label);

}  // namespace app
