/*
 * Turns a message box into an alert whose buttons carry callbacks. addAction stores each button
 * with its handler in actions_; a click reaches actionChosen through the buttonClicked signal,
 * which finds the entry by its button pointer and runs the handler. Width and colours are settled
 * in showEvent, so the theme that counts is the one in force when the alert is shown.
 */
#include "KVAlertController.h"

#include "AppTheme.h"
#include "Utility.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QPushButton>

namespace kit {

KVAlertController::KVAlertController(const QString& title, const QString& message, Style style, QWidget* parent)
    : QMessageBox(parent), style_(style)
{
    setWindowTitle(title);
    // With a title, the message moves to the informative text below it. The title is escaped
    // because it is placed inside markup: a "<" in it must show as a character.
    setText(title.isEmpty() ? message : QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()));
    if (!title.isEmpty()) setInformativeText(message);
    setTextFormat(Qt::AutoText);
    setAccessibleName(title.isEmpty() ? message : title);
    connect(this, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) { actionChosen(button); });
}

QAbstractButton* KVAlertController::addAction(const QString& title, ActionStyle style, std::function<void()> handler)
{
    const ButtonRole role = style == ActionStyle::Cancel        ? RejectRole
                            : style == ActionStyle::Destructive ? DestructiveRole
                                                                : AcceptRole;
    QPushButton* button = addButton(title, role);
    button->setAccessibleName(title);
    // Just the first action added can become the default here: after Cancel, a following OK finds
    // actions_ filled and is not made the default.
    if (actions_.empty() && style != ActionStyle::Cancel) setDefaultButton(button);
    if (style == ActionStyle::Cancel) setEscapeButton(button);
    actions_.push_back({button, style, std::move(handler)});
    return button;
}

QStringList KVAlertController::actionTitles() const
{
    QStringList titles;
    for (const Action& action : actions_) titles << action.button->text();
    return titles;
}

void KVAlertController::actionChosen(QAbstractButton* button)
{
    if (answered_) return;
    for (const Action& action : actions_) {
        if (action.button != button) continue;
        // Set before the handler runs, so that a click arriving while the handler is at work
        // cannot run a second one.
        answered_ = true;
        if (action.handler) action.handler();
        return;
    }
}

int KVAlertController::titleBarWidth() const
{
    if (windowTitle().isEmpty()) return 0;
    QFont bold = font();
    bold.setBold(true);
    // An alert font of 10 points is measured at 12.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    return QFontMetrics(bold).horizontalAdvance(windowTitle()) + kTitleBarButtonsWidth;
}

void KVAlertController::showEvent(QShowEvent* event)
{
    // The message box sizes itself to its contents when shown; a row of the title bar's width
    // below them keeps it wide enough for its title.
    if (!titleFitted_) {
        // Guards against adding another spacer row each time the alert is shown again.
        titleFitted_ = true;
        if (auto* grid = qobject_cast<QGridLayout*>(layout()); grid && titleBarWidth() > 0)
            grid->addItem(new QSpacerItem(titleBarWidth(), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                          grid->rowCount(), 0, 1, grid->columnCount());
    }
    // Styled before the first frame is drawn: the tint is the buttons' focus and selection colour.
    QPalette tinted = palette();
    tinted.setColor(QPalette::Highlight, QColor::fromRgbF(0, 0.5f, 0.9f, 1));
    if (AppTheme::isNightVision()) {
        colorizeForNightVision();
    } else {
        setPalette(tinted);
    }
    // Comes last because the base class sizes the box here, and the spacer row must already be in
    // the layout.
    QMessageBox::showEvent(event);
}

void KVAlertController::colorizeForNightVision()
{
    QPalette night = palette();
    const QColor dimRed = QColor::fromRgbF(0.8f, 0, 0, 1);
    night.setColor(QPalette::Highlight, QColor::fromRgbF(1, 0, 0, 1));
    night.setColor(QPalette::Window, Qt::black);
    night.setColor(QPalette::Base, Qt::black);
    night.setColor(QPalette::Button, Qt::black);
    night.setColor(QPalette::WindowText, dimRed);
    night.setColor(QPalette::ButtonText, dimRed);
    night.setColor(QPalette::Text, dimRed);
    setPalette(night);
    setStyleSheet(
        QStringLiteral("QMessageBox { background-color: black; border: 1px solid #ff0000; "
                       "border-radius: 13px; } QPushButton { background-color: black; color: #cc0000; "
                       "border: 1px solid #ff0000; border-radius: 13px; padding: 4px 12px; }"));
    // The style sheet names the box and its push buttons but no labels, so the labels get their
    // colour separately.
    Utility::setUILabelsOf_textColor(this, dimRed);
}

}  // namespace kit
