// The chart screen's side of device pointing, orbit mode, the selection menus and the list
// highlights: the compass, camera, orbit and list buttons, the radial menu around the selection,
// the toolbar's selection pull-down, the selection's label and the passing messages.
#include "ChartScreen.h"

#include "AppTheme.h"
#include "ChartArtwork.h"
#include "ChartScreenToolbar.h"
#include "ChartScreenVoice.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "KVLabel.h"
#include "KVRoundedButton.h"
#include "KVToolbarButton.h"
#include "Localized.h"
#include "LoopAnimation.h"
#include "MotionManager.h"
#include "RadialSelectionMenu.h"
#include "RunLoop.h"
#include "ScreenDirectory.h"
#include "SelectionMenuViewController.h"
#include "StatusBar.h"
#include "TimeFlowView.h"
#include "UserDefaults.h"
#include "Utility.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <functional>

namespace app {

namespace {

constexpr double kSelectionLabelSeconds = 4.0;
// These names pair a delayed call with its cancellation on the same object. The label and the
// message have separate names, so a new message restarts its own timer and leaves the label's
// alone.
constexpr const char* kHideSelectionLabel = "hideSelectedObjectLabel";
constexpr const char* kHideMessage = "hideMessage";
constexpr const char* kSlideSelectionMenu = "slideSelectionMenu";
// The selection panel's natural size, measured at its first showing.
QSize gSelectionMenuNaturalSize;

// Moves the panel from one frame to the other over the menus' slide time.
void SlidePanel(QWidget* panel, QRect from, QRect to, std::function<void()> finished = {})
{
    // Only the position is interpolated. The panel takes the target's width and height from the
    // first step, so its contents are not laid out anew as it moves.
    kit::LoopAnimation::run(
        panel, kSlideSelectionMenu, ChartScreen::kMenuSlideSeconds,
        [panel, from, to](double t) {
            // Rounds to the nearest pixel instead of cutting off: from 800 to 501 at t = 0.5 the
            // sum is 650.5, which gives 651.
            const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
            panel->setGeometry(mix(from.x(), to.x()), mix(from.y(), to.y()), to.width(), to.height());
        },
        std::move(finished));
}

// The chart screen a directory entry was opened from (the screen itself or a menu over it).
ChartScreen* ScreenFrom(QWidget* from)
{
    // Climbs the parents, starting with the widget itself. ChartScreen declares no meta-object of
    // its own, hence dynamic_cast rather than qobject_cast. A null widget, or one outside a chart
    // screen, gives null, so callers must check.
    for (QWidget* w = from; w; w = w->parentWidget())
        if (auto* screen = dynamic_cast<ChartScreen*>(w)) return screen;
    return nullptr;
}

QLabel* MakeBanner(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    // With word wrap the height depends on the width, so the layout fixes the width before it asks
    // the label to adjust its size.
    label->setWordWrap(true);
    label->setMargin(8);
    label->hide();
    return label;
}

}  // namespace

// Builds the widgets once and wires them up. The compass button must exist already, since it is
// connected here. The handlers read controller_ when they run instead of capturing it, so they
// follow setController and do nothing while it is null.
void ChartScreen::setupPointingAndSelection()
{
    // The buttons start hidden. pointingModeChanged, orbitModeChanged and highlightChanged decide
    // later which of them show.
    auto makeButton = [this](const char* image) {
        auto* b = new kit::KVRoundedButton({}, this);
        b->setImage_forState(ChartArtwork::imageNamed(image, 20));
        b->hide();
        return b;
    };
    arModeButton_ = makeButton("v7-AR");
    homeButton_ = makeButton("v7-Home");
    flyInButton_ = makeButton("v7-Fly-in");
    flyOutButton_ = makeButton("v7-Fly-out");
    currentListButton_ = makeButton("v7-List");
    selectedObjectLabel_ = MakeBanner(this);
    messageLabel_ = MakeBanner(this);
    radialMenu_ = new RadialSelectionMenu(this);
    radialMenu_->onChoose = [this](const std::string& identifier) {
        if (!controller_) return;
        controller_->handleSelectedObjectMenuAction(identifier);
        controller_->hideOnScreenSelectionMenu(true);
    };

    connect(compassButton_, &QPushButton::clicked, this, [this] {
        if (controller_) controller_->toggleCompassOrGyro(true);
    });
    connect(arModeButton_, &QPushButton::clicked, this, [this] {
        if (controller_) controller_->arModeToggled();
    });
    connect(homeButton_, &QPushButton::clicked, this, [this] {
        if (controller_) controller_->goHomeToEarth();
    });
    // One loop wires both fly buttons: +2 flies in and -2 flies out. The sign is copied into the
    // handler because the loop variable is gone by the time of a press.
    for (auto [button, sign] : {std::pair{flyInButton_, 2}, {flyOutButton_, -2}}) {
        connect(button, &QPushButton::pressed, this, [this, sign = sign] {
            if (controller_) controller_->startZoomWithSign(sign);
        });
        // Flying lasts as long as the button is held. Qt also emits released when the pointer is
        // dragged off a pressed button, so the motion stops then too.
        connect(button, &QPushButton::released, this, [this] {
            if (ChartView* view = controller_ ? controller_->chartView() : nullptr) view->stopZoom();
        });
    }
    connect(currentListButton_, &QPushButton::clicked, this, [this] {
        if (!controller_) return;
        // The titles are used by position, 0 to 4, so their order in currentListActionTitles must
        // match the actions added below. Title 5, the cancel text, gets no entry here, as clicking
        // outside the menu closes it.
        const QStringList titles = currentListActionTitles();
        QMenu sheet(this);
        const QString title = currentListActionSheetTitle();
        if (!title.isEmpty()) sheet.addSection(title);
        const ScreenDirectory& directory = ScreenDirectory::shared();
        const auto addScreen = [&](const QString& text, const char* key) {
            QAction* action = sheet.addAction(text);
            action->setEnabled(directory.isAvailable(key));
            if (!action->isEnabled()) action->setToolTip(directory.unavailableTooltip(directory.entry(key)->title));
            return action;
        };
        // The first entry opens a different screen for an observing list than for another list, so
        // its availability is looked up under the matching key.
        QAction* show = addScreen(titles[0], controller_->highlightedObservingList() ? "observingList" : "objectList");
        QAction* next = sheet.addAction(titles[1]);
        QAction* surprise = sheet.addAction(titles[2]);
        QAction* galaxy = addScreen(titles[3], "highlightedListGalaxyView");
        QAction* unhighlight = sheet.addAction(titles[4]);
        // Waits until the menu closes. Dismissing it returns null, which equals none of the
        // actions below, so nothing happens.
        QAction* chosen = sheet.exec(currentListButton_->mapToGlobal(QPoint(0, 0)));
        if (chosen == show) controller_->showCurrentList();
        if (chosen == next) controller_->selectNextObjectInHighlightedList();
        if (chosen == surprise) controller_->surpriseMeInHighlightedList();
        if (chosen == galaxy) controller_->showHighlightedListInGalaxyView();
        if (chosen == unhighlight) controller_->unhighlightList();
    });

    // The toolbar's centre and selection buttons act on this screen's selection.
    ScreenDirectory& directory = ScreenDirectory::shared();
    // The directory is shared by the whole program, so these openers capture no screen. They find
    // it from the widget they are given, and do nothing when that widget belongs to no chart
    // screen.
    directory.setOpener("centerSelection", [](QWidget* from) {
        if (ChartScreen* screen = ScreenFrom(from); screen && screen->controller())
            screen->controller()->centerSelectedObject();
    });
    directory.setOpener("selectionMenu", [](QWidget* from) {
        if (ChartScreen* screen = ScreenFrom(from)) {
            // The button may be null, and the menu then opens at the mouse pointer's position
            // taken below.
            kit::KVToolbarButton* button = screen->toolbar()->button(120);
            QMenu* menu = screen->selectionPullDownMenu();
            QPoint at = QCursor::pos();
            if (button) {
                // Above a button in the lower half of the window (the toolbar at its foot), below
                // one in the upper half: the menu stays over the window.
                const QWidget* window = button->window();
                // The button's middle decides. In a window 800 high, a middle at 770 is past 400,
                // so a menu 200 high starts 200 above the button's top and ends where the button
                // begins.
                const bool lower = button->mapTo(window, QPoint(0, button->height() / 2)).y() > window->height() / 2;
                at = button->mapToGlobal(QPoint(0, lower ? -menu->sizeHint().height() : button->height()));
                // Shifted left where the button stands near the window's right edge.
                const int right = window->mapToGlobal(QPoint(window->width(), 0)).x();
                // With the window from 100 to 500 and a menu 180 wide, a button at 420 gives
                // min(420, 320) = 320. The outer max keeps the left edge inside the window, and
                // wins when the menu is wider than the window.
                at.setX(std::max(window->mapToGlobal(QPoint(0, 0)).x(),
                                 std::min(at.x(), right - menu->sizeHint().width())));
            }
            // popup returns at once, unlike exec, so the menu has to outlive this call; the screen
            // keeps it in selectionPullDown_.
            menu->popup(at);
        }
    });
}

// Places the camera button and the banners, then reapplies the mode-dependent visibility. It can
// be called again at will, and returns early until setupPointingAndSelection has made the buttons.
void ChartScreen::layoutPointingAndSelection()
{
    if (!arModeButton_) return;
    const int side = 40, w = width();
    // The zoom, fly, home and list buttons are placed with the zoom buttons; the camera button
    // stands under the compass.
    arModeButton_->setGeometry(compassButton_->x(), compassButton_->geometry().bottom() + 8, side, side);
    if (voice_) voice_->layoutRecordButton();
    // Leaves 20 at each side until the cap is reached: a width of 390 gives 350, a width of 1000
    // gives 520 placed at x 240.
    const int bannerWidth = std::min(w - 40, 520);
    selectedObjectLabel_->setFixedWidth(bannerWidth);
    selectedObjectLabel_->adjustSize();
    // The label stands at the status bar's height because it takes the bar's place while it shows;
    // showSelectionLabel hides the bar.
    selectedObjectLabel_->move((w - bannerWidth) / 2, onScreenStatusBar_->y());
    messageLabel_->setFixedWidth(bannerWidth);
    messageLabel_->adjustSize();
    messageLabel_->move((w - bannerWidth) / 2, (height() - messageLabel_->height()) / 2);
    const MotionManager* motion = controller_ ? controller_->motionManager() : nullptr;
    // An empty reason means that the compass can be used. Otherwise the button is disabled and the
    // reason becomes its tooltip.
    const std::string reason = MotionManager::unavailableReason(motion);
    compassButton_->setEnabled(reason.empty());
    compassButton_->setToolTip(QString::fromStdString(reason));
    if (controller_) {
        // The compass comes first, as the camera button's visibility depends on it. isHidden reads
        // the button's own flag, so the result is right even before the window is on the screen,
        // when isVisible would be false.
        compassButton_->setHidden(controller_->shouldHideCompassARButtons());
        arModeButton_->setVisible(ChartViewController::compassOrGyroOn() && !compassButton_->isHidden());
    }
    pointingModeChanged();
    orbitModeChanged();
    highlightChanged();
}

void ChartScreen::showAlert(const std::string& title, const std::string& message)
{
    kit::Utility::showAlertWithTitle_message(QString::fromStdString(title), QString::fromStdString(message));
}

void ChartScreen::styleBanners()
{
    // The background is written with its alpha (HexArgb) so that a translucent theme colour stays
    // translucent; the plain name() would drop it.
    const QString colours = QString("color: %1; background: %2;")
                                .arg(kit::AppTheme::themeHighlightColor().name(),
                                     kit::AppTheme::controlBackgroundColor().name(QColor::HexArgb));
    selectedObjectLabel_->setStyleSheet(colours + " border-radius: 6px;");
    messageLabel_->setStyleSheet(colours + " border-radius: 8px;");
}

void ChartScreen::showMessage(const std::string& title, const std::string& text, double seconds)
{
    // Escaping comes before the line breaks are put in. The other way round, the break tags
    // themselves would be escaped and appear as text.
    const QString body = QString::fromStdString(text).toHtmlEscaped().replace("\n", "<br>");
    messageLabel_->setText(title.empty() ? body
                                         : "<b>" + QString::fromStdString(title).toHtmlEscaped() + "</b><br>" + body);
    styleBanners();
    messageLabel_->show();
    messageLabel_->raise();
    // Laid out after the text is set, since the banner's height and its centring depend on the
    // wrapped text.
    layoutPointingAndSelection();
    // Without this, an earlier message's timer would hide the new one too soon: a 3 s message at 0
    // s followed by another at 2 s must go at 5 s, not at 3 s.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, kHideMessage);
    fnd::RunLoop::main().performAfter(seconds, this, kHideMessage, [this] { messageLabel_->hide(); });
}

// Brings the buttons in line with the pointing mode. It only reads the mode and changes widgets,
// so the layout can call it as well as the controller. While pointing is on, the compass button
// turns into a close button without a background.
void ChartScreen::pointingModeChanged()
{
    if (!arModeButton_ || !controller_) return;
    const bool on = ChartViewController::compassOrGyroOn();
    compassButton_->setImage_forState(ChartArtwork::imageNamed(on ? "v7-Close-outlined" : "v7-Compass", 20));
    compassButton_->setBackgroundColor(on ? QColor(Qt::transparent) : kit::AppTheme::controlBackgroundColor());
    arModeButton_->setImage_forState(ChartArtwork::imageNamed(controller_->isARMode() ? "v7-AR-off" : "v7-AR", 20));
    arModeButton_->setVisible(on && !compassButton_->isHidden());
    // Camera mode takes the toolbar, the time button and the list button away.
    const bool ar = controller_->isARMode();
    toolbar_->setHidden(ar);
    if (voice_) voice_->adjustRecordBtnVisibility();
    timeDateButton_->setHidden(ar || controller_->doingLiveAdjust());
    // The list button goes as soon as compass or gyro pointing is on, with or without the camera.
    currentListButton_->setHidden(on || controller_->currentListButtonHidden());
    // The toolbar's order can be customised, so this button may be absent.
    if (kit::KVToolbarButton* center = toolbar_->button(113)) center->setText(Localized(on ? "Locate" : "Center"));
}

// Shows the orbit buttons and refreshes what else depends on orbit mode. A missing chart counts as
// being on the ground.
void ChartScreen::orbitModeChanged()
{
    if (!homeButton_ || !controller_) return;
    const CSkyChart* chart = controller_->pSkyChart();
    const bool orbit = chart && chart->isInOrbitMode();
    for (kit::KVRoundedButton* b : {homeButton_, flyInButton_, flyOutButton_}) b->setVisible(orbit);
    updateZoomButtons();
    compassButton_->setHidden(controller_->shouldHideCompassARButtons());
    currentListButton_->setHidden(controller_->currentListButtonHidden() || ChartViewController::compassOrGyroOn());
    // In orbit the place's read-out shows the position; back on the ground, the place again.
    if (orbit)
        controller_->updateOrbitModePositionInfo();
    else
        locationChanged();
}

void ChartScreen::showOrbitPositionText(const std::string& text)
{
    const QString t = QString::fromStdString(text);
    // isVisible is also false when a parent of the label is hidden. The position then goes to the
    // centre read-out, and the status bar is resized to fit the new text.
    if (locationLabel_->isVisible()) {
        locationLabel_->setText(t);
        locationLabel_->adjustSize();
    } else {
        centerCoordsLabel_->setText(t);
        onScreenStatusBar_->adjustSize();
    }
}

// Refills the radial menu at once but only discards the pull-down, which selectionPullDownMenu
// builds again when it is next asked for.
void ChartScreen::selectionChanged()
{
    if (!radialMenu_ || !controller_) return;
    std::vector<RadialSelectionMenu::Entry> entries;
    for (const auto& a : controller_->selectedObjectMenuActions()) entries.push_back({a.identifier, a.image});
    radialMenu_->setEntries(entries, controller_->selectionMenuEndAngle());
    delete selectionPullDown_;
    // The null tells selectionPullDownMenu to rebuild; a pointer left over here would hand out a
    // deleted menu.
    selectionPullDown_ = nullptr;
}

// Built on first use and kept until selectionChanged drops it. The screen owns the menu, so
// callers must not delete it or hold on to the pointer across a change of selection.
QMenu* ChartScreen::selectionPullDownMenu()
{
    if (!selectionPullDown_) {
        selectionPullDown_ = new QMenu(this);
        selectionPullDown_->setToolTipsVisible(true);
        if (controller_)
            for (const auto& a : controller_->selectedObjectMenuActionsWithTitles(true)) {
                QAction* action = selectionPullDown_->addAction(
                    QIcon(QPixmap::fromImage(ChartArtwork::imageNamed(QString::fromStdString(a.image), 20))),
                    Localized(a.title.c_str()));
                // Copied because the handler runs long after the loop's list of actions has gone.
                const std::string id = a.identifier;
                connect(action, &QAction::triggered, this, [this, id] {
                    if (controller_) controller_->handleSelectedObjectMenuAction(id);
                });
                // The observations screens may be missing from the program: the entry says so.
                const ScreenDirectory& directory = ScreenDirectory::shared();
                if (id == ChartViewController::kShowObservationsAction &&
                    !directory.isAvailable(ChartViewController::kSelectionObservationsScreen)) {
                    action->setEnabled(false);
                    action->setToolTip(ScreenDirectory::unavailableTooltip(action->text()));
                }
            }
    }
    return selectionPullDown_;
}

void ChartScreen::showSelectionLabel(const std::string& text)
{
    selectedObjectLabel_->setText(QString::fromStdString(text));
    styleBanners();
    // The text must be set by now, since the label's height follows from it.
    layoutPointingAndSelection();
    selectedObjectLabel_->show();
    selectedObjectLabel_->raise();
    onScreenStatusBar_->hide();
    // A new label keeps it up for 4 s from now.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, kHideSelectionLabel);
    // The status bar returns with the label's end. Live adjust is checked at that moment, not when
    // the label appeared, so a bar that live adjust wants hidden stays hidden.
    fnd::RunLoop::main().performAfter(kSelectionLabelSeconds, this, kHideSelectionLabel, [this] {
        selectedObjectLabel_->hide();
        onScreenStatusBar_->setVisible(!(controller_ && controller_->doingLiveAdjust()));
    });
}

void ChartScreen::selectionMenuShowingChanged(bool showing)
{
    if (!radialMenu_) return;
    // The menu may be asked for before a selection change has filled it, so it gets its entries
    // here first.
    if (showing && radialMenu_->buttons().empty()) selectionChanged();
    radialMenu_->setVisible(showing);
    if (showing) radialMenu_->raise();
}

void ChartScreen::placeSelectionMenu(double x, double y)
{
    ChartView* view = controller_ ? controller_->chartView() : nullptr;
    // The bounds are divisors below, so an empty chart view must return here.
    if (!radialMenu_ || !chartWidget_ || !view || view->bounds().width <= 0 || view->bounds().height <= 0) return;
    // The chart view's points to the chart widget's (the same size in the program).
    const double sx = chartWidget_->width() / view->bounds().width, sy = chartWidget_->height() / view->bounds().height;
    // A view 400 wide in a widget 800 wide gives a factor of 2, so x 150 becomes 300; mapTo then
    // adds the widget's own offset within the screen.
    radialMenu_->placeAt(chartWidget_->mapTo(this, QPoint(int(x * sx), int(y * sy))));
}

// Passing the screen itself lets an opener that uses ScreenFrom find it at the first step.
void ChartScreen::openScreen(const std::string& key) { ScreenDirectory::shared().open(key, this); }

void ChartScreen::highlightChanged()
{
    if (!currentListButton_ || !controller_) return;
    // The same condition is applied in pointingModeChanged and orbitModeChanged. Change the three
    // together, or the button's state will depend on which ran last.
    currentListButton_->setHidden(controller_->currentListButtonHidden() || ChartViewController::compassOrGyroOn());
    currentListButton_->setToolTip(QString::fromStdString(controller_->highlightedListName()));
}

QString ChartScreen::currentListActionSheetTitle() const
{
    return controller_ ? QString::fromStdString(controller_->highlightedListTitle()) : QString();
}

QStringList ChartScreen::currentListActionTitles() const
{
    const QString title = currentListActionSheetTitle();
    // A list titled Messier gives Show "Messier"; an empty title gives the plain wording instead
    // of empty quotation marks.
    return {title.isEmpty() ? Localized("Show List") : Localized("Show \"%1\"").arg(title),
            Localized("Select Next Object"),
            Localized("Surprise Me"),
            Localized("Show List in Galaxy View"),
            Localized("Unhighlight List"),
            Localized("Cancel")};
}

// --- Selection panel ------------------------------------------------------------------------------

void ChartScreen::toggleSelectionMenu()
{
    if (!selectionMenu_) selectionMenuShowing_ = false;
    if (selectionMenuShowing_)
        hideSelectionMenu();
    else
        showSelectionMenu();
}

void ChartScreen::showSelectionMenu()
{
    // The bottom of the screen is cleared first.
    if (timeFlowView_->isVisible()) timeFlowView_->showTimeFlow(false);
    timeFlowView_->dismissTimeDateEdit();
    hideLeftSpeedPanel();
    hideRightSpeedPanel();
    // Both menus rest just above the toolbar, so the main menu has to leave before the panel
    // arrives.
    if (mainMenuShowing_) hideMainMenu();
    if (!selectionMenu_) {
        selectionMenu_ = new SelectionMenuViewController(this, this);
        // Stacked below the toolbar, the panel passes behind it on the way up and down.
        selectionMenu_->stackUnder(toolbar_);
    }
    // Set before the slide starts, so that the end of a hiding slide still under way sees that the
    // panel is wanted again.
    selectionMenuShowing_ = true;
    selectionMenu_->selectionMenuShown();
    // Measured once and shared by the screens of the program, so later showings keep the same size
    // whatever the panel then holds.
    if (gSelectionMenuNaturalSize.isEmpty()) gSelectionMenuNaturalSize = selectionMenu_->sizeHint();
    selectionMenu_->show();
    const int w = std::min(toolbar_->width(), gSelectionMenuNaturalSize.width());
    int x = (width() - w) / 2;
    // On a wide window the panel lines up with the main menu button; without that button it stays
    // centred.
    if (isWide())
        if (kit::KVToolbarButton* button = mainMenuButton()) x = button->mapTo(this, QPoint(0, 0)).x();
    const int h = gSelectionMenuNaturalSize.height();
    // Starts just below the window's lower edge. With the toolbar at y 740 and a panel 300 high it
    // comes to rest at 740 - 300 - 8 = 432.
    const QRect from(x, height(), w, h), to(x, toolbar_->y() - h - 8, w, h);
    // Puts the panel at its start straight away, so that it does not appear for a moment at its
    // previous place.
    selectionMenu_->setGeometry(from);
    SlidePanel(selectionMenu_, from, to);
}

void ChartScreen::hideSelectionMenu()
{
    if (!selectionMenu_ || !selectionMenuShowing_) return;
    selectionMenuShowing_ = false;
    SelectionMenuViewController* panel = selectionMenu_;
    // The slide starts from where the panel is now, so hiding it halfway through its opening does
    // not make it jump.
    const QRect from = panel->geometry();
    int x = (width() - from.width()) / 2;
    if (isWide())
        if (kit::KVToolbarButton* button = mainMenuButton()) x = button->mapTo(this, QPoint(0, 0)).x();
    SlidePanel(panel, from, QRect(x, height(), from.width(), from.height()), [this, panel] {
        // If the panel was shown again during the slide, the flag is true by now and the panel
        // must stay.
        if (!selectionMenuShowing_) panel->hide();
    });
}

}  // namespace app
