/*
 * Draws the rounded box shared by the camera strip's views and makes their buttons and labels in
 * the theme's colours. The make functions colour a widget when it is created; applyTheme goes over
 * the existing ones when the theme changes. Both take the colour from textColor, so night vision
 * is decided in one place for texts and borders.
 */
#include "CameraStripPanel.h"

#include "AppTheme.h"
#include "KVButton.h"
#include "KVLabel.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace app {

// Without a background fill the corners outside the rounded box let what lies behind the panel
// show through.
CameraStripPanel::CameraStripPanel(QWidget* parent) : kit::KVView(parent)
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
}

QColor CameraStripPanel::textColor()
{
    return kit::AppTheme::isNightVision() ? kit::AppTheme::getHUDColor() : QColor(Qt::white);
}

// Setting a role without a group sets it for all groups, so the disabled colours have to come
// after the general ones, or they would be overwritten. Disabled text is the same colour at 35%
// opacity.
void CameraStripPanel::styleText(QWidget* widget, int pointSize)
{
    QPalette palette = widget->palette();
    const QColor color = textColor();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    QColor disabled = color;
    disabled.setAlphaF(0.35f);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabled);
    widget->setPalette(palette);
    QFont font = widget->font();
    font.setPointSize(pointSize);
    widget->setFont(font);
}

void CameraStripPanel::applyTheme()
{
    // The search is recursive, so buttons and labels inside nested containers are recoloured too.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (auto* button = dynamic_cast<kit::KVButton*>(child)) {
            button->setColorsForAppTheme(kit::AppTheme::appTheme());
            button->setTintColor(textColor());
            button->setTitleColor_forState(textColor(), kit::KVButton::ControlState::Normal);
        } else if (auto* label = dynamic_cast<kit::KVLabel*>(child)) {
            label->setColorsForAppTheme(kit::AppTheme::appTheme());
            label->setTextColor(textColor());
        }
    }
    update();
}

void CameraStripPanel::changeEvent(QEvent* event)
{
    kit::KVView::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) update();
}

void CameraStripPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The half-pixel inset puts the 1-wide border on pixel centres and inside the widget: a 420 by
    // 64 panel gets a box from 0.5 to 419.5 and 0.5 to 63.5.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    const bool night = kit::AppTheme::isNightVision();
    painter.fillPath(box, night ? QColor(Qt::black) : kit::AppTheme::controlBackgroundColorOpaque());
    QColor border = textColor();
    border.setAlphaF(night ? 0.6f : 0.25f);
    painter.setPen(QPen(border, 1));
    painter.drawPath(box);
}

void CameraStripPanel::ValueBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour comes from the box's own palette, so a disabled box is drawn in its palette's
    // disabled colour.
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kValueBoxCornerRadius,
                            kValueBoxCornerRadius);
}

// The larger font is set after makeTextButton, which has already applied the default size of 12.
// The accessible name replaces the bare sign for screen readers.
kit::KVButton* CameraStripPanel::makeBackButton()
{
    auto* button = makeTextButton(QStringLiteral("‹"));
    QFont font = button->font();
    font.setPointSize(20);
    button->setFont(font);
    button->setFixedWidth(32);
    button->setAccessibleName(QStringLiteral("Back"));
    return button;
}

// The panel is the parent and so deletes the button; callers must not.
kit::KVButton* CameraStripPanel::makeTextButton(const QString& title)
{
    auto* button = new kit::KVButton(title, this);
    button->setTintColor(textColor());
    button->setTitleColor_forState(textColor(), kit::KVButton::ControlState::Normal);
    styleText(button);
    return button;
}

kit::KVLabel* CameraStripPanel::makeLabel(const QString& text, int pointSize)
{
    auto* label = new kit::KVLabel(text, this);
    label->setTextColor(textColor());
    styleText(label, pointSize);
    return label;
}

}  // namespace app
