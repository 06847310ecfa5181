/*
 * Builds a column of four buttons about the selected object and turns their taps into calls on the
 * chart screen and its controller. The controller is fetched from screen_ at each use and may be
 * null: the labels then fall back to defaults and a tap does no more than hide the panel. Titles,
 * enabled state and colours are set together in updateLabelsAndIcons, which the constructor runs
 * once and which has to run again for a new selection or theme to show.
 */
#include "SelectionMenuViewController.h"

#include "AppTheme.h"
#include "ChartScreen.h"
#include "ChartViewController.h"
#include "Localized.h"
#include "ScreenDirectory.h"

#include <QPainter>
#include <QVBoxLayout>

namespace app {

// The screen must not be null: the constructor already asks it for the controller through
// updateLabelsAndIcons, and the taps use it later.
SelectionMenuViewController::SelectionMenuViewController(ChartScreen* screen, QWidget* parent)
    : kit::KVViewController(parent), screen_(screen)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    mainButtonsView_ = new QWidget(this);
    outer->addWidget(mainButtonsView_);
    auto* column = new QVBoxLayout(mainButtonsView_);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(4);
    const auto add = [this, column](const QString& title) {
        auto* button = new QPushButton(title, mainButtonsView_);
        button->setFlat(true);
        button->setMinimumSize(220, 36);
        column->addWidget(button);
        return button;
    };
    // The title starts empty because it is the selected object's name, which updateLabelsAndIcons
    // fills in.
    closeButton_ = add({});
    objectInfoButton_ = add(Localized("Object Info"));
    centerObjectButton_ = add(Localized("Center Object"));
    addToScheduleButton_ = add(Localized("Add To Tonight's Schedule"));
    connect(closeButton_, &QPushButton::clicked, this, [this] { closeButtonTapped(); });
    connect(objectInfoButton_, &QPushButton::clicked, this, [this] { objectInfoButtonTapped(); });
    connect(centerObjectButton_, &QPushButton::clicked, this, [this] { centerObjectButtonTapped(); });
    connect(addToScheduleButton_, &QPushButton::clicked, this, [this] { addToScheduleButtonTapped(); });
    // Needs all four buttons to exist, and comes before adjustSize so that the panel is measured
    // with its real texts.
    updateLabelsAndIcons();
    adjustSize();
}

void SelectionMenuViewController::updateLabelsAndIcons()
{
    ChartViewController* controller = screen_->controller();
    const ChartViewController::CenterObjectButtonState centre =
        controller ? controller->centerObjectButtonState() : ChartViewController::CenterObjectButtonState{};
    centerObjectButton_->setEnabled(centre.enabled);
    // The empty tooltip clears a reason left from an earlier showing once the button is enabled
    // again.
    centerObjectButton_->setToolTip(centre.enabled ? QString() : Localized(centre.disabledReason.c_str()));
    centerObjectButton_->setText(Localized(centre.title.c_str()));
    // Tonight's schedule has no screen in this program: the button says so instead of only
    // closing the panel.
    ScreenDirectory::shared().describe(*addToScheduleButton_, "tonightsSchedule");
    closeButton_->setText(QString::fromStdString(controller ? controller->selectedObjectName() : std::string()));
    const bool night = kit::AppTheme::isNightVision();
    const QColor text = night ? QColor(255, 0, 0) : kit::AppTheme::defaultTintColor();
    // darker(250) divides the brightness by 2.5, so the night red (255, 0, 0) becomes about (102,
    // 0, 0): dimmer, but still pure red.
    const QString disabled = text.darker(250).name();
    for (QPushButton* b : {objectInfoButton_, centerObjectButton_, addToScheduleButton_})
        b->setStyleSheet(QString("QPushButton { color: %1; background: transparent; } "
                                 "QPushButton:disabled { color: %2; }")
                             .arg(text.name(), disabled));
    closeButton_->setStyleSheet(QString("QPushButton { color: %1; background: transparent; font-weight: bold; }")
                                    .arg(kit::AppTheme::themeHighlightColor().name()));
}

void SelectionMenuViewController::closeButtonTapped() { screen_->hideSelectionMenu(); }

void SelectionMenuViewController::objectInfoButtonTapped()
{
    // The panel is told to hide before the action runs, and it goes away even when there is no
    // controller.
    screen_->hideSelectionMenu();
    if (ChartViewController* controller = screen_->controller())
        controller->handleSelectedObjectMenuAction("Selection-Info");
}

void SelectionMenuViewController::centerObjectButtonTapped()
{
    screen_->hideSelectionMenu();
    if (ChartViewController* controller = screen_->controller()) controller->slewScopeOrCancelInProgress();
}

// Tonight's schedule takes nothing from here: the panel only closes.
void SelectionMenuViewController::addToScheduleButtonTapped() { screen_->hideSelectionMenu(); }

void SelectionMenuViewController::paintEvent(QPaintEvent*)
{
    // Black at 0.9 with rounded corners of 8 points and a thin border.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 0, 0, 230));
    p.setPen(QPen(kit::AppTheme::isNightVision() ? QColor(128, 0, 0) : QColor(90, 90, 90), 1));
    // A pen 1 wide is centred on the outline, so the half-unit inset keeps the whole border inside
    // the widget and unclipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

}  // namespace app
