#include "ObjectInfoStyledTableViewCell.h"

#include "AppTheme.h"
#include "KVColor.h"
#include "KVUtility.h"
#include "ObjectInfoViewController.h"
#include "RunLoop.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <cmath>

namespace info {

namespace {

void SetTextColor(QLabel* label, const QColor& color)
{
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
        painter.drawEllipse(QRectF(3, 3, 28, 28));
        painter.drawLine(QPointF(17, 17), QPointF(17, 9));
        painter.drawLine(QPointF(17, 17), QPointF(23, 20));
        painter.end();
        image.setDevicePixelRatio(2);
    }
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace

ObjectInfoStyledTableViewCell::ObjectInfoStyledTableViewCell(QWidget* parent)
    : KVTableViewCell(CellStyle::Default, parent)
{
    // Made in the body, the pointers null until then: a label's construction already sends the
    // cell's event filter events, which compare the watched object with both.
    labelTextLabel_ = new QLabel(contentView());
    mainTextLabel_ = new QLabel(contentView());
    setBackgroundColor(kit::KVColor::white8());
    setAccessoryType(kAccessoryNone);
    setSelectionStyle(SelectionStyle::None);
    labelTextLabel_->setObjectName("labelTextLabel");
    labelTextLabel_->setFont(labelTextFont());
    labelTextLabel_->setWordWrap(true);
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
    mainTextLabel_->installEventFilter(this);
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

void ObjectInfoStyledTableViewCell::setLabelText(const QString& text) { labelTextLabel_->setText(text); }

void ObjectInfoStyledTableViewCell::setMainText(const QString& text)
{
    mainTextLabel_->setText(text);
    layoutSubviews();
}

void ObjectInfoStyledTableViewCell::addTimeButtonWithJD_forObjectInfoController(double jd,
                                                                                ObjectInfoViewController* controller)
{
    infoJulianDate_ = jd;
    objectInfoViewController_ = controller;
    auto* button = new QToolButton;
    button->setObjectName("timeButton");
    button->setIcon(ClockIcon());
    button->setIconSize(QSize(kTimeButtonSize, kTimeButtonSize));
    button->setFixedSize(kTimeButtonSize, kTimeButtonSize);
    button->setAutoRaise(true);
    button->setToolTip(QObject::tr("Show the chart at this time"));
    QObject::connect(button, &QToolButton::clicked, this, [this] { accessoryButtonTapped(); });
    accessoryButton_ = button;
    // The new button replaces (and deletes) the earlier one.
    setAccessoryView(button);
    layoutSubviews();
}

void ObjectInfoStyledTableViewCell::accessoryButtonTapped()
{
    if (objectInfoViewController_ && std::isfinite(infoJulianDate_))
        objectInfoViewController_->setToInfoJDAndCenterObject(infoJulianDate_);
}

void ObjectInfoStyledTableViewCell::textPressed(QWidget* pressed, bool ended)
{
    auto* label = qobject_cast<QLabel*>(pressed);
    if (!ended || !label) return;
    QApplication::clipboard()->setText(label->text());
    ObjectInfoViewController::showMessage(QObject::tr("Copied to Pasteboard"), QString(), 2.0);
}

bool ObjectInfoStyledTableViewCell::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mainTextLabel_) {
        const double now = fnd::RunLoop::main().now();
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            pressStarted_ = now;
        } else if (event->type() == QEvent::MouseButtonRelease && pressStarted_ >= 0) {
            const bool held = now - pressStarted_ >= kLongPressSeconds;
            const bool inside = mainTextLabel_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
            pressStarted_ = -1;
            // A short click, or a press dragged off the label, is no long press.
            if (held) textPressed(mainTextLabel_, inside);
        }
    }
    return KVTableViewCell::eventFilter(watched, event);
}

void ObjectInfoStyledTableViewCell::layoutSubviews()
{
    KVTableViewCell::layoutSubviews();
    if (!mainTextLabel_) return;
    int right = width();
    if (QWidget* accessory = accessoryView()) {
        accessory->move(width() - accessory->width() - 8, (height() - accessory->height()) / 2);
        right = accessory->x() - 2;
    }
    contentView()->setGeometry(0, 0, right, height());
    labelTextLabel_->setGeometry(kValueMargin, 8, kLabelColumnWidth - kValueMargin - 4, height() - 16);
    mainTextLabel_->setGeometry(kLabelColumnWidth, 8, std::max(10, right - kLabelColumnWidth - 4), height() - 16);
}

}  // namespace info
