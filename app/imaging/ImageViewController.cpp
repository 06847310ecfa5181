/*
 * Shows one picture in a zoomable view, tinted in night vision, and offers it for saving, copying
 * and mailing. New pictures, zoom steps, resizes and theme changes all end in layoutImage, which
 * rebuilds what is seen from image_ and zoom_. For a sky image record, a show event leads to
 * refreshImageView, a read on a worker queue and pictureArrived on the main queue, where a request
 * number drops outdated answers. For a picture not yet kept, rawImage_ is displayed and then
 * either written to the photo library or left behind.
 */
#include "ImageViewController.h"

#include "StackHolding.h"

#include "ImageShareViewController.h"

#include "AppTheme.h"
#include "KVAlertController.h"
#include "KVButton.h"
#include "KVLabel.h"
#include "Localized.h"
#include "Sizing.h"
#include "Utility.h"

#include <DispatchQueue.h>
#include <ImageFiles.h>
#include <NavigationController.h>
#include <PhotoLibrary.h>
#include <UserProfile.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// The missing-picture mark: an exclamation mark in a circle.
QImage ExclamationMark(int side, const QColor& colour)
{
    // With a side of 64 the pen is 5.33 wide and the circle runs from 5.33 to 58.67. The stroke is
    // centred on that outline, so it reaches from 2.67 to 61.33 and is not cut off at the edge.
    QImage mark(side, side, QImage::Format_ARGB32_Premultiplied);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, side / 12.0));
    painter.drawEllipse(QRectF(side / 12.0, side / 12.0, side * 5 / 6.0, side * 5 / 6.0));
    QFont font = painter.font();
    font.setBold(true);
    // Sized in pixels, not points, so the mark keeps its proportions whatever the screen's
    // resolution: 32 for a side of 64.
    font.setPixelSize(side / 2);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, "!");
    return mark;
}

}  // namespace

// When set, it replaces the file dialog of the share sheet; an empty answer counts as cancelled.
std::function<QString(QWidget* parent)> ImageViewController::chooseSaveFile;
// When set, it replaces xdg-email and keeps the E-mail button enabled even without that program.
// It gets the path of the written JPEG, and true closes the sheet.
std::function<bool(const QString& attachment)> ImageViewController::sendEmail;

// Builds the widgets before applyTheme, which styles and lays out nearly all of them. The button
// row stays hidden until AddImageScreenButton puts something in it.
ImageViewController::ImageViewController(QWidget* parent) : kit::KVViewController(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(8, 6, 8, 6);
    doneButton_ = new QPushButton(Localized("Close"), this);
    doneButton_->setObjectName("doneButton");
    top->addWidget(doneButton_);
    top->addStretch(1);
    layout->addLayout(top);
    loadingProgress_ = new QProgressBar(this);
    loadingProgress_->setObjectName("loadingProgress");
    loadingProgress_->setRange(0, 1000);
    loadingProgress_->setValue(0);
    loadingProgress_->setTextVisible(false);
    loadingProgress_->setFixedHeight(4);
    loadingProgress_->hide();
    layout->addWidget(loadingProgress_);

    imageScrollView_ = new QScrollArea(this);
    imageScrollView_->setObjectName("imageScrollView");
    imageScrollView_->setFrameShape(QFrame::NoFrame);
    imageScrollView_->setAlignment(Qt::AlignCenter);
    // layoutImage sizes the content itself. If the scroll area resized it to the viewport, an
    // enlarged picture could not be scrolled.
    imageScrollView_->setWidgetResizable(false);
    // Wheel and pinch events arrive at the viewport, not at this widget, so they have to be caught
    // there by eventFilter.
    imageScrollView_->viewport()->installEventFilter(this);
    imageScrollView_->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    // Created without a parent because setWidget below takes ownership of it.
    imageContentView_ = new QWidget;
    imageContentView_->setObjectName("imageContentView");
    imageView_ = new QLabel(imageContentView_);
    imageView_->setObjectName("imageView");
    // The label stretches its pixmap to its own geometry, so zooming changes the label's size and
    // never resamples image_.
    imageView_->setScaledContents(true);
    imageScrollView_->setWidget(imageContentView_);
    layout->addWidget(imageScrollView_, 1);

    // A child of the scroll area, not of the content, so it stays centred while the picture
    // scrolls. It lets mouse events through to the view beneath.
    exclamationMarkImage_ = new QLabel(imageScrollView_);
    exclamationMarkImage_->setObjectName("exclamationMarkImage");
    exclamationMarkImage_->setAttribute(Qt::WA_TransparentForMouseEvents);
    exclamationMarkImage_->hide();

    buttonRow_ = new QWidget(this);
    buttonRow_->setObjectName("buttonRow");
    auto* row = new QHBoxLayout(buttonRow_);
    row->setContentsMargins(8, 6, 8, 10);
    buttonRow_->hide();
    layout->addWidget(buttonRow_);

    connect(doneButton_, &QPushButton::clicked, this, [this] { doneTouched(); });
    setFocusPolicy(Qt::StrongFocus);
    applyTheme();
}

void ImageViewController::applyTheme()
{
    kit::KVViewController::applyTheme();
    const QColor tint = kit::AppTheme::isNightVision() ? kit::AppTheme::defaultTintColor() : QColor(Qt::white);
    const QString text = tint.name();
    imageScrollView_->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: black; }");
    doneButton_->setStyleSheet(QString("QPushButton { color: %1; background: transparent; border: 1px solid %1;"
                                       " border-radius: 5px; padding: 3px 12px; }")
                                   .arg(text));
    loadingProgress_->setStyleSheet(QString("QProgressBar { background: black; border: none; }"
                                            " QProgressBar::chunk { background: %1; }")
                                        .arg(kit::AppTheme::defaultTintColor().name()));
    exclamationMarkImage_->setPixmap(QPixmap::fromImage(
        ExclamationMark(64, kit::AppTheme::isNightVision() ? kit::AppTheme::defaultTintColor() : QColor(255, 200, 0))));
    exclamationMarkImage_->resize(64, 64);
    // The night tint is part of the pixmap, not of a style sheet, so a theme change has to rebuild
    // the pixmap here.
    layoutImage();
}

QImage ImageViewController::imageFromBitmap(const gfx::Bitmap& bitmap)
{
    if (bitmap.isNull()) return {};
    const std::vector<uint8_t> rgba = bitmap.rgba(gfx::Alpha::Straight);
    // A QImage made over foreign memory does not own it, and rgba is gone on return; copy() gives
    // the result pixels of its own.
    return QImage(rgba.data(), bitmap.width(), bitmap.height(), bitmap.width() * 4, QImage::Format_RGBA8888).copy();
}

gfx::Bitmap ImageViewController::bitmapFromImage(const QImage& image)
{
    if (image.isNull()) return {};
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    // The size_t cast comes first so the product is not computed as int: 30000 x 20000 x 4 is 2.4
    // billion, beyond a 32-bit int. Rows are then copied one by one, so the packed result does not
    // depend on the image's bytes per line.
    std::vector<uint8_t> rows(size_t(rgba.width()) * rgba.height() * 4);
    for (int y = 0; y < rgba.height(); y++)
        std::copy_n(rgba.constScanLine(y), size_t(rgba.width()) * 4, rows.data() + size_t(y) * rgba.width() * 4);
    return gfx::Bitmap::fromRGBA(rgba.width(), rgba.height(), rows.data(), gfx::Alpha::Straight);
}

// Tints only what is displayed. image_ keeps its own colours, so a picture shared during night
// vision is not tinted.
QImage ImageViewController::themedPicture(const QImage& image)
{
    if (image.isNull() || !kit::AppTheme::isNightVision()) return image;
    return kit::Sizing::tintedOpaqueImageUsingColor(image, kit::AppTheme::defaultTintColor());
}

// Reads the file on a global queue and hands the result to done on the main queue, where widgets
// may be touched. done is not called once alive has expired.
void ImageViewController::readPictureInBackground(const std::string& path, std::weak_ptr<void> alive,
                                                  std::function<void(gfx::Bitmap)> done)
{
    // The picture is outside input: the graphics layer's readers refuse truncated, corrupt and
    // oversized files with a reason instead of a partial picture.
    fnd::DispatchQueue::global().async([path, alive = std::move(alive), done = std::move(done)] {
        // Captures of a non-mutable lambda are const; going through a pointer lets the pixels be
        // moved out to done instead of copied.
        auto picture = std::make_shared<gfx::Bitmap>(gfx::readImageFile(path));
        fnd::DispatchQueue::main().async([alive, done, picture] {
            // Tested on the main queue right before the call. A test on the worker could pass and
            // the screen still be destroyed before done runs.
            if (!alive.expired()) done(std::move(*picture));
        });
    });
}

// A null image empties the view but leaves the progress bar as it is. The zoom is kept, and the
// exclamation mark is left to the caller.
void ImageViewController::setImage(const QImage& image)
{
    image_ = image;
    if (!image.isNull()) loadingProgress_->hide();
    layoutImage();
}

void ImageViewController::setZoomScale(double scale)
{
    // std::clamp would pass a NaN through, and it would reach the size computation in layoutImage.
    if (!std::isfinite(scale)) return;
    zoom_ = std::clamp(scale, kMinimumZoom, kMaximumZoom);
    layoutImage();
}

// Fits, zooms and centres the picture. A 4000 x 3000 picture in an 800 x 800 view has a fit of
// 0.2: at zoom 1 it is 800 x 600, placed 100 down; at zoom 2 it is 1600 x 1200 and scrolls.
void ImageViewController::layoutImage()
{
    const QSize area = imageScrollView_->viewport()->size();
    if (image_.isNull() || area.isEmpty()) {
        imageView_->clear();
        imageContentView_->resize(area);
    } else {
        // 1x shows the whole picture in the view, its proportions kept.
        const double fit = std::min(double(area.width()) / image_.width(), double(area.height()) / image_.height());
        // At least one pixel each way, so a very flat picture does not vanish: 10000 x 5 in a view
        // 800 wide gives a height of 0.4, which rounds to 0 and is raised to 1.
        const QSize shown(std::max(1, int(std::lround(image_.width() * fit * zoom_))),
                          std::max(1, int(std::lround(image_.height() * fit * zoom_))));
        imageView_->setPixmap(QPixmap::fromImage(themedPicture(image_)));
        // The content is never smaller than the view, which leaves room to centre a small picture;
        // once the picture is larger, the offsets become 0.
        imageContentView_->resize(shown.expandedTo(area));
        imageView_->setGeometry(QRect(QPoint((imageContentView_->width() - shown.width()) / 2,
                                             (imageContentView_->height() - shown.height()) / 2),
                                      shown));
    }
    exclamationMarkImage_->move((imageScrollView_->width() - exclamationMarkImage_->width()) / 2,
                                (imageScrollView_->height() - exclamationMarkImage_->height()) / 2);
    exclamationMarkImage_->raise();
}

void ImageViewController::showExclamationMark() { exclamationMarkImage_->show(); }
void ImageViewController::hideExclamationMark() { exclamationMarkImage_->hide(); }
// isHidden reports the mark's own state, whereas isVisible would also be false while the screen
// itself is not shown.
bool ImageViewController::exclamationMarkShown() const { return !exclamationMarkImage_->isHidden(); }

void ImageViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    // Pushed over another screen, the stack's Back is the way out: no Close beside it.
    const ui::NavigationController* stack = StackHolding(parentWidget());
    doneButton_->setVisible(!stack || stack->rootViewController() == this);
    // Runs on every show event, which is how a record set beforehand gets its picture loaded.
    refreshImageView();
}

void ImageViewController::resizeEvent(QResizeEvent* event)
{
    kit::KVViewController::resizeEvent(event);
    layoutImage();
}

// Takes only Ctrl+wheel and pinch, returning true so the scroll area does not act on them as well.
// A plain wheel passes on and scrolls.
bool ImageViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imageScrollView_->viewport()) {
        if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->modifiers() & Qt::ControlModifier) {
                // An exponential step makes opposite turns cancel out: one notch of 120 multiplies
                // the zoom by about 1.197, and -120 by about 0.835, as long as no limit is hit.
                setZoomScale(zoom_ * std::pow(1.0015, wheel->angleDelta().y()));
                return true;
            }
        } else if (event->type() == QEvent::NativeGesture) {
            auto* gesture = static_cast<QNativeGestureEvent*>(event);
            if (gesture->gestureType() == Qt::ZoomNativeGesture) {
                // The gesture reports a change, not a total: 0.05 enlarges the current zoom by 5
                // percent.
                setZoomScale(zoom_ * (1 + gesture->value()));
                return true;
            }
        } else if (event->type() == QEvent::Resize) {
            // The viewport also changes size when scroll bars come or go, without a resizeEvent of
            // this screen.
            layoutImage();
        }
    }
    return kit::KVViewController::eventFilter(watched, event);
}

void ImageViewController::keyPressEvent(QKeyEvent* event)
{
    // Equal is accepted because on many keyboards plus is the same key with Shift.
    if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal)
        setZoomScale(zoom_ * 1.25);
    else if (event->key() == Qt::Key_Minus)
        setZoomScale(zoom_ / 1.25);
    else
        kit::KVViewController::keyPressEvent(event);
}

// Closes whatever holds the screen: the navigation stack if there is one, else the enclosing
// window, else the screen itself.
void ImageViewController::doneTouched()
{
    if (ui::NavigationController* stack = StackHolding(parentWidget())) {
        stack->close();
        return;
    }
    if (QWidget* top = window(); top != this) {
        top->close();
        return;
    }
    close();
}

void ImageViewController::shareImage()
{
    if (!image_.isNull()) shareImage_shareButtonView(image_, nullptr);
}

// The handlers hold their own copy of the image, so a later setImage does not change what an open
// sheet hands out. An action that fails leaves the sheet open for another choice.
void ImageViewController::shareImage_shareButtonView(const QImage& image, QWidget* anchor)
{
    if (image.isNull()) return;
    auto* sheet = new QDialog(this);
    sheet->setObjectName("imageShareSheet");
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(Localized("Share"));
    sheet->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(sheet);
    auto* save = new QPushButton(Localized("Save to File…"), sheet);
    auto* copy = new QPushButton(Localized("Copy"), sheet);
    auto* mail = new QPushButton(Localized("E-mail"), sheet);
    auto* cancel = new QPushButton(Localized("Cancel"), sheet);
    mail->setEnabled(sendEmail || !QStandardPaths::findExecutable("xdg-email").isEmpty());
    for (QPushButton* b : {save, copy, mail, cancel}) layout->addWidget(b);
    connect(save, &QPushButton::clicked, sheet, [sheet, image] {
        const QString path = chooseSaveFile ? chooseSaveFile(sheet)
                                            : QFileDialog::getSaveFileName(sheet, Localized("Save Picture"),
                                                                           "Zenithara.jpg", "Pictures (*.jpg *.png)");
        // QImage::save picks the format from the path's suffix. A cancelled dialog or a failed
        // write keeps the sheet open.
        if (!path.isEmpty() && image.save(path)) sheet->close();
    });
    connect(copy, &QPushButton::clicked, sheet, [sheet, image] {
        QApplication::clipboard()->setImage(image);
        sheet->close();
    });
    connect(mail, &QPushButton::clicked, sheet, [sheet, image] {
        // The picture goes to a file of the caches folder that the mail program attaches.
        const QString path = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + "/Zenithara-image.jpg";
        // The file must be complete before the mail program starts, and it is left in place
        // because that program runs on its own after the sheet has closed.
        if (!image.save(path, "JPEG", 90)) return;
        // Arguments go to the program as a list: nothing of them reaches a shell.
        if (sendEmail ? sendEmail(path) : QProcess::startDetached("xdg-email", {"--attach", path})) sheet->close();
    });
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::close);
    if (anchor) sheet->move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    // open() returns at once, so the sheet lives on the heap and deletes itself when closed.
    sheet->open();
}

// Adds a column of button and caption to row, which must already have a layout. The caption is
// named after the button, as in "trashButtonLabel", and label may be null when the caller does not
// need it.
kit::KVButton* AddImageScreenButton(QWidget* row, const char* name, const QString& caption, kit::KVLabel** label)
{
    auto* column = new QWidget(row);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* button = new kit::KVButton({}, column);
    button->setObjectName(name);
    button->setFixedSize(44, 44);
    auto* text = new kit::KVLabel(caption.toUpper(), column);
    text->setObjectName(QString::fromLatin1(name) + "Label");
    text->setAlignment(Qt::AlignCenter);
    QFont font = text->font();
    font.setPointSizeF(font.pointSizeF() * 0.8);
    text->setFont(font);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addWidget(text);
    row->layout()->addWidget(column);
    row->show();
    if (label) *label = text;
    return button;
}

// --- One image record ----------------------------------------------------------------------------

SkyObjectImageViewController::SkyObjectImageViewController(UserProfile& profile, QWidget* parent)
    : ImageViewController(parent), profile_(profile)
{}

// Drops the old picture but starts no read; the new record is loaded by the next refreshImageView.
void SkyObjectImageViewController::setSkyObjectImage(const SkyObjectImage::Ptr& image)
{
    skyObjectImage_ = image;
    assetImage_ = {};
}

void SkyObjectImageViewController::openShareImageViewController()
{
    if (SkyObjectImage::Ptr image = skyObjectImage())
        ImageShareViewController::openShareImageViewController(profile_, this, image);
}

void SkyObjectImageViewController::showEvent(QShowEvent* event)
{
    ImageViewController::showEvent(event);
    // The base call may just have started a read, so this sets the buttons for the time until
    // pictureArrived refreshes them again.
    refreshButtons();
}

void SkyObjectImageViewController::refreshImageView()
{
    const SkyObjectImage::Ptr record = skyObjectImage();
    if (!record) return;
    // resolveAsset is tried only when the record has no asset at hand. If that fails too, the
    // stored thumbnail is shown with the exclamation mark.
    if (record->asset() || record->resolveAsset()) {
        loadFromSkyObjectImage();
    } else {
        setImage(imageFromBitmap(record->getThumbnailAsUIImage()));
        showExclamationMark();
    }
    imageView()->update();
}

void SkyObjectImageViewController::loadFromSkyObjectImage()
{
    const SkyObjectImage::Ptr record = skyObjectImage();
    if (!record || !record->asset()) return;
    loadingProgress()->setValue(0);
    loadingProgress()->show();
    assetImage_ = {};
    // Each read gets a number and only the latest may answer: if the screen is shown twice, the
    // answer to request 1 finds request_ at 2 and is dropped.
    const int request = ++request_;
    const std::string assetID = record->asset()->localIdentifier;
    // The lambda holds a plain this, which relies on readPictureInBackground testing lifetime()
    // before it calls back.
    readPictureInBackground(record->asset()->path, lifetime(), [this, request, assetID](gfx::Bitmap picture) {
        if (request == request_) pictureArrived(assetID, std::move(picture));
    });
}

// Ends a read, whether it worked or not. A null picture means the file could not be read.
void SkyObjectImageViewController::pictureArrived(const std::string& assetID, gfx::Bitmap picture)
{
    loadingProgress()->setValue(loadingProgress()->maximum());
    loadingProgress()->hide();
    const SkyObjectImage::Ptr record = skyObjectImage();
    if (!picture.isNull()) {
        hideExclamationMark();
        assetImage_ = std::move(picture);
        setImage(imageFromBitmap(assetImage_));
        // Fills in a missing thumbnail from the picture just read. The ID is compared because the
        // record may have changed during the read, and a thumbnail must not go to a record of
        // another asset.
        if (record && !record->hasThumbnailKey() && record->appleAssetID() == assetID) {
            record->setThumbnailWithUIImage(assetImage_);
            record->saveInBackground([](bool, const fnd::Error*) {});
        }
    } else {
        // A picture that cannot be read shows what the record keeps of it.
        if (record) setImage(imageFromBitmap(record->getThumbnailAsUIImage()));
        showExclamationMark();
    }
    refreshButtons();
    // Called last and for both outcomes, so a listener finds the picture and the buttons already
    // updated.
    if (onPictureAnswered) onPictureAnswered();
}

void SkyObjectImageViewController::deleteImage()
{
    const SkyObjectImage::Ptr record = skyObjectImage();
    if (!record) return;
    // The removal may answer after the screen is gone, so the weak handle is tested before this is
    // used. On failure the screen stays open.
    std::weak_ptr<void> alive = lifetime();
    profile_.removeSkyObjectImage_withBlock(record, [this, alive](bool success, const fnd::Error*) {
        if (success && !alive.expired()) doneTouched();
    });
}

// --- A picture to save ---------------------------------------------------------------------------

SaveDeleteImageViewController::SaveDeleteImageViewController(QWidget* parent) : ImageViewController(parent)
{
    saveImageButton_ = AddImageScreenButton(buttonRow(), "saveImageButton", Localized("Save"), &saveImageLabel_);
    trashButton_ = AddImageScreenButton(buttonRow(), "trashButton", Localized("Delete"), &trashButtonLabel_);
    saveImageButton_->setText(QString::fromUtf8("\u2193"));
    trashButton_->setText(QString::fromUtf8("\u2715"));
    connect(saveImageButton_, &QAbstractButton::clicked, this, [this] { saveImageTapped(); });
    connect(trashButton_, &QAbstractButton::clicked, this, [this] { trashImageTapped(); });
}

void SaveDeleteImageViewController::showEvent(QShowEvent* event)
{
    ImageViewController::showEvent(event);
    // Comes after the base class's refresh, so rawImage_ is what ends up displayed.
    setImage(rawImage_);
}

void SaveDeleteImageViewController::showNoPhotosAccessAlert()
{
    // Posted to the main queue, so the alert appears after the current handler returns. The block
    // captures nothing and does not need the screen to exist still.
    fnd::DispatchQueue::main().async([] {
        kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(
            Localized("Photo Access Required"),
            Localized("This application uses your device for image storage, and requires your permission to do so."));
        kit::Utility::addCancelAlertAction_toAlert_handler(Localized("OK"), alert, {});
        kit::Utility::addAlertAction_toAlert_handler(Localized("Settings"), alert, [] {
            // Opens the library's folder with the desktop's handler for local files.
            QDesktopServices::openUrl(
                QUrl::fromLocalFile(QString::fromStdString(device::PhotoLibrary::shared().folder())));
        });
        kit::Utility::showAlert(alert);
    });
}

void SaveDeleteImageViewController::saveImageTapped()
{
    device::PhotoLibrary& library = device::PhotoLibrary::shared();
    if (!library.authorized()) {
        showNoPhotosAccessAlert();
        return;
    }
    // An empty result covers both a null rawImage_ and a failed encoding; the library is then not
    // called at all.
    const std::vector<uint8_t> jpeg = gfx::encodeJPEG(bitmapFromImage(rawImage_), 0.92);
    fnd::Error error;
    const std::optional<device::PhotoAsset> asset =
        jpeg.empty() ? std::nullopt : library.addImageData(std::string(jpeg.begin(), jpeg.end()), "Image", &error);
    if (!asset) {
        // error is filled only by the library call, so an empty JPEG needs a reason of its own.
        // The screen stays open, and the user can try again.
        const QString reason = QString::fromStdString(jpeg.empty() ? std::string("no picture") : error.description());
        kit::Utility::showAlertWithTitle_message(Localized("Error Saving Image"),
                                                 Localized("Could not save image. Error: \"%1\"").arg(reason));
        return;
    }
    // Nothing after this call uses a member, so the message does not depend on the screen
    // outliving its closing.
    doneTouched();
    kit::Utility::showAlertWithTitle_message(Localized("Image Saved"), Localized("Image saved to your camera roll."));
}

// Removes nothing from the library; it closes the screen without the write that saveImageTapped
// makes.
void SaveDeleteImageViewController::trashImageTapped() { doneTouched(); }

}  // namespace app
