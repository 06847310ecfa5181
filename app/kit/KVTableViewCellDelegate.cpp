#include "KVTableViewCellDelegate.h"

#include "AppTheme.h"
#include "KitArtwork.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "Sizing.h"

#include <QPainter>

namespace kit {

namespace {

// The accessory marks in both looks, made once per theme and kept.
const QImage& AccessoryImage(int type, bool night)
{
    static QImage images[2][2];
    QImage& image = images[type == KVTableViewCell::kCheckmark ? 1 : 0][night ? 1 : 0];
    if (image.isNull()) {
        const QImage plain = KitArtwork::imageNamed(type == KVTableViewCell::kCheckmark ? "Checkmark" : "Disclosure");
        const QColor mark = type == KVTableViewCell::kCheckmark ? QColor(255, 0, 0) : QColor::fromRgbF(0.8f, 0, 0);
        image = night ? Sizing::tintedImageUsingColor(plain, mark) : plain;
    }
    return image;
}

}  // namespace

KVTableViewCellDelegate::KVTableViewCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void KVTableViewCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    ++rowsPainted_;
    const bool night = AppTheme::isNightVision();
    const QRect rect = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const QColor background = night ? QColor(Qt::black) : KVTableViewCell::backgroundColor();
    painter->fillRect(rect, selected
                                ? (night ? QColor::fromRgbF(0.5f, 0, 0) : KVTableViewCell::selectedBackgroundColor())
                                : background);
    painter->fillRect(QRect(rect.left() + 16, rect.bottom(), rect.width() - 16, 1), KVTableView::tableSeparatorColor());

    int right = rect.right() - 16;
    const int accessory = index.data(kAccessoryRole).toInt();
    if (accessory == KVTableViewCell::kDisclosureIndicator || accessory == KVTableViewCell::kCheckmark) {
        painter->drawImage(QRectF(right - 16, rect.center().y() - 8, 16, 16), AccessoryImage(accessory, night));
        right -= 24;
    }
    const QString detail = index.data(kDetailRole).toString();
    const QColor textColor = selected ? (night ? QColor(Qt::black) : QColor(Qt::white)) : KVTableViewCell::textColor();
    if (!detail.isEmpty()) {
        QFont detailFont = option.font;
        detailFont.setPixelSize(13);
        painter->setFont(detailFont);
        painter->setPen(selected ? textColor : KVTableViewCell::detailTextColor());
        const int width = painter->fontMetrics().horizontalAdvance(detail);
        painter->drawText(QRect(right - width, rect.top(), width, rect.height()), Qt::AlignVCenter, detail);
        right -= width + 8;
    }

    const QString text = index.data(Qt::DisplayRole).toString();
    QRect textRect(rect.left() + 16, rect.top(), std::max(0, right - rect.left() - 16), rect.height());
    painter->setPen(textColor);
    QFont font = option.font;
    font.setPixelSize(KVTableViewCell::kTextPixelSize);
    painter->setFont(font);
    const auto match = KVTableView::matchRange(text, searchText_);
    if (!match) {
        painter->drawText(textRect, Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
        return;
    }
    // Three runs: before, the match (bold, 2 points larger, highlight colour), after.
    QFont bold = font;
    bold.setBold(true);
    bold.setPixelSize(font.pixelSize() + 2);
    const QString runs[3] = {text.left(match->first), text.mid(match->first, match->second),
                             text.mid(match->first + match->second)};
    int x = textRect.left();
    for (int i = 0; i < 3 && x < textRect.right(); ++i) {
        painter->setFont(i == 1 ? bold : font);
        painter->setPen(i == 1 && !selected ? AppTheme::themeHighlightColor() : textColor);
        const int width = painter->fontMetrics().horizontalAdvance(runs[i]);
        painter->drawText(QRect(x, textRect.top(), textRect.right() - x, textRect.height()), Qt::AlignVCenter, runs[i]);
        x += width;
    }
}

QSize KVTableViewCellDelegate::sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) const
{
    return {320, KVTableViewCell::kRowHeight};
}

}  // namespace kit
