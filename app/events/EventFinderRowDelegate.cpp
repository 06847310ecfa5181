/*
 * Draws the rows of the events list and sets up a list view to use them. The view asks for a row's
 * size, then has it painted from the model's display, date, time, place and clock roles; nothing
 * is kept between calls. A row takes one of two layouts, picked by the clock role, and both end
 * with the disclosure arrow. Colours are looked up at each paint, so a repaint follows a change of
 * night vision.
 */
#include "EventFinderRowDelegate.h"

#include "AppTheme.h"
#include "EventsFinderModel.h"
#include "KVColor.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"

#include <QListView>
#include <QPainter>
#include <QPolygonF>

namespace events {

namespace {

constexpr int kMargin = 12;
constexpr int kClockSide = 18;
// The strip kept free of text at the right for the arrow.
constexpr int kAccessoryWidth = 28;

// The night colour is translucent, so the row must first be filled with the table colour.
QColor RowBackground() { return kit::AppTheme::isNightVision() ? QColor(90, 0, 0, 60) : kit::KVColor::white8(); }

QColor NameColour() { return kit::AppTheme::isNightVision() ? QColor::fromRgbF(0.9f, 0, 0) : QColor(Qt::white); }

QColor DetailColour() { return kit::AppTheme::isNightVision() ? QColor::fromRgbF(0.7f, 0, 0) : QColor(Qt::white); }

// A clock face with its hands at ten past ten.
void PaintClock(QPainter* painter, const QRectF& box, const QColor& colour)
{
    painter->setPen(QPen(colour, 1.6));
    painter->setBrush(Qt::NoBrush);
    // The inset of 1 keeps the outline, 0.8 to each side of its path, inside the box.
    painter->drawEllipse(box.adjusted(1, 1, -1, -1));
    const QPointF centre = box.center();
    painter->drawLine(centre, centre + QPointF(0, -box.height() * 0.33));
    painter->drawLine(centre, centre + QPointF(box.width() * 0.25, box.height() * 0.08));
}

void PaintDisclosure(QPainter* painter, const QRect& row, const QColor& colour)
{
    // The arrow spans 21 to 14 pixels left of the row's right edge, clear of the text, which stops
    // 40 before it.
    const QPointF centre(row.right() - kMargin - 6, row.center().y());
    painter->setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->drawPolyline(QPolygonF({centre + QPointF(-3, -7), centre + QPointF(4, 0), centre + QPointF(-3, 7)}));
}

}  // namespace

EventFinderRowDelegate::EventFinderRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void EventFinderRowDelegate::setUpListView(QListView* view, QAbstractItemModel* model)
{
    view->setModel(model);
    // The view does not own its delegate, so the parent given here is what deletes it.
    view->setItemDelegate(new EventFinderRowDelegate(view));
    // Holds only while sizeHint ignores the index and gives each row the same height.
    view->setUniformItemSizes(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, kit::KVTableView::tableBackgroundColor());
    view->setPalette(palette);
}

QSize EventFinderRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& /*index*/) const
{
    // The gap is part of the item's height; paint leaves it at the top in the table colour.
    return {option.rect.width(), kSectionGap + kRowHeight};
}

void EventFinderRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    // The painter is shared with the other rows, so its pen, font and hints are put back at the
    // end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(option.rect, kit::KVTableView::tableBackgroundColor());
    const QRect row = option.rect.adjusted(0, kSectionGap, 0, 0);
    painter->fillRect(row, RowBackground());
    if (option.state & QStyle::State_Selected) painter->fillRect(row, kit::KVTableViewCell::selectedBackgroundColor());

    const QColor name = NameColour(), detail = DetailColour();
    const int left = row.left() + kMargin;
    // In a row 320 wide starting at 0, text runs from 12 to 279, a width of 267.
    const int right = row.right() - kMargin - kAccessoryWidth;
    const int width = right - left;
    QFont nameFont = option.font;
    nameFont.setPixelSize(kit::KVTableViewCell::kTextPixelSize);
    nameFont.setBold(true);
    QFont detailFont = option.font;
    detailFont.setPixelSize(kit::KVTableViewCell::kDetailPixelSize);
    const QRect firstLine(left, row.top() + 8, width, 22), secondLine(left, row.top() + 34, width, 20);

    const QString date = index.data(EventsFinderModel::kDateRole).toString();
    const QString time = index.data(EventsFinderModel::kTimeRole).toString();
    const bool clock = index.data(EventsFinderModel::kClockIconRole).toBool();
    painter->setPen(name);
    painter->setFont(nameFont);
    // With a clock the name has the full width, date and time move below it, and the place is not
    // drawn.
    if (clock) {
        painter->drawText(
            firstLine, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(nameFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
        PaintClock(painter, QRectF(left, secondLine.center().y() - kClockSide / 2.0, kClockSide, kClockSide), detail);
        painter->setPen(detail);
        painter->setFont(detailFont);
        painter->drawText(secondLine.adjusted(kClockSide + 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          date + QStringLiteral("   ") + time);
    } else {
        // The date and time at the right, the name and the place at the left of them.
        const QFontMetrics metrics(detailFont);
        // Measured in the detail font they are drawn with. With a date of 70 and a time of 52 this
        // is 78, leaving 189 of 267 for both the name and the place.
        const int timesWidth = std::max(metrics.horizontalAdvance(date), metrics.horizontalAdvance(time)) + 8;
        painter->drawText(firstLine.adjusted(0, 0, -timesWidth, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(nameFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                            width - timesWidth));
        painter->setPen(detail);
        painter->setFont(detailFont);
        painter->drawText(secondLine.adjusted(0, 0, -timesWidth, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(index.data(EventsFinderModel::kBestLocationRole).toString(),
                                             Qt::ElideRight, width - timesWidth));
        // The uncut line rectangles are used here, so right alignment puts the text in the space
        // reserved above.
        painter->drawText(firstLine, Qt::AlignRight | Qt::AlignVCenter, date);
        painter->drawText(secondLine, Qt::AlignRight | Qt::AlignVCenter, time);
    }
    PaintDisclosure(painter, row, detail);
    painter->restore();
}

}  // namespace events
