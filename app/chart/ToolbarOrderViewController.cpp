#include "ToolbarOrderViewController.h"

#include "AppTheme.h"
#include "ChartArtwork.h"
#include "KVReorderListModel.h"
#include "Localized.h"
#include "ToolbarTags.h"
#include "ZenitharaAppDelegate.h"

#include <QListView>
#include <QVBoxLayout>

#include <cstdlib>

namespace app {

ToolbarOrderViewController::ToolbarOrderViewController(ZenitharaAppDelegate& delegate, QWidget* parent)
    : kit::KVViewController(parent),
      delegate_(delegate),
      table_(new QListView(this)),
      rows_(new kit::KVReorderListModel(this))
{
    setWindowTitle(Localized("Configure Toolbar"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    table_->setModel(rows_);
    table_->setIconSize(QSize(24, 24));
    // The rows can be dragged at once, as the reorder handles show from the start.
    table_->setDragDropMode(QAbstractItemView::InternalMove);
    table_->setDefaultDropAction(Qt::MoveAction);
    connect(rows_, &QAbstractItemModel::rowsMoved, this, [this] {
        takeOrderFromTable();
        if (onOrderChanged) onOrderChanged();
    });
    reload();
}

void ToolbarOrderViewController::reload()
{
    const QColor nightRed = QColor::fromRgbF(0.8f, 0.0f, 0.0f, 1.0f);
    QList<kit::KVReorderListModel::Row> rows;
    for (int entry : delegate_.toolbarIconTags()) {
        kit::KVReorderListModel::Row row{{}, {}, entry};
        // A tag the toolbar does not know shows as an empty row.
        if (const ToolbarTag* tag = FindToolbarTag(std::abs(entry))) {
            row.title = Localized(tag->title);
            QImage image = ChartArtwork::imageNamed(tag->image, 24);
            image = kit::AppTheme::isNightVision() ? ChartArtwork::tinted(image, nightRed)
                                                   : ChartArtwork::tinted(image, kit::AppTheme::defaultTintColor());
            row.icon = QIcon(QPixmap::fromImage(image));
        }
        rows.push_back(std::move(row));
    }
    rows_->setRows(std::move(rows));
}

void ToolbarOrderViewController::takeOrderFromTable()
{
    std::vector<int> order;
    for (const QVariant& key : rows_->keys()) order.push_back(key.toInt());
    delegate_.setToolbarIconTags(std::move(order));
}

void ToolbarOrderViewController::moveRow(int from, int to)
{
    const int count = rows_->rowCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
    // The row lands at to (moving down, that is before the row after to); the model's move
    // signal takes the order.
    rows_->moveRows({}, from, 1, {}, to > from ? to + 1 : to);
}

void ToolbarOrderViewController::hideEvent(QHideEvent* event)
{
    kit::KVViewController::hideEvent(event);
    delegate_.saveToolbarIconOrdering();
}

}  // namespace app
