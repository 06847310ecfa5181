#include "SkyObjectResultDelegate.h"

#include "AppTheme.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "SkyObjectResultsModel.h"

#include <QListView>
#include <QPainter>

namespace info {

SkyObjectResultDelegate::SkyObjectResultDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void SkyObjectResultDelegate::setUpListView(QListView* view, QAbstractItemModel* model)
{
    view->setModel(model);
    view->setItemDelegate(new SkyObjectResultDelegate(view));
    view->setUniformItemSizes(true);
    view->setFrameShape(QFrame::NoFrame);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, kit::KVTableView::tableBackgroundColor());
    view->setPalette(palette);
}

QSize SkyObjectResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& /*index*/) const
{
    return {option.rect.width(), kRowHeight};
}

void SkyObjectResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const bool night = kit::AppTheme::isNightVision();
    const QRect rect = option.rect;
    painter->save();
    painter->fillRect(rect, option.state & QStyle::State_Selected ? kit::KVTableViewCell::selectedBackgroundColor()
                                                                  : kit::KVTableViewCell::backgroundColor());
    const QImage icon = index.data(SkyObjectResultsModel::kIconRole).value<QImage>();
    const int left = rect.left() + 12;
    if (!icon.isNull())
        painter->drawImage(QRect(left, rect.top() + (rect.height() - kIconSize) / 2, kIconSize, kIconSize), icon);
    const bool above = index.data(SkyObjectResultsModel::kAboveHorizonRole).toBool();
    painter->setOpacity(above ? 1.0 : kBelowHorizonOpacity);
    const QColor text = night ? QColor::fromRgbF(0.9f, 0, 0) : QColor(Qt::white);
    const QColor detail = night ? QColor::fromRgbF(0.6f, 0, 0) : kit::KVTableViewCell::detailTextColor();
    const int x = left + kIconSize + 12;
    const int width = rect.right() - x - 12;
    QFont nameFont = option.font;
    nameFont.setPixelSize(kit::KVTableViewCell::kTextPixelSize);
    nameFont.setBold(true);
    painter->setFont(nameFont);
    painter->setPen(text);
    painter->drawText(QRect(x, rect.top() + 4, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    QFont detailFont = option.font;
    detailFont.setPixelSize(kit::KVTableViewCell::kDetailPixelSize);
    painter->setFont(detailFont);
    painter->setPen(detail);
    painter->drawText(QRect(x, rect.top() + 24, width, 17), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(SkyObjectResultsModel::kDetailRole).toString());
    painter->drawText(QRect(x, rect.top() + 41, width, 17), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(SkyObjectResultsModel::kRiseSetRole).toString());
    painter->setOpacity(1.0);
    painter->setPen(kit::KVTableViewCell::selectedBackgroundColor());
    painter->drawLine(rect.bottomLeft() + QPoint(x, 0), rect.bottomRight());
    painter->restore();
}

}  // namespace info
