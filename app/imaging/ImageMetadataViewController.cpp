/*
 * Shows one image record as a two-section table under its thumbnail and title, with a button that
 * puts the picture on the chart. setSkyObjectImage only stores the record; showing the screen
 * fills the labels and the model and starts reading the full picture in the background. The button
 * stays disabled until that picture has arrived and the record has a centre. The model rebuilds
 * itself whole for each record, and its reset makes the tree expand and span its sections again.
 */
#include "ImageMetadataViewController.h"

#include "AppTheme.h"
#include "ChartViewController.h"
#include "ImagePlateSolve.h"
#include "ImageViewController.h"
#include "KVButton.h"
#include "KVTableView.h"
#include "Localized.h"
#include "SkyConstants.h"

#include <NavigationController.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>
#include <ctime>

namespace app {

namespace {

// Turns radians into hours or degrees with minutes and seconds. A right ascension of 83.8221° is
// divided by 15 to 5.58814 h, leaving 35.2884 minutes and then 17.304 seconds: "05h 35m 17.3s".
QString Sexagesimal(double value, bool hours)
{
    // The sign is taken before the split because the whole part can't carry it when it is zero:
    // -0.5° has to read -00° 30′ 00.0″.
    const bool negative = value < 0;
    double v = std::fabs(value) * kRadToDegFull / (hours ? 15 : 1);
    int whole = int(v);
    v = (v - whole) * 60;
    int minutes = int(v);
    double seconds = (v - minutes) * 60;
    // From 59.95 up, one decimal would print as 60.0, so the carry is done by hand: 12° 59′ 59.97″
    // becomes 13° 00′ 00.0″.
    if (seconds >= 59.95) seconds = 0, minutes++;
    if (minutes == 60) minutes = 0, whole++;
    return hours ? QString::asprintf("%02dh %02dm %04.1fs", whole, minutes, seconds)
                 : QString::asprintf("%c%02d° %02d′ %04.1f″", negative ? '-' : '+', whole, minutes, seconds);
}

// Strings are taken out directly because dump() would put quotes round them; numbers, booleans and
// nested values appear as JSON text.
QString JsonText(const nlohmann::json& value)
{
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

}  // namespace

// Replaces all rows inside a model reset, so views drop their old indexes. A null record leaves
// both section titles with no rows under them.
void ImageMetadataModel::setRecord(const SkyObjectImage::Ptr& record)
{
    beginResetModel();
    sectionTitles_ = {Localized("Image"), Localized("Image Properties")};
    rows_[0].clear();
    rows_[1].clear();
    if (record) {
        const std::string name = record->targetName();
        rows_[0].emplace_back(Localized("Target"), QString::fromStdString(name));
        QString captured;
        if (const std::optional<double> when = record->imageCapturedDate()) {
            // The stored time counts seconds since 1970; the cast drops the fraction, and gmtime_r
            // keeps the text in UTC whatever the computer's time zone.
            const std::time_t seconds = std::time_t(*when);
            std::tm utc{};
            gmtime_r(&seconds, &utc);
            char text[40];
            std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
            captured = QString::fromLatin1(text);
        }
        rows_[0].emplace_back(Localized("Captured"), captured);
        rows_[0].emplace_back(Localized("Exposure"),
                              QString::fromStdString(record->imageCaptureExposureTime(true).value_or("")));
        double ra = 0, dec = 0;
        const bool centre = record->getCenterRA_andDec(&ra, &dec);
        rows_[0].emplace_back(Localized("Center"),
                              centre ? Sexagesimal(ra, true) + "  " + Sexagesimal(dec, false) : QString());
        const double width = record->widthRadians() * kRadToDegFull, height = record->heightRadians() * kRadToDegFull;
        rows_[0].emplace_back(Localized("Field"),
                              width > 0 ? QString::asprintf("%.3f° × %.3f°", width, height) : QString());
        // Zero is a valid angle, so the rotation depends on a known centre and not on its own
        // value, unlike the field above, which needs a width over zero.
        rows_[0].emplace_back(
            Localized("Rotation"),
            centre ? QString::asprintf("%.1f°", record->rotationRadians() * kRadToDegFull) : QString());
        // Held in a local because items() only refers to the object it walks. Keys come out in
        // alphabetical order, not in the order they were written.
        const nlohmann::json metadata = record->imageMetadata();
        if (metadata.is_object())
            for (const auto& [key, value] : metadata.items())
                rows_[1].emplace_back(QString::fromStdString(key), JsonText(value));
    }
    endResetModel();
}

// Internal ids: 0 for a section row, 1 + section for the rows under it.
QModelIndex ImageMetadataModel::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex checks row and column against the model's counts. Row 3 under the second section
    // gets id 2, which parent() and data() turn back into section 1.
    if (!hasIndex(row, column, parent)) return {};
    return createIndex(row, column, parent.isValid() ? quintptr(1 + parent.row()) : quintptr(0));
}

QModelIndex ImageMetadataModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0) return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int ImageMetadataModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) return sectionTitles_.size();
    // Only column 0 of a section row has children. Without the id check a property row would claim
    // rows of its own and the tree would never end.
    if (parent.internalId() != 0 || parent.column() != 0) return 0;
    return parent.row() < 2 ? int(rows_[parent.row()].size()) : 0;
}

QVariant ImageMetadataModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    if (index.internalId() == 0) return index.column() == 0 ? QVariant(sectionTitles_.value(index.row())) : QVariant();
    const auto& row = rows_[index.internalId() - 1].at(size_t(index.row()));
    return index.column() == 0 ? row.first : row.second;
}

Qt::ItemFlags ImageMetadataModel::flags(const QModelIndex& index) const
{
    // Nothing in the table can be picked.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

ImageMetadataViewController::ImageMetadataViewController(QWidget* parent) : kit::KVViewController(parent)
{
    setWindowTitle(Localized("Image Metadata"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* top = new QHBoxLayout;
    thumbnail_ = new QLabel(this);
    thumbnail_->setObjectName("thumbnail");
    thumbnail_->setFixedSize(96, 96);
    thumbnail_->setScaledContents(true);
    top->addWidget(thumbnail_);
    auto* side = new QVBoxLayout;
    title_ = new QLabel(this);
    title_->setObjectName("titleLabel");
    QFont big = title_->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    title_->setFont(big);
    side->addWidget(title_);
    showButton_ = new kit::KVButton(Localized("Show In Sky"), this);
    showButton_->setObjectName("showButton");
    showButton_->setEnabled(false);
    showButton_->setMinimumHeight(34);
    showButton_->setCornerRadius(6);
    side->addWidget(showButton_);
    side->addStretch(1);
    top->addLayout(side, 1);
    layout->addLayout(top);

    model_ = new ImageMetadataModel(this);
    table_ = new QTreeView(this);
    table_->setObjectName("metadataTable");
    table_->setModel(model_);
    table_->setHeaderHidden(true);
    table_->setRootIsDecorated(false);
    table_->setItemsExpandable(false);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setUniformRowHeights(true);
    table_->header()->setStretchLastSection(true);
    table_->setFocusPolicy(Qt::NoFocus);
    // A reset wipes the view's expansion and spanning, and the user can't expand rows, so both are
    // restored here. Connected after setModel, this runs once the view has handled the reset
    // itself.
    connect(model_, &QAbstractItemModel::modelReset, table_, [this] {
        table_->expandAll();
        for (int s = 0; s < model_->rowCount(); s++) table_->setFirstColumnSpanned(s, {}, true);
        table_->resizeColumnToContents(0);
    });
    layout->addWidget(table_, 1);
    // The stack's bar carries the back action; a screen of its own window closes with Done.
    auto* done = new QAction(Localized("Done"), this);
    done->setObjectName("doneAction");
    connect(done, &QAction::triggered, this, [this] { doneTouched(); });
    addAction(done);
    connect(showButton_, &QAbstractButton::clicked, this, [this] { showInSkyButtonTapped(); });
    // Must come after the button, title and table exist, since it styles them. There is no record
    // yet, so the thumbnail waits for showEvent.
    applyTheme();
}

void ImageMetadataViewController::applyTheme()
{
    kit::KVViewController::applyTheme();
    showButton_->colors()->setThemeTextColor(kit::AppTheme::themeTintColor());
    showButton_->colorize();
    const QString text = kit::AppTheme::themeLabelColor().name();
    title_->setStyleSheet(QString("color: %1;").arg(text));
    table_->setStyleSheet(QString("QTreeView { background: %1; color: %2; border: none; }")
                              .arg(kit::KVTableView::tableBackgroundColor().name(), text));
    // In night vision the thumbnail is shown in red like every picture.
    if (const SkyObjectImage::Ptr record = skyObjectImage()) {
        const QImage picture = ImageViewController::imageFromBitmap(record->getThumbnailAsUIImage());
        thumbnail_->setPixmap(QPixmap::fromImage(ImageViewController::themedPicture(picture)));
    }
}

// Call it before showing the screen: the labels and table change only in showEvent. The previous
// record's picture is dropped and the button disabled so it can't be placed with the new record.
void ImageMetadataViewController::setSkyObjectImage(const SkyObjectImage::Ptr& image)
{
    skyObjectImage_ = image;
    assetImage_ = {};
    showButton_->setEnabled(false);
}

void ImageMetadataViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    const SkyObjectImage::Ptr record = skyObjectImage();
    if (!record) return;
    // Repeated here because the thumbnail is drawn by applyTheme and needs the record.
    applyTheme();
    const QString name = QString::fromStdString(record->targetName());
    title_->setText(name);
    // An unnamed record keeps the general title set in the constructor.
    if (!name.isEmpty()) setWindowTitle(name);
    model_->setRecord(record);
    loadFromSkyObjectImage();
}

void ImageMetadataViewController::loadFromSkyObjectImage()
{
    const SkyObjectImage::Ptr record = skyObjectImage();
    // resolveAsset is tried only when the record holds no asset yet. If that fails too, the hook
    // is called before this method returns, not later as with a real read.
    if (!record || !(record->asset() || record->resolveAsset())) {
        if (onPictureAnswered) onPictureAnswered();
        return;
    }
    assetImage_ = {};
    ImageViewController::readPictureInBackground(record->asset()->path, lifetime_, [this](gfx::Bitmap picture) {
        // A null picture means the read failed: the button stays disabled, but the hook is still
        // called so a waiting caller goes on.
        if (!picture.isNull()) {
            assetImage_ = std::move(picture);
            showButton_->setEnabled(imageHasRAandDec());
        }
        if (onPictureAnswered) onPictureAnswered();
    });
}

bool ImageMetadataViewController::imageHasRAandDec() const
{
    const SkyObjectImage::Ptr record = skyObjectImage();
    double ra = 0, dec = 0;
    return record && record->getCenterRA_andDec(&ra, &dec);
}

void ImageMetadataViewController::showInSkyButtonTapped()
{
    const SkyObjectImage::Ptr record = skyObjectImage();
    ChartViewController* chart = ImagePlateSolve::currentChart();
    // Placing needs the record, an open chart and the decoded picture; with one missing the tap
    // does nothing.
    if (!record || !chart || assetImage_.isNull()) return;
    ImagePlateSolve::showRecordInSky(*chart, assetImage_, *record);
    // The chart is updated first, then the nearest enclosing stack goes back to its root, closing
    // the screens above it. Nothing here is touched after the pop. Without a stack the window
    // stays open.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* stack = dynamic_cast<ui::NavigationController*>(up)) {
            stack->popToRootViewController();
            return;
        }
}

// Goes back one screen in the nearest enclosing stack, where showing in the sky returns to the
// root; without a stack it closes the window.
void ImageMetadataViewController::doneTouched()
{
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* stack = dynamic_cast<ui::NavigationController*>(up)) {
            stack->popViewController();
            return;
        }
    window()->close();
}

}  // namespace app
