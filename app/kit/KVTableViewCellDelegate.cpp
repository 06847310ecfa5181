/*
 * Draws one table row straight onto the view's painter. The painting method fills the background
 * and separator, then keeps a left and a right edge that close in on each other as subclass
 * controls, accessory, image and detail claim their space. The text goes into what remains,
 * through a helper that splits it around the search match. The order of these steps is therefore
 * the layout: moving one changes the room left for those after it. Apart from the style flag, the
 * search text and a paint counter, the only state kept between rows is a set of accessory images.
 */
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
    // The first index picks checkmark or disclosure, the second night or standard, so a disclosure
    // mark at night is images[0][1]. A null image marks a slot not filled yet. The night tints are
    // fixed colours, so a theme change does not make the kept images stale. The array is static,
    // so the returned reference outlives the call.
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
    // A selected (pressed) row in night vision is a dim red with bright red text, not a red bar.
    painter->fillRect(rect, selected ? (night ? KVTableViewCell::nightSelectedBackgroundColor()
                                              : KVTableViewCell::selectedBackgroundColor())
                                     : background);
    // The line covers the bottom pixel row from 16 pixels in to the right edge. It lies over the
    // selection fill as well, because it is drawn after it.
    painter->fillRect(QRect(rect.left() + 16, rect.bottom(), rect.width() - 16, 1), KVTableView::tableSeparatorColor());

    // For a row 320 wide and 44 high at the origin, right starts at 319 - 16 = 303. A disclosure
    // mark then covers x 287 to 303 from y 13, and right drops to 279, which leaves a gap of 8
    // before the detail or text.
    int right = rect.right() - 16;
    if (const int trailing = trailingWidth(index); trailing > 0) {
        // The painter is not saved around this call, so a subclass that changes its clip or
        // transform must restore them. Pen and font may be left changed, as they are set again
        // before each text below.
        paintTrailing(painter, QRect(right - trailing, rect.top(), trailing, rect.height()), index);
        right -= trailing + 8;
    }
    const int accessory = index.data(kAccessoryRole).toInt();
    if (accessory == KVTableViewCell::kDisclosureIndicator || accessory == KVTableViewCell::kCheckmark) {
        painter->drawImage(QRectF(right - 16, rect.center().y() - 8, 16, 16), AccessoryImage(accessory, night));
        right -= 24;
    }
    int left = rect.left() + 16;
    const QVariant decoration = index.data(Qt::DecorationRole);
    // Without a usable decoration the pixmap stays null and the text starts at the 16 pixel
    // margin.
    const QPixmap image = decoration.canConvert<QPixmap>() ? decoration.value<QPixmap>() : QPixmap();
    if (!image.isNull()) {
        // The logical size keeps high-density images at their intended size: 56 by 56 pixels at
        // ratio 2 are drawn 28 by 28, and left moves from 16 to 56. The source rectangle stays in
        // device pixels.
        const QSizeF size = image.deviceIndependentSize();
        painter->drawPixmap(QRectF(left, rect.top() + (rect.height() - size.height()) / 2, size.width(), size.height()),
                            image, QRectF(image.rect()));
        left += int(size.width()) + 12;
    }
    const QString detail = index.data(kDetailRole).toString();
    const QString text = index.data(Qt::DisplayRole).toString();
    // A row may give its own text colour (an entry that no longer resolves reads orange).
    const QVariant ownColor = index.data(Qt::ForegroundRole);
    // Selection outranks the model's own colour, which counts only on unselected rows.
    const QColor textColor = selected ? (night ? KVTableViewCell::textColor() : QColor(Qt::white))
                             : ownColor.canConvert<QColor>() ? ownColor.value<QColor>()
                                                             : KVTableViewCell::textColor();
    QFont detailFont = option.font;
    detailFont.setPixelSize(KVTableViewCell::kDetailPixelSize);
    const QColor detailColor = selected ? textColor : KVTableViewCell::detailTextColor();
    if (subtitleStyle_) {
        // The text in the upper half, the detail in the lower, as a subtitle cell lays its labels.
        const int width = std::max(0, right - left);
        // In a 44 pixel row half is 22, so the detail gets 20 pixels starting at 22 and the text
        // 22 pixels starting at 2.
        const int half = rect.height() / 2;
        if (!detail.isEmpty()) {
            painter->setFont(detailFont);
            painter->setPen(detailColor);
            painter->drawText(QRect(left, rect.top() + half, width, half - 2), Qt::AlignVCenter,
                              painter->fontMetrics().elidedText(detail, Qt::ElideRight, width));
        }
        paintText(painter, option, text, QRect(left, rect.top() + 2, width, half), textColor, selected);
        return;
    }
    if (!detail.isEmpty()) {
        painter->setFont(detailFont);
        painter->setPen(detailColor);
        // The detail takes its natural width first and the text gets the rest. With right at 279,
        // a detail 40 wide starts at 239 and the text must end by 231. The width is measured after
        // the detail font is set, since the metrics follow the painter's current font.
        const int width = painter->fontMetrics().horizontalAdvance(detail);
        painter->drawText(QRect(right - width, rect.top(), width, rect.height()), Qt::AlignVCenter, detail);
        right -= width + 8;
    }
    paintText(painter, option, text, QRect(left, rect.top(), std::max(0, right - left), rect.height()), textColor,
              selected);
}

void KVTableViewCellDelegate::paintText(QPainter* painter, const QStyleOptionViewItem& option, const QString& text,
                                        const QRect& textRect, const QColor& textColor, bool selected) const
{
    painter->setPen(textColor);
    QFont font = option.font;
    font.setPixelSize(KVTableViewCell::kTextPixelSize);
    painter->setFont(font);
    // The match is used as a start and a length. For "Mars Rover" with a match of 5 and 5, the
    // runs are "Mars ", "Rover" and an empty one. Without a match the whole text is drawn once and
    // elided.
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
    // Each run starts where the one before ended and may reach to the right edge, so a long row
    // with a match is cut there instead of elided. Runs that would start at or past the edge are
    // skipped.
    for (int i = 0; i < 3 && x < textRect.right(); ++i) {
        painter->setFont(i == 1 ? bold : font);
        // On a selected row the match keeps the row's text colour and stands out by weight and
        // size alone.
        painter->setPen(i == 1 && !selected ? AppTheme::themeHighlightColor() : textColor);
        const int width = painter->fontMetrics().horizontalAdvance(runs[i]);
        painter->drawText(QRect(x, textRect.top(), textRect.right() - x, textRect.height()), Qt::AlignVCenter, runs[i]);
        x += width;
    }
}

// With zero the row is laid out without a trailing part and paintTrailing is not called, so a
// subclass has to override both.
int KVTableViewCellDelegate::trailingWidth(const QModelIndex& /*index*/) const { return 0; }

void KVTableViewCellDelegate::paintTrailing(QPainter* /*painter*/, const QRect& /*rect*/,
                                            const QModelIndex& /*index*/) const
{}

// The hint ignores the row's content, so the layout in paint has to fit the fixed height.
QSize KVTableViewCellDelegate::sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) const
{
    return {320, KVTableViewCell::kRowHeight};
}

}  // namespace kit
