/*
 * Turns a fixed table of titles, icons and screen keys into a clickable list with a close button
 * above it. The constructor fills the model once, using the same row lookups that callers can use,
 * and a click turns the row back into a key for the screen directory. Since the model is not
 * filled again, a change of night vision or of a screen's availability shows only in a newly made
 * menu. Row numbers outside the table give empty results.
 */
#include "ObserveMenuController.h"

#include "AppTheme.h"
#include "ChartArtwork.h"
#include "Localized.h"
#include "ScreenDirectory.h"

#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace app {

namespace {

// The title doubles as the translation key. The image is null for a row whose picture is drawn in
// code.
struct Row {
    const char* title;
    const char* image;
    const char* key;
};

// The index is the row number on screen. The row without an image has to stay last, because
// imageForRow picks the drawn symbol by that position. With fewer entries than kRowCount this
// would still compile and leave null titles and keys at the end.
constexpr Row kRows[ObserveMenuController::kRowCount] = {
    {"Event Finder", "v7-Events", "eventsFinder"},
    {"Planner", "v7-Planner", "planner"},
    {"Observing Lists", "v7-Observing-lists", "observingLists"},
    {"Observations", "v7-Observations", "observations"},
    {"Observing Sessions", "v7-Sessions", "observingSessions"},
    {"Observing Sites", "v7-Observing-sites", "observingSites"},
    {"Scope Display", "v7-Scope-display", "scopeDisplay"},
    {"Telescope Mount Configuration", "v7-Telescope", "telescopeMountConfiguration"},
    {"My Equipment", "v7-Equipment", "myEquipment"},
    {"Special Events", "EclipseIcon", "specialEvents"},
    {"Observing Conditions", nullptr, "observingConditions"},
};

// The weather symbol of the last row: a crescent behind a cloud, drawn in its own colours.
QImage WeatherSymbol()
{
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 220, 120));
    // Painted first, so the cloud covers its lower part: the disc reaches from 2 to 12 down, and
    // the cloud's larger ellipse begins at 7.
    p.drawEllipse(QRectF(11, 2, 10, 10));
    p.setBrush(QColor(200, 205, 215));
    p.drawEllipse(QRectF(3, 9, 10, 8));
    p.drawEllipse(QRectF(9, 7, 11, 10));
    p.drawRect(QRectF(6, 13, 12, 4));
    return image;
}

}  // namespace

ObserveMenuController::ObserveMenuController(QWidget* parent) : QWidget(parent), mainTable_(new QListView(this))
{
    setWindowTitle(Localized("Observe"));
    auto* layout = new QVBoxLayout(this);
    auto* close = new QPushButton(this);
    close->setIcon(QIcon(QPixmap::fromImage(
        ChartArtwork::tinted(ChartArtwork::imageNamed("v7-Close-outlined", 24), kit::AppTheme::defaultTintColor()))));
    close->setFlat(true);
    layout->addWidget(close, 0, Qt::AlignRight);
    layout->addWidget(mainTable_);
    mainTable_->setIconSize(QSize(24, 24));
    mainTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not own its model, so the model is made a child of the view to be deleted with
    // it.
    auto* rows = new QStandardItemModel(mainTable_);
    const ScreenDirectory& directory = ScreenDirectory::shared();
    for (int row = 0; row < kRowCount; ++row) {
        // The row's own image also for a disabled row (Qt would grey it, which night vision forbids).
        const QPixmap image = QPixmap::fromImage(imageForRow(row));
        QIcon icon(image);
        icon.addPixmap(image, QIcon::Disabled);
        auto* item = new QStandardItem(icon, labelForRow(row));
        // These flags include the enabled one, so they have to be set before an unavailable row is
        // disabled below.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
        if (!directory.isAvailable(kRows[row].key)) {
            item->setEnabled(false);
            item->setToolTip(ScreenDirectory::unavailableTooltip(labelForRow(row)));
        }
        rows->appendRow(item);
    }
    mainTable_->setModel(rows);
    connect(close, &QPushButton::clicked, this, [this] {
        if (onClose) onClose();
    });
    connect(mainTable_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        const int row = index.row();
        // Keeps the row from staying highlighted after its screen is opened.
        mainTable_->clearSelection();
        ScreenDirectory::shared().open(screenKeyForRow(row), this);
    });
}

QString ObserveMenuController::labelForRow(int row) const
{
    return row >= 0 && row < kRowCount ? Localized(kRows[row].title) : QString();
}

QString ObserveMenuController::imageNameForRow(int row) const
{
    return row >= 0 && row < kRowCount && kRows[row].image ? QString(kRows[row].image) : QString();
}

QImage ObserveMenuController::imageForRow(int row) const
{
    // The weather symbol keeps its own colours by day; night vision allows nothing but red, and
    // its filled shapes no brighter than the darkest text.
    if (row == kRowCount - 1)
        return kit::AppTheme::isNightVision() ? ChartArtwork::tinted(WeatherSymbol(), QColor::fromRgbF(0.4f, 0, 0))
                                              : WeatherSymbol();
    const QString name = imageNameForRow(row);
    // Each row before the last names an image, so an empty name means a row outside the table; the
    // result is then a null image.
    if (name.isEmpty()) return {};
    QImage image = ChartArtwork::imageNamed(name, 24);
    if (kit::AppTheme::isNightVision()) image = ChartArtwork::tinted(image, kit::AppTheme::defaultTintColor());
    return image;
}

// Gives an empty string, not null, for a row outside the table. The pointers are to literals and
// stay valid.
const char* ObserveMenuController::screenKeyForRow(int row)
{
    return row >= 0 && row < kRowCount ? kRows[row].key : "";
}

}  // namespace app
