#include "ToolbarOrderViewController.h"

#include "AppTheme.h"
#include "ChartArtwork.h"
#include "Localized.h"
#include "ToolbarTags.h"
#include "ZenitharaAppDelegate.h"

#include <QAbstractItemModel>
#include <QListWidget>
#include <QVBoxLayout>

#include <cstdlib>

namespace app {

ToolbarOrderViewController::ToolbarOrderViewController(ZenitharaAppDelegate& delegate, QWidget* parent)
    : kit::KVViewController(parent), delegate_(delegate), table_(new QListWidget(this))
{
    setWindowTitle(Localized("Configure Toolbar"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    table_->setIconSize(QSize(24, 24));
    // The rows can be dragged at once, as the reorder handles show from the start.
    table_->setDragDropMode(QAbstractItemView::InternalMove);
    table_->setDefaultDropAction(Qt::MoveAction);
    connect(table_->model(), &QAbstractItemModel::rowsMoved, this, [this] {
        takeOrderFromTable();
        if (onOrderChanged) onOrderChanged();
    });
    reload();
}

void ToolbarOrderViewController::reload()
{
    table_->clear();
    const QColor nightRed = QColor::fromRgbF(0.8f, 0.0f, 0.0f, 1.0f);
    for (int entry : delegate_.toolbarIconTags()) {
        auto* item = new QListWidgetItem(table_);
        item->setData(Qt::UserRole, entry);
        // A tag the toolbar does not know shows as an empty row.
        if (const ToolbarTag* tag = FindToolbarTag(std::abs(entry))) {
            item->setText(Localized(tag->title));
            QImage image = ChartArtwork::imageNamed(tag->image, 24);
            image = kit::AppTheme::isNightVision() ? ChartArtwork::tinted(image, nightRed)
                                                   : ChartArtwork::tinted(image, kit::AppTheme::defaultTintColor());
            item->setIcon(QIcon(QPixmap::fromImage(image)));
        }
    }
}

void ToolbarOrderViewController::takeOrderFromTable()
{
    std::vector<int> order;
    for (int row = 0; row < table_->count(); ++row) order.push_back(table_->item(row)->data(Qt::UserRole).toInt());
    delegate_.setToolbarIconTags(std::move(order));
}

void ToolbarOrderViewController::moveRow(int from, int to)
{
    if (from < 0 || from >= table_->count() || to < 0 || to >= table_->count() || from == to) return;
    QListWidgetItem* item = table_->takeItem(from);
    table_->insertItem(to, item);
    takeOrderFromTable();
    if (onOrderChanged) onOrderChanged();
}

void ToolbarOrderViewController::hideEvent(QHideEvent* event)
{
    kit::KVViewController::hideEvent(event);
    delegate_.saveToolbarIconOrdering();
}

}  // namespace app
