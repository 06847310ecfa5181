/*
 * Arranges a label column, a value column and an optional clock button by hand from the cell's
 * current size. Changing the value or the clock runs layoutSubviews again, because the button
 * takes width from the value. Colours are read from the theme once, in the constructor, so a cell
 * keeps the look of the moment it was made.
 */
#include "ObjectInfoStyledTableViewCell.h"

#include "AppTheme.h"
#include "KVColor.h"
#include "KVUtility.h"

#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace info {

namespace {

void SetTextColor(QLabel* label, const QColor& color)
{
    // A widget's palette is handed out by const reference, so a copy is changed and set back;
    // QLabel draws its text in the WindowText role.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The clock of the time button, drawn in the theme's tint (from the bundle when it has one).
QIcon ClockIcon()
{
    QImage image = kit::KVUtility::imageNamed_ofType("Clock", "png");
    if (image.isNull()) {
        image = QImage(34, 34, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        // With a pen 3 wide the ring reaches from 1.5 to 32.5, inside the 34-pixel image.
        painter.drawEllipse(QRectF(3, 3, 28, 28));
        painter.drawLine(QPointF(17, 17), QPointF(17, 9));
        painter.drawLine(QPointF(17, 17), QPointF(23, 20));
        painter.end();
        // Set after drawing, so that the coordinates above count pixels; 34 pixels at ratio 2 then
        // show as 17 logical units.
        image.setDevicePixelRatio(2);
    }
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace

ObjectInfoStyledTableViewCell::ObjectInfoStyledTableViewCell(QWidget* parent)
    : KVTableViewCell(CellStyle::Default, parent)
{
    // Made in the body, the pointers null until then: a label's construction already lays out
    // the cell.
    labelTextLabel_ = new QLabel(contentView());
    // Created last on purpose: layoutSubviews tests this pointer alone, and once it is set the
    // other label exists too.
    mainTextLabel_ = new QLabel(contentView());
    setBackgroundColor(kit::KVColor::white8());
    setAccessoryType(kAccessoryNone);
    setSelectionStyle(SelectionStyle::None);
    labelTextLabel_->setObjectName("labelTextLabel");
    labelTextLabel_->setFont(labelTextFont());
    labelTextLabel_->setWordWrap(true);
    // Plain text keeps characters such as "<" in the data from being read as markup.
    labelTextLabel_->setTextFormat(Qt::PlainText);
    labelTextLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const bool night = kit::AppTheme::isNightVision();
    SetTextColor(labelTextLabel_, night ? QColor::fromRgbF(0.6f, 0, 0) : kit::KVColor::gray400());
    mainTextLabel_->setObjectName("mainTextLabel");
    mainTextLabel_->setFont(mainTextFont());
    mainTextLabel_->setWordWrap(true);
    mainTextLabel_->setTextFormat(Qt::PlainText);
    mainTextLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetTextColor(mainTextLabel_, night ? QColor::fromRgbF(0.9f, 0, 0) : QColor(Qt::white));
    // The base cell's own two labels give way to the pair made here.
    textLabel()->hide();
    detailTextLabel()->hide();
    layoutSubviews();
}

QFont ObjectInfoStyledTableViewCell::mainTextFont()
{
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont ObjectInfoStyledTableViewCell::labelTextFont()
{
    QFont font;
    font.setPixelSize(14);
    return font;
}

// Needs no new layout, since the label's rectangle depends on the cell's size and not on its text.
void ObjectInfoStyledTableViewCell::setLabelText(const QString& text) { labelTextLabel_->setText(text); }

void ObjectInfoStyledTableViewCell::setMainText(const QString& text)
{
    mainTextLabel_->setText(text);
    layoutSubviews();
}

// A button that is already there is kept, so filling the cell for one clock row after another does
// not build a new one each time.
void ObjectInfoStyledTableViewCell::setShowsClock(bool shows)
{
    if (shows && !accessoryButton_) {
        auto* button = new QToolButton;
        button->setObjectName("timeButton");
        button->setIcon(ClockIcon());
        button->setIconSize(QSize(kTimeButtonSize, kTimeButtonSize));
        button->setFixedSize(kTimeButtonSize, kTimeButtonSize);
        button->setAutoRaise(true);
        accessoryButton_ = button;
        setAccessoryView(button);
    } else if (!shows && accessoryButton_) {
        // Cleared together with the accessory view, so a row without a clock leaves no old button
        // to be measured.
        accessoryButton_ = nullptr;
        setAccessoryView(nullptr);
    }
    layoutSubviews();
}

void ObjectInfoStyledTableViewCell::layoutSubviews()
{
    KVTableViewCell::layoutSubviews();
    if (!mainTextLabel_) return;
    int right = width();
    if (QWidget* accessory = accessoryView()) {
        // Moved before its x is read for the text's right edge. In a cell 320 wide, a button 30
        // wide lands at x = 282 and the content ends at 280.
        accessory->move(width() - accessory->width() - 8, (height() - accessory->height()) / 2);
        right = accessory->x() - 2;
    }
    contentView()->setGeometry(0, 0, right, height());
    labelTextLabel_->setGeometry(kValueMargin, 8, kLabelColumnWidth - kValueMargin - 4, height() - 16);
    // What remains after the label column and a gap of 4 goes to the value; in a very narrow cell
    // the width stays at 10 instead of going negative.
    mainTextLabel_->setGeometry(kLabelColumnWidth, 8, std::max(10, right - kLabelColumnWidth - 4), height() - 16);
}

}  // namespace info
