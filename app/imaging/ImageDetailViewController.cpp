/*
 * Shows one picture with its name and capture time, and offers actions on it. updateUI fills the
 * header from the record and ends in refreshButtons, which decides what can be tapped. A plate
 * solve runs from platesolveViaAstrometryNet to solveEnded and, on success, to an alert whose two
 * update actions write the solution to the record and save it. While solving_ is set, a second
 * solve is refused and the progress text stays in the header. Work that may finish after the
 * screen is gone goes with its lifetime() token.
 */
#include "ImageDetailViewController.h"

#include "StackHolding.h"

#include "AppIcons.h"
#include "AppTheme.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "ImageMetadataViewController.h"
#include "KVAlertController.h"
#include "KVButton.h"
#include "KVLabel.h"
#include "KVNavigationController.h"
#include "Localized.h"
#include "Utility.h"
#include "ZenitharaAppDelegate.h"

#include <DispatchQueue.h>
#include <NavigationController.h>

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>

namespace app {

namespace {

// The Julian date at which Unix time is 0. Julian days begin at noon, hence the half for midnight.
constexpr double kUnixEpochJulianDate = 2440587.5;

}  // namespace

ImageDetailViewController::ImageDetailViewController(UserProfile& profile, fnd::UserDefaults& defaults, QWidget* parent)
    : SkyObjectImageViewController(profile, parent), defaults_(defaults)
{
    setObjectName("imageDetail");
    // The name, date and time over the picture.
    auto* header = new QWidget(this);
    header->setObjectName("imageDetailHeader");
    auto* lines = new QVBoxLayout(header);
    lines->setContentsMargins(12, 2, 12, 6);
    lines->setSpacing(0);
    objectNameLabel_ = new kit::KVLabel({}, header);
    objectNameLabel_->setObjectName("objectNameLabel");
    QFont big = objectNameLabel_->font();
    // Scaled from the font in use, so the name follows the application's text size: 10 points
    // become 14.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    objectNameLabel_->setFont(big);
    auto* when = new QHBoxLayout;
    imageDateLabel_ = new kit::KVLabel({}, header);
    imageDateLabel_->setObjectName("imageDateLabel");
    imageTimeLabel_ = new kit::KVLabel({}, header);
    imageTimeLabel_->setObjectName("imageTimeLabel");
    when->addWidget(imageDateLabel_);
    when->addSpacing(12);
    when->addWidget(imageTimeLabel_);
    when->addStretch(1);
    lines->addWidget(objectNameLabel_);
    lines->addLayout(when);
    // The cast relies on the base class having installed a vertical box layout; index 1 puts the
    // header after its first item.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, header);

    QWidget* row = buttonRow();
    // refreshButtons uses these buttons without a null test, so they must all be made before
    // anything triggers a refresh.
    favoriteButton_ = AddImageScreenButton(row, "favoriteButton", Localized("Favorite"), &favoriteButtonLabel_);
    shareButton_ = AddImageScreenButton(row, "shareButton", Localized("Share"), &shareButtonLabel_);
    trashButton_ = AddImageScreenButton(row, "trashButton", Localized("Delete"), &trashButtonLabel_);
    infoButton_ = AddImageScreenButton(row, "infoButton", Localized("Info"), &infoButtonLabel_);
    // The solve is started by a button of its own on a desktop (there is no other gesture for it).
    editImageButton_ = AddImageScreenButton(row, "editImageButton", Localized("Solve"), &editImageButtonLabel_);
    videoReplayButton_ = AddImageScreenButton(row, "videoReplayButton", Localized("Replay"), &videoReplayLabel_);
    shareButton_->setImage_forState(AppIcons::image("Share", 28));
    infoButton_->setImage_forState(AppIcons::image("v7-Info", 28));
    trashButton_->setImage_forState(AppIcons::image("v7-Close-outlined", 28));
    editImageButton_->setImage_forState(AppIcons::image("v7-Search", 28));
    for (kit::KVButton* b : {favoriteButton_, shareButton_, trashButton_, infoButton_, editImageButton_}) {
        QFont font = b->font();
        // The favorite button gets no image: its icon is the heart character set in
        // refreshButtons, so the font size is its icon size.
        font.setPixelSize(26);
        b->setFont(font);
    }
    connect(favoriteButton_, &QAbstractButton::clicked, this, [this] { favoriteButtonTouched(); });
    connect(shareButton_, &QAbstractButton::clicked, this, [this] { shareButtonTouched(); });
    connect(trashButton_, &QAbstractButton::clicked, this, [this] { trashButtonTouched(); });
    connect(infoButton_, &QAbstractButton::clicked, this, [this] { infoButtonTouched(); });
    connect(editImageButton_, &QAbstractButton::clicked, this, [this] { editButtonTouched(); });
}

void ImageDetailViewController::showActivity(bool shown) const
{
    // The callback may be empty, and calling an empty std::function throws.
    if (activity_) activity_(shown);
}

ImageDetailViewController* ImageDetailViewController::showImage_parent(UserProfile& profile,
                                                                       fnd::UserDefaults& defaults,
                                                                       const SkyObjectImage::Ptr& image,
                                                                       QWidget* parent,
                                                                       std::function<void(bool)> activity)
{
    auto* screen = new ImageDetailViewController(profile, defaults);
    screen->activity_ = std::move(activity);
    // Set before the screen is pushed or presented, so that the first showEvent finds a record to
    // display.
    screen->setSkyObjectImage(image);
    if (ui::NavigationController* stack = StackHolding(parent)) {
        stack->pushViewController(screen);
        return screen;
    }
    // With no navigation stack found for the parent, the screen opens modally in a stack of its
    // own.
    kit::KVNavigationController::presentModally(screen, parent, "imageDetailStack", nullptr, QSize(480, 720));
    return screen;
}

// Refreshing at each show picks up changes made to the record while the screen was hidden.
void ImageDetailViewController::showEvent(QShowEvent* event)
{
    SkyObjectImageViewController::showEvent(event);
    updateUI();
}

namespace {

// The record's target name; a picture of no known object goes by its file name.
QString DisplayName(SkyObjectImage& record)
{
    const std::string name = record.targetName();
    // With neither a name nor an asset the empty name is returned, so the line below always has an
    // asset to read.
    if (!name.empty() || !record.asset()) return QString::fromStdString(name);
    return QString::fromStdString(record.asset()->localIdentifier);
}

}  // namespace

void ImageDetailViewController::updateUI()
{
    const SkyObjectImage::Ptr record = skyObjectImage();
    if (!record) return;
    // During a solve the label holds the progress text, which a refresh must not overwrite;
    // solveEnded puts the name back.
    if (!solving_) objectNameLabel_->setText(DisplayName(*record));
    // Cleared first, so a record without a capture date does not keep the texts of an earlier one.
    imageDateLabel_->clear();
    imageTimeLabel_->clear();
    if (const std::optional<double> captured = record->imageCapturedDate()) {
        // The capture date is in seconds since 1970: 43200 is half a day and gives 2440588.0.
        const double jd = *captured / 86400 + kUnixEpochJulianDate;
        if (ChartViewController* chart = ImagePlateSolve::currentChart()) {
            // The chart's date and time formats in its local civil time.
            const CSkyChart& sky = *chart->pSkyChart();
            char text[64] = "";
            sky.mechanics().formatDateTime(text, sizeof text, sky.mechanics().dateFormat(), jd);
            imageDateLabel_->setText(QString::fromUtf8(text));
            sky.mechanics().formatDateTime(text, sizeof text, sky.mechanics().timeFormat(), jd);
            imageTimeLabel_->setText(QString::fromUtf8(text));
        } else {
            // Without a chart the time is shown in the computer's own time zone, in the locale's
            // short formats; the cast drops fractions of a second.
            const QDateTime when = QDateTime::fromSecsSinceEpoch(qint64(*captured));
            imageDateLabel_->setText(QLocale().toString(when.date(), QLocale::ShortFormat));
            imageTimeLabel_->setText(QLocale().toString(when.time(), QLocale::ShortFormat));
        }
    }
    refreshButtons();
}

// Copes with a missing record: asset is then false, and favorite, share, solve and delete are all
// disabled. The base class refreshes first, so the settings made here are the ones that last.
void ImageDetailViewController::refreshButtons()
{
    SkyObjectImageViewController::refreshButtons();
    const SkyObjectImage::Ptr record = skyObjectImage();
    const bool asset = record && record->asset().has_value();
    favoriteButton_->setEnabled(asset);
    favoriteButton_->setText(record && record->favorite() ? QString::fromUtf8("\u2665") : QString::fromUtf8("\u2661"));
    favoriteButton_->setSelected(record && record->favorite());
    shareButton_->setEnabled(asset && !image().isNull());
    // A solve works on the asset's picture, so that picture is tested here, whereas sharing tests
    // the one from image().
    editImageButton_->setEnabled(asset && !assetImage().isNull() && !solving_);
    trashButton_->setEnabled(record != nullptr);
    std::error_code error;
    const std::string replay = videoReplayPath();
    // The overload with an error code answers false for a path that cannot be examined, instead of
    // throwing.
    const bool video = !replay.empty() && std::filesystem::is_regular_file(replay, error);
    videoReplayButton_->setEnabled(video);
    // The button's parent is hidden as well, so its container takes no room in the row when there
    // is no video.
    for (QWidget* part : {static_cast<QWidget*>(videoReplayButton_), static_cast<QWidget*>(videoReplayLabel_),
                          videoReplayButton_->parentWidget()})
        part->setVisible(video);
}

void ImageDetailViewController::favoriteButtonTouched()
{
    const SkyObjectImage::Ptr record = skyObjectImage();
    if (!record) return;
    // The record in memory changes first and the save's completion does nothing, so the heart
    // follows at once without waiting for the save.
    record->setFavorite(!record->favorite());
    record->saveInBackground([](bool, const fnd::Error*) {});
    refreshButtons();
}

void ImageDetailViewController::infoButtonTouched()
{
    auto* info = new ImageMetadataViewController;
    info->setSkyObjectImage(skyObjectImage());
    // The same choice as in showImage_parent: pushed when this screen sits in a stack, otherwise
    // presented modally.
    if (ui::NavigationController* stack = StackHolding(this)) {
        stack->pushViewController(info);
        return;
    }
    kit::KVNavigationController::presentModally(info, this, "imageMetadataStack", nullptr, QSize(480, 640));
}

// Starts a solve unless the record or the asset's picture is missing or a solve is already
// running.
void ImageDetailViewController::platesolveViaAstrometryNet()
{
    const SkyObjectImage::Ptr record = skyObjectImage();
    if (!record || assetImage().isNull() || solving_) return;
    // Set before refreshButtons, which reads it to disable the solve button.
    solving_ = true;
    objectNameLabel_->setText(Localized("Plate Solving Image..."));
    refreshButtons();
    const nlohmann::json parameters = ImagePlateSolve::solveParameters(ImagePlateSolve::positionHint(*record));
    // Paired with showActivity(false) in solveEnded; until that runs, the screen stays in its
    // solving state.
    showActivity(true);
    // The callback uses this without a check of its own, so solve must not call it once the
    // lifetime() token passed beside it has expired.
    ImagePlateSolve::solve(defaults_, assetImage(), parameters, lifetime(),
                           [this](const ImagePlateSolve::Outcome& outcome) { solveEnded(outcome); });
}

// Leaves the solving state first, so the name and the solve button return whatever the outcome. An
// outcome with neither a result nor an error shows no alert but still reaches onSolveEnded.
void ImageDetailViewController::solveEnded(const ImagePlateSolve::Outcome& outcome)
{
    solving_ = false;
    showActivity(false);
    if (const SkyObjectImage::Ptr record = skyObjectImage()) objectNameLabel_->setText(DisplayName(*record));
    refreshButtons();
    if (outcome.result) {
        std::fprintf(stderr, "zenithara: image solved: %s\n", outcome.result->dump().c_str());
        // Copied because the alert is shown from a later turn of the main queue, when the outcome
        // reference may no longer be valid.
        const nlohmann::json result = *outcome.result;
        std::weak_ptr<void> alive = lifetime();
        fnd::DispatchQueue::main().async([this, alive, result] {
            if (!alive.expired()) showSolutionAlert(result);
        });
    } else if (outcome.error) {
        kit::Utility::showAlertWithMessage(QString::fromStdString(ImagePlateSolve::failureMessage(*outcome.error)));
    }
    // Called without waiting for the queued solution alert.
    if (onSolveEnded) onSolveEnded();
}

// Returns null and shows nothing when the result yields no solution for the picture's width and
// height; otherwise returns the alert it has shown.
kit::KVAlertController* ImageDetailViewController::showSolutionAlert(const nlohmann::json& result)
{
    const std::optional<ImageSolution> solution =
        ImagePlateSolve::solutionFromResult(result, assetImage().width(), assetImage().height());
    if (!solution) return nullptr;
    kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(
        Localized("Successful Solve!"), Localized("Update this image with these new center coodinates?\n%1")
                                            .arg(QString::fromStdString(ImagePlateSolve::solutionText(result))));
    std::weak_ptr<void> alive = lifetime();
    kit::Utility::addCancelAlertAction_toAlert_handler(Localized("Cancel"), alert, {});
    // Each update action keeps its own copy of the solution, as the local one ends with this
    // method while the alert stays open.
    kit::Utility::addAlertAction_toAlert_handler(Localized("Update Image Metadata"), alert,
                                                 [this, alive, s = *solution] {
                                                     if (!alive.expired()) updateImageMetadata(s);
                                                 });
    kit::Utility::addAlertAction_toAlert_handler(Localized("Update and Display"), alert, [this, alive, s = *solution] {
        if (!alive.expired()) updateAndDisplay(s);
    });
    kit::Utility::showAlert(alert);
    return alert;
}

void ImageDetailViewController::updateImageMetadata(const ImageSolution& solution)
{
    const SkyObjectImage::Ptr record = skyObjectImage();
    if (!record) return;
    ImagePlateSolve::applySolution(*record, solution);
    std::weak_ptr<void> alive = lifetime();
    // The record already holds the solution; the header is refreshed when the save completes,
    // whatever its result.
    record->pinAndSaveWithBlock([this, alive](bool, const fnd::Error*) {
        if (!alive.expired()) updateUI();
    });
}

// Saves as updateImageMetadata does, but first shows the picture in the sky if a chart is open,
// and calls doneTouched instead of refreshing when the save completes. Without a chart the
// solution is still applied and saved.
void ImageDetailViewController::updateAndDisplay(const ImageSolution& solution)
{
    const SkyObjectImage::Ptr record = skyObjectImage();
    if (!record) return;
    if (ChartViewController* chart = ImagePlateSolve::currentChart())
        ImagePlateSolve::showSolutionInSky(*chart, assetImage(), solution);
    ImagePlateSolve::applySolution(*record, solution);
    std::weak_ptr<void> alive = lifetime();
    record->pinAndSaveWithBlock([this, alive](bool, const fnd::Error*) {
        if (!alive.expired()) doneTouched();
    });
}

}  // namespace app
