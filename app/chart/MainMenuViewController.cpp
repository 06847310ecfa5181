/*
 * Lays out flat buttons in a grid on a self-painted rounded panel and connects each to the chart
 * screen or to an entry of the screen directory. The keys opened on a click are repeated where the
 * buttons are described, so the two lists have to stay in step. Titles and colours depend on the
 * night vision mode, and they are worked out again whenever updateLabelsAndIcons runs: in the
 * constructor, after the mode is toggled and when the menu is shown.
 */
#include "MainMenuViewController.h"

#include "AppTheme.h"
#include "ChartScreen.h"
#include "Localized.h"
#include "ScreenDirectory.h"

#include <QGridLayout>
#include <QPainter>

namespace app {

// The click handlers use screen_ without a check, so it must not be null and must outlive the
// menu.
MainMenuViewController::MainMenuViewController(ChartScreen* screen, QWidget* parent)
    : kit::KVViewController(parent), screen_(screen)
{
    // paintEvent fills only the rounded shape, so the corners outside it have to stay unfilled.
    setAttribute(Qt::WA_TranslucentBackground);
    // The grid has to be installed before the first addButton call, which gets it back through
    // layout().
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setSpacing(6);
    nightVisionButton_ = addButton("Night Vision", 0, 0);
    notificationsButton_ = addButton("Notifications", 0, 1);
    helpButton_ = addButton("Help", 0, 2);
    settingsButton_ = addButton("Settings", 1, 0);
    imagingListsButton_ = addButton("Imaging Schedules", 1, 1);
    tonightsListButton_ = addButton("Tonight's Schedule", 1, 2);
    scopeControlsButton_ = addButton("Scope Controls", 2, 0);
    reCenterScopeButton_ = addButton("Re-Center Telescope", 2, 1);
    shareAndSpecialEventsButton_ = addButton("Special Events", 2, 2);
    relayoButton_ = addButton("Relayo", 3, 0);
    coviewButton_ = addButton("Coview", 3, 1);

    connect(nightVisionButton_, &QPushButton::clicked, this, [this] {
        screen_->toggleNightVision();
        // Runs after the toggle because the title and the colours are read from the new mode; the
        // update then repaints the panel's border, whose colour also follows it.
        updateLabelsAndIcons();
        update();
        screen_->hideMainMenu();
    });
    connect(notificationsButton_, &QPushButton::clicked, this, [this] { openAfterHiding("notificationsSettings"); });
    connect(helpButton_, &QPushButton::clicked, this, [this] { openAfterHiding("help"); });
    connect(settingsButton_, &QPushButton::clicked, this, [this] { openAfterHiding("settings"); });
    // The two schedules open their screens once the program has them; until then the buttons are
    // disabled with their reason.
    connect(imagingListsButton_, &QPushButton::clicked, this, [this] { openAfterHiding("imagingSchedules"); });
    connect(tonightsListButton_, &QPushButton::clicked, this, [this] { openAfterHiding("tonightsSchedule"); });
    connect(scopeControlsButton_, &QPushButton::clicked, this, [this] { openAfterHiding("scopeControls"); });
    // Like night vision, this button has no directory entry, so updateLabelsAndIcons gives it a
    // colour but does not describe it.
    connect(reCenterScopeButton_, &QPushButton::clicked, this, [this] {
        screen_->hideMainMenu();
        screen_->reCenterOnScope();
    });
    connect(shareAndSpecialEventsButton_, &QPushButton::clicked, this, [this] { openAfterHiding("specialEvents"); });
    connect(relayoButton_, &QPushButton::clicked, this, [this] { openAfterHiding("relayo"); });
    connect(coviewButton_, &QPushButton::clicked, this, [this] { openAfterHiding("coview"); });
    updateLabelsAndIcons();
    // The size depends on the button titles, so this comes after they are set.
    adjustSize();
}

// The title is also the key for the translation. The cast is unchecked and relies on the
// constructor's grid; the button is a child of the panel, which deletes it.
QPushButton* MainMenuViewController::addButton(const char* title, int row, int column)
{
    auto* button = new QPushButton(Localized(title), this);
    button->setFlat(true);
    button->setMinimumSize(120, 40);
    static_cast<QGridLayout*>(layout())->addWidget(button, row, column);
    return button;
}

void MainMenuViewController::openAfterHiding(const char* key)
{
    screen_->hideMainMenu();
    // The chart screen is passed on rather than this menu, which is on its way out.
    ScreenDirectory::shared().open(key, screen_);
}

void MainMenuViewController::updateLabelsAndIcons()
{
    nightVisionButton_->setText(kit::AppTheme::isNightVision() ? Localized("Turn off Night Vision")
                                                               : Localized("Night Vision"));
    const ScreenDirectory& directory = ScreenDirectory::shared();
    directory.describe(*notificationsButton_, "notificationsSettings");
    directory.describe(*helpButton_, "help");
    directory.describe(*settingsButton_, "settings");
    directory.describe(*imagingListsButton_, "imagingSchedules");
    directory.describe(*tonightsListButton_, "tonightsSchedule");
    directory.describe(*scopeControlsButton_, "scopeControls");
    directory.describe(*shareAndSpecialEventsButton_, "specialEvents");
    directory.describe(*relayoButton_, "relayo");
    directory.describe(*coviewButton_, "coview");
    const QColor text = kit::AppTheme::isNightVision() ? QColor(255, 0, 0) : kit::AppTheme::defaultTintColor();
    // Finds the buttons by type, so one added later is coloured too. darker(250) divides the
    // brightness by 2.5: the night vision red of 255 becomes 102 for disabled buttons.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setStyleSheet(QString("QPushButton { color: %1; } QPushButton:disabled { color: %2; }")
                             .arg(text.name(), text.darker(250).name()));
}

void MainMenuViewController::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::black);
    p.setPen(QPen(kit::AppTheme::isNightVision() ? QColor(128, 0, 0) : QColor(90, 90, 90), 1));
    // A pen one pixel wide is centred on its path, so the half-pixel inset keeps the whole line
    // inside the widget. In a panel 300 wide the path runs from 0.5 to 299.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

}  // namespace app
