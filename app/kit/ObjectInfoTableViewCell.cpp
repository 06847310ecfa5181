/*
 * Lays out two wrapping labels side by side and sizes the row from their text. MeasuredHeight
 * serves both sizeHint and layoutSubviews. Each text setter lays the row out again, and an
 * accessory narrows the content view and with it the value's column.
 */
#include "ObjectInfoTableViewCell.h"

#include "AppTheme.h"

#include <QFontMetricsF>
#include <QLabel>

#include <cmath>

namespace kit {

namespace {

QLabel* MakeLabel(QWidget* parent, const QColor& color, Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setAlignment(alignment | Qt::AlignTop);
    QFont font("Helvetica Neue");
    font.setPixelSize(int(ObjectInfoTableViewCell::fontSize()));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

double MeasuredHeight(const QLabel* label, double width)
{
    // The 400 only bounds the layout rectangle: longer text gives a taller box, which is returned
    // in full. The height is rounded up so that a fraction of a line survives the later cast to
    // int.
    const QRectF box = QFontMetricsF(label->font())
                           .boundingRect(QRectF(0, 0, width, 400), Qt::TextWordWrap | Qt::AlignLeft, label->text());
    return std::ceil(box.height());
}

}  // namespace

ObjectInfoTableViewCell::ObjectInfoTableViewCell(QWidget* parent) : KVTableViewCell(CellStyle::Default, parent)
{
    // Both colours come from the base cell's own labels, so the row follows its detail and main
    // text colours.
    label_ = MakeLabel(contentView(), detailTextLabel()->palette().color(QPalette::WindowText), Qt::AlignRight);
    label_->setProperty("tag", kLabelTag);
    main_ = MakeLabel(contentView(), textLabel()->palette().color(QPalette::WindowText), Qt::AlignLeft);
    main_->setProperty("tag", kMainTag);
    setBackgroundColor(backgroundColor());
    layoutSubviews();
}

QColor ObjectInfoTableViewCell::backgroundColor()
{
    return AppTheme::isNightVision() ? QColor(Qt::black) : KVTableViewCell::backgroundColor();
}

void ObjectInfoTableViewCell::setLabelText(const QString& text)
{
    label_->setText(text);
    layoutSubviews();
}

void ObjectInfoTableViewCell::setMainText(const QString& text)
{
    main_->setText(text);
    layoutSubviews();
}

void ObjectInfoTableViewCell::prepareForReuse()
{
    setLabelText({});
    setMainText({});
    setAccessoryView(nullptr);
}

QSize ObjectInfoTableViewCell::sizeHint() const
{
    if (!label_) return KVTableViewCell::sizeHint();
    // The 30 is three 10-point gaps: left of the label, between the columns and right of the
    // value. A 320-point row leaves the value 320 - 160 - 30 = 130 points. The 10 added to the
    // height is 5 above and 5 below.
    const double w = std::max(40, width() - 160 - 30);
    const double h = std::max(MeasuredHeight(label_, 160), MeasuredHeight(main_, w)) + 10;
    return {320, int(std::max<double>(kRowHeight, h))};
}

void ObjectInfoTableViewCell::layoutSubviews()
{
    KVTableViewCell::layoutSubviews();
    if (!label_) return;
    // The accessory is set 2 points from the right edge and the content view ends where it starts,
    // so the value wraps before reaching it.
    if (QWidget* accessory = accessoryView()) {
        QRect frame = accessory->geometry();
        frame.moveLeft(width() - frame.width() - 2);
        accessory->setGeometry(frame);
        contentView()->setGeometry(0, 0, frame.left(), height());
    }
    label_->setGeometry(10, 5, 160, int(MeasuredHeight(label_, 160)));
    const double w = contentView()->width() - 160 - 30;
    main_->setGeometry(180, 5, int(w), int(MeasuredHeight(main_, w)));
}

}  // namespace kit
