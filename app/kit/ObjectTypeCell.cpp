/*
 * Paints a checkable rounded tile from three stored colours, with a child label drawing the name
 * on top. setupCategory copies the category's name and selection and picks the colours, and
 * paintEvent just uses them, so a change of theme or selection shows only after another
 * setupCategory call.
 */
#include "ObjectTypeCell.h"

#include "AppTheme.h"
#include "CategoryInformation.h"
#include "KitAccessibility.h"
#include "KVColor.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace kit {

namespace {

constexpr int kHorizontalPadding = 12;
constexpr int kVerticalPadding = 6;

QColor DarkGray() { return QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3); }
// Night vision shows nothing but red: the dark red's red component alone.
QColor NightDarkRed() { return QColor(KVColor::red700().red(), 0, 0); }

}  // namespace

ObjectTypeCell::ObjectTypeCell(QWidget* parent) : QAbstractButton(parent), objectTypeLabel_(new QLabel(this))
{
    setObjectName(QString::fromLatin1(kReuseIdentifier));
    setFocusPolicy(Qt::TabFocus);
    objectTypeLabel_->setAlignment(Qt::AlignCenter);
    // Mouse events pass through the label to the button, so a press on the name counts as a press
    // on the tile.
    objectTypeLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = objectTypeLabel_->font();
    font.setPixelSize(14);
    objectTypeLabel_->setFont(font);
    border_ = DarkGray();
}

void ObjectTypeCell::setupCategory(const CategoryInformation& category)
{
    objectTypeLabel_->setText(category.name());
    // The button's own text is not painted, since paintEvent does not call the base class; the
    // visible name is the label's.
    setText(category.name());
    setAccessibleName(category.name());
    // A button ignores setChecked until it is checkable, so this order matters. A click also
    // toggles the checked state by itself, and setChecked brings it back in line with the
    // category.
    setCheckable(true);
    setChecked(category.selected());
    const bool selected = category.selected();
    if (AppTheme::isNightVision()) {
        fill_ = selected ? QColor(255, 0, 0) : NightDarkRed();
        text_ = selected ? NightDarkRed() : QColor(255, 0, 0);
        border_ = NightDarkRed();
    } else {
        fill_ = selected ? AppTheme::themeHighlight2Color() : QColor(Qt::transparent);
        text_ = Qt::white;
        border_ = DarkGray();
    }
    QPalette palette = objectTypeLabel_->palette();
    palette.setColor(QPalette::WindowText, text_);
    objectTypeLabel_->setPalette(palette);
    updateGeometry();
    update();
}

QSize ObjectTypeCell::sizeHint() const
{
    const QSize text = objectTypeLabel_->sizeHint();
    return {text.width() + 2 * kHorizontalPadding, text.height() + 2 * kVerticalPadding};
}

void ObjectTypeCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is centred on its path, so the box is inset by half the border to keep the line
    // inside the widget. An 80 by 20 tile gives a 79 by 19 box, whose radius is cut from 12 to
    // 9.5.
    const QRectF box =
        QRectF(rect()).adjusted(kBorderWidth / 2, kBorderWidth / 2, -kBorderWidth / 2, -kBorderWidth / 2);
    const double radius = std::min(kCornerRadius, box.height() / 2);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, fill_);
    painter.setPen(QPen(border_, kBorderWidth));
    painter.drawPath(path);
    if (KitAccessibility::showsFocusRing(*this)) KitAccessibility::drawFocusRing(painter, QRectF(rect()), radius);
}

void ObjectTypeCell::keyPressEvent(QKeyEvent* event)
{
    if (!KitAccessibility::clickOnEnter(*this, *event)) QAbstractButton::keyPressEvent(event);
}

void ObjectTypeCell::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // The label fills the tile's full height between the side paddings, and its centre alignment
    // places the name.
    objectTypeLabel_->setGeometry(rect().adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0));
}

}  // namespace kit
