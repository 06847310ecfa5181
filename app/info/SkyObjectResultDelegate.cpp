/*
 * Draws list rows straight from model roles, with no widget per row. setUpListView joins a view,
 * its model and a new delegate; the view then asks sizeHint for the row size and calls paint for
 * each row it shows. paint reads the icon, texts, horizon flag, colour and accessory through
 * index.data, so a model that leaves a role unanswered gets the default look. Painter state is
 * changed freely on the way, in paintAccessory too, and put back by one save and restore pair.
 */
#include "SkyObjectResultDelegate.h"

#include "AppTheme.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "SkyObjectResultsModel.h"

#include <QListView>
#include <QPainter>
#include <QPolygonF>

namespace info {

namespace {

// Taken off the text width when a mark is shown. The texts then end 12 + 32 = 44 points before the
// right edge and the mark's square starts 36 before it, which leaves 8 points between them.
constexpr int kAccessoryWidth = 32;

// The accessory in a 24-point square at the row's right end, in the row's text colour.
void paintAccessory(QPainter* painter, const QRect& row, int accessory, const QColor& colour)
{
    const QRectF box(row.right() - 12 - 24, row.center().y() - 12, 24, 24);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    switch (accessory) {
    case SkyObjectResultDelegate::kDisclosure:
        painter->drawPolyline(
            QPolygonF({box.center() + QPointF(-3, -7), box.center() + QPointF(4, 0), box.center() + QPointF(-3, 7)}));
        break;
    case SkyObjectResultDelegate::kCheckmark:
        painter->drawPolyline(
            QPolygonF({box.center() + QPointF(-8, 0), box.center() + QPointF(-3, 6), box.center() + QPointF(8, -7)}));
        break;
    case SkyObjectResultDelegate::kSelectedVisible:
    case SkyObjectResultDelegate::kSelectedNotVisible:
        // The chart's selection mark: a ring with a dot, the dot left out below the horizon.
        painter->drawEllipse(box.adjusted(3, 3, -3, -3));
        // The brush is set only after the ring is drawn; set earlier, it would fill the ring and
        // hide the dot.
        if (accessory == SkyObjectResultDelegate::kSelectedVisible) {
            painter->setBrush(colour);
            painter->drawEllipse(box.center(), 3, 3);
        }
        break;
    default: break;
    }
}

}  // namespace

SkyObjectResultDelegate::SkyObjectResultDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void SkyObjectResultDelegate::setUpListView(QListView* view, QAbstractItemModel* model)
{
    view->setModel(model);
    // A view does not own its delegate, so the view is made the parent and deletes it.
    view->setItemDelegate(new SkyObjectResultDelegate(view));
    // Holds because sizeHint gives one height for every row; rows of differing height would need
    // this off.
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
    // Drawn before the opacity changes, so the icon keeps full strength below the horizon. It sits
    // (62 - 40) / 2 = 11 points from the top.
    if (!icon.isNull())
        painter->drawImage(QRect(left, rect.top() + (rect.height() - kIconSize) / 2, kIconSize, kIconSize), icon);
    const bool above = index.data(SkyObjectResultsModel::kAboveHorizonRole).toBool();
    painter->setOpacity(above ? 1.0 : kBelowHorizonOpacity);
    // The row's own colour wins even in night vision; an invalid variant means the model has none.
    const QVariant ownColour = index.data(kTextColorRole);
    const QColor text = ownColour.isValid() ? ownColour.value<QColor>()
                        : night             ? QColor::fromRgbF(0.9f, 0, 0)
                                            : QColor(Qt::white);
    const QColor detail = night ? QColor::fromRgbF(0.6f, 0, 0) : kit::KVTableViewCell::detailTextColor();
    // The icon's room is kept even when there is no icon, so the names stay aligned.
    const int x = left + kIconSize + 12;
    // A missing value converts to 0, which is kNoAccessory.
    const int accessory = index.data(kAccessoryRole).toInt();
    // For a row 400 wide starting at 0, right() is 399 and x is 64, so the texts get 323 points,
    // or 291 beside a mark.
    const int width = rect.right() - x - 12 - (accessory != kNoAccessory ? kAccessoryWidth : 0);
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
    // The fading is for the three texts only; the mark and the separator are drawn at full
    // strength.
    painter->setOpacity(1.0);
    if (accessory != kNoAccessory) paintAccessory(painter, rect, accessory, text);
    painter->setPen(kit::KVTableViewCell::selectedBackgroundColor());
    painter->drawLine(rect.bottomLeft() + QPoint(x, 0), rect.bottomRight());
    painter->restore();
}

}  // namespace info
