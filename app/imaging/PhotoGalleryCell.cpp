/*
 * Paints one square cell of the photo gallery from the model's data roles: the picture, three
 * lines of text over a dark shade, and round marks for selected, favourite and missing pictures.
 * The order of painting matters, as each layer covers the one before it, and the rounded clip set
 * first trims them all. Night vision swaps in red and black colours and a tinted picture. The
 * painter is shared with the view, so its state is saved first and restored at the end.
 */
#include "PhotoGalleryCell.h"

#include "GalleryPictures.h"
#include "PhotoGalleryModel.h"

#include <AppTheme.h>

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace app {

namespace {

// A round badge with a white sign: the selection's tick, the favourite's heart, the missing
// picture's exclamation mark.
void PaintMark(QPainter& p, const QRectF& box, const QColor& fill, const QColor& sign, char kind)
{
    p.save();
    p.setOpacity(PhotoGalleryCell::kMarkAlpha);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(box);
    QPen pen(sign, box.width() / 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    const double r = box.width() / 2;
    if (kind == 'v') {
        QPainterPath tick;
        // Offsets are fractions of the radius, and y grows downwards, so the tick goes down to its
        // corner and then up to the right.
        tick.moveTo(c.x() - r * 0.45, c.y());
        tick.lineTo(c.x() - r * 0.1, c.y() + r * 0.35);
        tick.lineTo(c.x() + r * 0.45, c.y() - r * 0.35);
        p.drawPath(tick);
    } else if (kind == '!') {
        p.drawLine(QPointF(c.x(), c.y() - r * 0.5), QPointF(c.x(), c.y() + r * 0.1));
        // The round cap turns this single point into a dot as wide as the stroke.
        p.drawPoint(QPointF(c.x(), c.y() + r * 0.45));
    } else {
        QPainterPath heart;
        // Starts at the lower tip, curves up the left side to the notch and comes back down the
        // mirrored right side. The closed shape is filled without an outline.
        heart.moveTo(c.x(), c.y() + r * 0.5);
        heart.cubicTo(c.x() - r * 0.9, c.y() - r * 0.1, c.x() - r * 0.4, c.y() - r * 0.75, c.x(), c.y() - r * 0.25);
        heart.cubicTo(c.x() + r * 0.4, c.y() - r * 0.75, c.x() + r * 0.9, c.y() - r * 0.1, c.x(), c.y() + r * 0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(sign);
        p.drawPath(heart);
    }
    p.restore();
}

}  // namespace

QSize PhotoGalleryCell::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {side_, side_}; }

void PhotoGalleryCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool night = kit::AppTheme::isNightVision();
    const QRectF cell = QRectF(option.rect).adjusted(0, 0, -0.5, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(cell, kCornerRadius, kCornerRadius);
    painter->setClipPath(rounded);
    // This ground stays visible when the model gives no picture, and through transparent parts of
    // one.
    painter->fillRect(cell, night ? QColor(24, 0, 0) : QColor(40, 40, 48));

    QImage picture = index.data(Qt::DecorationRole).value<QImage>();
    if (!picture.isNull()) {
        if (night) picture = gallery::NightTinted(picture);
        // Fill the square, cutting what overflows.
        const QSizeF scaled = QSizeF(picture.size()).scaled(cell.size(), Qt::KeepAspectRatioByExpanding);
        // Centres the enlarged picture on the cell: 300 x 200 in a cell of 100 x 100 becomes 150 x
        // 100, and the clip cuts 25 from the left and right.
        const QRectF into(cell.center().x() - scaled.width() / 2, cell.center().y() - scaled.height() / 2,
                          scaled.width(), scaled.height());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(into, picture);
    }

    // The texts over a shade along the bottom.
    const QColor text = night ? QColor(200, 0, 0) : QColor(Qt::white);
    QFont font = option.font;
    // The text grows with the cell but stays at 9 pixels or more: a height of 132 gives 12, and 80
    // would give 7 and is raised to 9.
    font.setPixelSize(std::max(9, int(cell.height() / 11)));
    const int line = QFontMetrics(font).height();
    // Room for three lines with 3 pixels above and below; the text boxes below start at the same 3
    // pixels, so the two must change together.
    const QRectF shade(cell.left(), cell.bottom() - 3 * line - 6, cell.width(), 3 * line + 6);
    painter->fillRect(shade, QColor(0, 0, 0, 140));
    painter->setFont(font);
    painter->setPen(text);
    const QFontMetrics metrics(font);
    const QString lines[] = {index.data(Qt::DisplayRole).toString(), index.data(PhotoGalleryModel::DateRole).toString(),
                             index.data(PhotoGalleryModel::TimeRole).toString()};
    for (int i = 0; i < 3; ++i) {
        const QRectF box(shade.left() + 6, shade.top() + 3 + i * line, shade.width() - 12, line);
        // A line too long for its box is cut with an ellipsis at the right, keeping it inside the
        // side margins of 6.
        painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(lines[i], Qt::ElideRight, int(box.width())));
    }

    // A sixth of the cell's width, but at least 14. The tick sits at the right, the heart at the
    // left and the exclamation mark in the middle, so one cell can show all three.
    const double mark = std::max(14.0, cell.width() / 6);
    const QColor sign = night ? QColor(Qt::black) : QColor(Qt::white);
    if (option.state & QStyle::State_Selected)
        PaintMark(*painter, QRectF(cell.right() - mark - 6, cell.top() + 6, mark, mark),
                  night ? QColor(200, 0, 0) : kit::AppTheme::themeTintColor(), sign, 'v');
    if (index.data(PhotoGalleryModel::FavoriteRole).toBool())
        PaintMark(*painter, QRectF(cell.left() + 6, cell.top() + 6, mark, mark),
                  night ? QColor(200, 0, 0) : QColor(220, 40, 80), sign, 'h');
    if (index.data(PhotoGalleryModel::MissingRole).toBool())
        PaintMark(*painter, QRectF(cell.center().x() - mark / 2, cell.top() + 6, mark, mark),
                  night ? QColor(200, 0, 0) : QColor(230, 150, 0), sign, '!');
    painter->restore();
}

}  // namespace app
