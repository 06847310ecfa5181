// The object information screen's toolbar, More menu and picking modes: centre the object, fly
// to it in orbit or send the telescope to it, align the telescope on it, help, and the observing
// actions, which wait for the observing screens and say so while the program has none.
#include "ChartModel.h"
#include "ObjectInfoViewController.h"

#include "AppTheme.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "CSkyObject.h"
#include "CTelescope.h"
#include "DSSViewerViewController.h"
#include "InfoScreens.h"
#include "NavigationController.h"
#include "ObservingList.h"
#include "ProfileCollections.h"
#include "RunLoop.h"
#include "ScreenDirectory.h"
#include "SkyMath.h"
#include "SkyObjectDictionary.h"
#include "SkyObjectObservation.h"
#include "Utility.h"
#include "ZenitharaAppDelegate.h"

#include <QBoxLayout>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <cmath>

namespace info {

namespace {

// The orbit and slew requests wait until the screen has gone (seconds).
constexpr double kDeferredActionDelay = 1.0;

// The handler lives in a function-local static, built on first use, so setMessageHandler may run
// at any time and one handler serves every screen of the process. While it is empty, showMessage
// falls back to a tooltip.
std::function<void(const QString&, const QString&, double)>& MessageHandler()
{
    static std::function<void(const QString&, const QString&, double)> handler;
    return handler;
}

// Asked in two places that must agree: setUpToolbar keeps Slew To enabled for these mounts even
// when the device cannot go to a target, and gotoObject then pans to the telescope without
// starting a slew.
bool IsPushToMount(int mountType) { return mountType == 0 || mountType == 3 || mountType == 4; }

// Null when the model has no controller, so callers test the result. The deferred orbit request
// asks again when it fires, since the view may have changed by then.
app::ChartView* ChartViewOf(const app::ChartModel& model)
{
    app::ChartViewController* controller = model.controller();
    return controller ? controller->chartView() : nullptr;
}

}  // namespace

void ObjectInfoViewController::showMessage(const QString& title, const QString& text, double seconds)
{
    if (MessageHandler()) {
        MessageHandler()(title, text, seconds);
        return;
    }
    // The tooltip takes milliseconds, so 2.5 seconds becomes 2500. With an empty text the title
    // stands alone, without a trailing line break.
    QToolTip::showText(QCursor::pos(), text.isEmpty() ? title : title + "\n" + text, nullptr, QRect(),
                       int(seconds * 1000));
}

// An empty function brings the tooltip back.
void ObjectInfoViewController::setMessageHandler(std::function<void(const QString&, const QString&, double)> handler)
{
    MessageHandler() = std::move(handler);
}

// The screen owns the action, but the caller still has to add it to a menu or bar. In the More
// menu the reason can be read because setUpToolbar turns that menu's tooltips on.
QAction* ObjectInfoViewController::unavailableAction(const QString& title, const QString& reason)
{
    auto* action = new QAction(title, this);
    action->setEnabled(false);
    action->setToolTip(reason);
    action->setStatusTip(reason);
    return action;
}

// Both bars are rebuilt from the state at the time of the call: AR mode, selection, telescope
// connection and the observing actions. A change in any of these shows after the next call. It
// must run before setUpModeButtons, which uses the Done and Cancel actions made here.
void ObjectInfoViewController::setUpToolbar()
{
    toolbar_->clear();
    navigationBar_->clear();
    // The buttons' titles in the theme's tint; disabled ones dimmed.
    const QColor tint = kit::AppTheme::defaultTintColor();
    QColor dimmed = tint;
    dimmed.setAlphaF(0.4f);
    // The colours are written with their alpha, which a plain RGB name would drop: an opaque tint
    // #ff8800 gives #ffff8800, and the dimmed one #66ff8800, as 0.4 of 255 is 102, or 66 in hex.
    const QString style = QStringLiteral("QToolButton { color: %1; } QToolButton:disabled { color: %2; }")
                              .arg(tint.name(QColor::HexArgb), dimmed.name(QColor::HexArgb));
    toolbar_->setStyleSheet(style);
    navigationBar_->setStyleSheet(style);
    CSkyChart* sky = chart();
    app::ChartViewController* controller = context_.model.controller();
    CSkyObject* object = sky ? sky->selectedObject() : nullptr;

    centerButton_ = toolbar_->addAction(controller && controller->isARMode() ? tr("Locate") : tr("Center"), this,
                                        [this] { centerObject(); });
    // The GoTo button: Orbit without a telescope, Slew To with one.
    const bool connected = sky && sky->telescopeIsOpen();
    // Being selected is enough for most objects. A spacecraft also needs an orbit that is valid at
    // the chart's current date, otherwise Orbit is not offered.
    bool exists = object != nullptr;
    if (object && CSkyObject::getType(object) == kTypeSpacecraft)
        exists = sky->spacecraftHasOrbit(object) && sky->spacecraftOrbitValidAt(object, sky->mechanics().julianDate());
    goToButton_ = alignButton_ = nullptr;
    // Records which meaning the button was given, so that gotoObject does what the title said even
    // if the telescope is connected or lost after the toolbar was built.
    goToBtnDoesOther_ = false;
    // Three outcomes: a usable object without a telescope gets Orbit, an open telescope gets Slew
    // To and Align whether or not an object is selected, and with neither there is no button and
    // both pointers stay null.
    if (exists && !connected) {
        goToButton_ = toolbar_->addAction(tr("Orbit"), this, [this] { gotoObject(); });
        goToBtnDoesOther_ = true;
    } else if (connected) {
        goToButton_ = toolbar_->addAction(tr("Slew To"), this, [this] { gotoObject(); });
        CTelescope* scope = sky->telescopeState().device;
        // A null device disables the button. A push-to mount keeps it, because gotoObject has a
        // meaning of its own for such mounts.
        goToButton_->setEnabled(scope && (scope->canGoto() || IsPushToMount(scope->mountType)));
        alignButton_ = toolbar_->addAction(tr("Align"), this, [this] { alignOnObject(); });
    }
    // The galaxy view takes the place of the More button on the toolbar for objects beyond the
    // solar system with a known distance.
    galaxyButton_ = nullptr;
    const bool galaxy = object && currentObjID_.file != kSolarSystemFile && std::isfinite(object->getDistance());
    if (galaxy) {
        galaxyButton_ = toolbar_->addAction(tr("Galaxy"), this, [this] { ShowGalaxyView(context_, this, false); });
    }
    helpButton_ = toolbar_->addAction(tr("Help"), this, [this] { showHelp(); });

    moreMenu_ = new QMenu(tr("More"), this);
    moreMenu_->setToolTipsVisible(true);
    const QString observations = tr("Observations are not part of this version yet.");
    moreMenu_->addAction(tr("Graph Object"), this, [this] { app::ScreenDirectory::shared().open("graphView", this); });
    // Whether the object qualifies is checked at the tap, so the item stays enabled and an object
    // without survey images gets an explanation.
    moreMenu_->addAction(tr("Show DSS Image"), this, [this] {
        if (DSSViewerViewController::objectQualifies(chart(), currentObjID_))
            ShowDSSViewer(context_, this, currentObjID_);
        else
            kit::Utility::showAlertWithTitle_message(
                tr("DSS Image Viewer"), tr("Survey images are available for stars and deep sky objects only."));
    });
    moreMenu_->addAction(tr("Show Lists Containing Object"), this, [this] {
        ShowObservingLists(context_, this, app::SkyObjectDictionary::initWithSkyObjectID(currentObjID_));
    });
    moreMenu_->addAction(tr("Add To Observing List"), this, [this] { ShowListPickerForSelection(context_, this); });
    // Whether an item is live or disabled is settled here, while the lambdas fetch the actions
    // again when tapped and so call the function in place at that moment.
    const ObservationActions& observing = CurrentObservationActions();
    if (observing.create)
        moreMenu_->addAction(tr("Create New Observation"), this,
                             [this] { CurrentObservationActions().create(this, currentObjID_); });
    else
        moreMenu_->addAction(unavailableAction(tr("Create New Observation"), observations));
    if (observing.show)
        moreMenu_->addAction(tr("Show Observations"), this,
                             [this] { CurrentObservationActions().show(this, currentObjID_); });
    else
        moreMenu_->addAction(unavailableAction(tr("Show Observations"), observations));
    moreButton_ = moreMenu_->menuAction();
    toolbar_->addAction(moreButton_);
    // The tool button exists once the action is on the bar, so this must follow addAction.
    // InstantPopup opens the menu on a plain click, where the default mode would want the button
    // held down.
    if (auto* button = qobject_cast<QToolButton*>(toolbar_->widgetForAction(moreButton_)))
        button->setPopupMode(QToolButton::InstantPopup);

    // The expanding spacer sits between Cancel and Done and pushes Done to the far end of the bar.
    auto* spacer = new QWidget(navigationBar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    cancelBtn_ = navigationBar_->addAction(tr("Cancel"), this, [this] { cancelButtonTapped(); });
    cancelBtn_->setVisible(false);
    navigationBar_->addWidget(spacer);
    doneBtn_ = navigationBar_->addAction(tr("Done"), this, [this] { doneTouched(); });
    // The cleared bar no longer holds a mode button. setUpModeButtons adds a new one if a picking
    // mode is on.
    modeButton_ = nullptr;
}

// Editing a list takes precedence over choosing an object for an observation, so at most one mode
// button shows. The old button is taken away first, which makes repeated calls harmless.
void ObjectInfoViewController::setUpModeButtons()
{
    const bool listMode = observingListToEdit() != nullptr;
    const bool observationMode = !listMode && choosingObjectForNewObservation_;
    if (modeButton_) {
        navigationBar_->removeAction(modeButton_);
        // removeAction takes the action off the bar without destroying it, so it is deleted here
        // and does not linger until its parent goes.
        delete modeButton_;
        modeButton_ = nullptr;
    }
    // Done and Cancel exclude each other: Done shows outside the picking modes, Cancel inside
    // them.
    doneBtn_->setVisible(!listMode && !observationMode);
    cancelBtn_->setVisible(listMode || observationMode);
    if (listMode) {
        setWindowTitle(QString());
        modeButton_ = navigationBar_->addAction(tr("Add To List"), this, [this] { addToObservingList(); });
    } else if (observationMode) {
        // popBackTo decides here, not create: in this mode createObservationNavButtonTapped makes
        // the record itself and then needs a way back to the observations.
        if (CurrentObservationActions().popBackTo) {
            modeButton_ = navigationBar_->addAction(tr("Create Observation"), this,
                                                    [this] { createObservationNavButtonTapped(); });
        } else {
            modeButton_ =
                unavailableAction(tr("Create Observation"), tr("Observations are not part of this version yet."));
            navigationBar_->addAction(modeButton_);
        }
    }
    layoutViews();
}

void ObjectInfoViewController::dismissScreen() { DismissScreen(this); }

// The picking modes end by going back to the screen that started the pick.
void ObjectInfoViewController::popBack()
{
    ui::NavigationController* stack = NavigationControllerOf(this);
    // With no stack, with another screen on top, or when the stack refuses to pop, the screen is
    // dismissed instead, so the pick still ends.
    if (!stack || stack->topViewController() != this || !stack->popViewController()) dismissScreen();
}

void ObjectInfoViewController::doneTouched() { dismissScreen(); }

void ObjectInfoViewController::centerObject()
{
    // Without a chart view nothing pans, but the screen still closes.
    if (app::ChartView* view = ChartViewOf(context_.model)) view->startPanToSelectedObject(true);
    dismissScreen();
}

void ObjectInfoViewController::gotoObject()
{
    CSkyChart* sky = chart();
    if (!sky) return;
    // The ID is copied before the screen goes, because the orbit request runs a second later, when
    // the selection may be another one.
    const SkyObjectID target = sky->selectedObjectID();
    if (goToBtnDoesOther_) {
        // Orbit: the chart travels into orbit around the object once the screen has gone.
        dismissScreen();
        // The lambda holds the target and the model, not this screen, which may be destroyed
        // before the delay is over. The model itself must still exist then.
        fnd::RunLoop::main().performAfter(kDeferredActionDelay, nullptr, "deferredChartAction",
                                          [target, model = &context_.model] {
                                              if (app::ChartView* view = ChartViewOf(*model))
                                                  view->startPanToSelectedObject_withAnimation(&target, true);
                                          });
        return;
    }
    app::ChartView* view = ChartViewOf(context_.model);
    if (sky->telescopeState().device && IsPushToMount(sky->telescopeState().device->mountType)) {
        // A push-to mount is moved by hand: the chart follows the telescope instead.
        if (view) view->startPanToTelescope();
    } else {
        // The chart goes where the telescope is sent, as Center takes it there, so that the
        // reticle comes into view on its way; the telescope session's go to of the selection
        // starts once the screen has gone: the Sun asks first, and the mount is never waited for.
        if (view) view->startPanToSelectedObject(true);
        // Unlike the orbit request, slewScope is handed no target from here, so the copied ID
        // plays no part in this branch.
        fnd::RunLoop::main().performAfter(kDeferredActionDelay, nullptr, "deferredChartAction",
                                          [model = &context_.model] {
                                              if (app::ChartViewController* controller = model->controller())
                                                  controller->slewScope();
                                          });
    }
    dismissScreen();
}

// The flag is raised before the dismissal so that hiding the screen can start the alignment. If it
// is still up afterwards and the screen is not visible, no hide event took it and the alignment
// starts here. Lowering it first keeps the alignment from running twice.
void ObjectInfoViewController::alignOnObject()
{
    delayedAlign_ = true;
    dismissScreen();
    // A screen that was never shown gets no hide event.
    if (delayedAlign_ && !isVisible()) {
        delayedAlign_ = false;
        alignScopeOnObject();
    }
}

void ObjectInfoViewController::alignScopeOnObject()
{
    CSkyChart* sky = chart();
    // Checked again because the dismissal comes between the tap and this call, and the toolbar
    // offers Align even with nothing selected.
    if (!sky || !sky->selectedObject() || !sky->telescopeIsOpen()) return;
    // The telescope session asks for confirmation, then syncs the mount on the object's place.
    if (app::ChartViewController* controller = context_.model.controller()) controller->alignScopeWithConfirm();
}

void ObjectInfoViewController::showHelp() { helpClicked(); }

void ObjectInfoViewController::addToObservingList()
{
    std::shared_ptr<app::ObservingList> list = observingListToEdit();
    CSkyChart* sky = chart();
    // Without a list or a chart the screen stays open. Past this point popBack runs in both cases,
    // added or already held.
    if (!list || !sky) return;
    // The chart's selection goes into the list without a message, and the pick ends; an object the
    // list already holds is not added a second time, and the user is told.
    const SkyObjectID id = sky->selectedObjectID();
    const app::SkyObjectDictionary::Ptr entry = app::SkyObjectDictionary::initWithSkyObjectID(id);
    if (list->contains(entry.get())) {
        // Starts as an empty string, so the alert has a valid name even if the lookup writes
        // nothing.
        char name[256] = "";
        sky->objectInfo().getObjectLabelForID(&id, name, sizeof name, 0);
        kit::Utility::showAlertWithTitle_message(
            tr("Object Already in List"), tr("The object \"%1\" is already in the observing list \"%2\".")
                                              .arg(QString::fromUtf8(name), QString::fromStdString(list->title())));
    } else {
        list->addSkyObjectID_saveImmediately(&id, true);
    }
    popBack();
}

void ObjectInfoViewController::createObservationNavButtonTapped()
{
    // Outside the observation pick this acts like the menu's Create New Observation and leaves the
    // screen open.
    if (observingListToEdit() || !choosingObjectForNewObservation_) {
        if (CurrentObservationActions().create) CurrentObservationActions().create(this, currentObjID_);
        return;
    }
    app::ChartViewController* controller = context_.model.controller();
    if (!controller) return;
    const std::shared_ptr<app::SkyObjectObservation> observation =
        controller->createNewObservationFor(app::SkyObjectDictionary::initWithSkyObjectID(currentObjID_));
    if (!observation) return;
    app::ZenitharaAppDelegate* delegate = context_.delegate;
    // Switched on after the last early return, because the callback below is what switches it off
    // again.
    if (delegate) delegate->showActivity(true);
    const QString name = QString::fromStdString(kit::Utility::nameForObject_style(currentObjID_, 4));
    // Saving may finish after the screen has been destroyed. The chart refresh and the alert do
    // not need it, so only the way back tests this pointer.
    QPointer<ObjectInfoViewController> self(this);
    app::records::AddRecord(
        context_.profile, observation,
        [self, observation, name, delegate, model = &context_.model](bool ok, const fnd::Error* error) {
            if (delegate) delegate->showActivity(false);
            if (ok) {
                if (app::ChartViewController* chart = model->controller()) chart->refreshHighlightedList();
            } else if (error) {
                kit::Utility::showAlertWithTitle_message(tr("Could Not Create Observation For %1").arg(name),
                                                         QString::fromStdString(error->message));
            }
            // A failed save passes null, so the user still goes back, but with no new observation
            // to show.
            if (self) self->popBackToObservationsView(ok ? observation : nullptr);
        });
}

void ObjectInfoViewController::popBackToObservationsView(const std::shared_ptr<app::ZNPFObject>& observation)
{
    const ObservationActions& observing = CurrentObservationActions();
    // The observing screens get the first chance, with null after a cancel or a failed save. If
    // they are absent or return false, one screen is popped, and the depth test below keeps the
    // root screen in place.
    if (observing.popBackTo && observing.popBackTo(this, observation)) return;
    ui::NavigationController* stack = NavigationControllerOf(this);
    if (stack && stack->depth() > 1) stack->popViewController();
}

// Tests the modes in the same order as setUpModeButtons, so Cancel ends the mode whose button is
// showing.
void ObjectInfoViewController::cancelButtonTapped()
{
    if (observingListToEdit())
        popBack();
    else if (choosingObjectForNewObservation_)
        popBackToObservationsView(nullptr);
    else
        doneTouched();
}

void ObjectInfoViewController::setToInfoJDAndCenterObject(double jd)
{
    // An infinite or NaN date is ignored altogether: the time stays as it was and the screen stays
    // open.
    if (!std::isfinite(jd)) return;
    if (app::ChartViewController* controller = context_.model.controller()) {
        controller->setRealTime(false);
        controller->setJulianDate(jd);
    }
    centerObject();
}

}  // namespace info
