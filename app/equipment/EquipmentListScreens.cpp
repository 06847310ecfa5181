/*
 * Registers openers for two equipment screens with the screen directory, each building a fresh
 * screen in its own secondary window whenever it is called. Joining also recovers an interrupted
 * field rotation if the model has settings, and leaving clears both openers.
 */
#include "EquipmentListScreens.h"

#include "DialogPlacement.h"
#include "EquipmentUserListViewController.h"
#include "FOVIndicatorEditViewController.h"
#include "FOVIndicatorsViewController.h"

#include <ChartModel.h>
#include <KVNavigationController.h>
#include <ScreenDirectory.h>
#include <Settings.h>

namespace equipment {

namespace {

// Works for any screen type that offers setHandlesDone and a window title.
template <class Screen>
void OpenInWindow(QWidget* parent, Screen* screen)
{
    screen->setHandlesDone(true);
    auto* stack = new kit::KVNavigationController(screen, parent);
    kit::DialogPlacement::makeSecondaryWindow(*stack, parent);
    // No pointer to the window is kept here, so it has to delete itself on closing.
    stack->setAttribute(Qt::WA_DeleteOnClose);
    stack->setWindowTitle(screen->windowTitle());
    stack->resize(480, 640);
    stack->show();
}

}  // namespace

void JoinScreens(app::ScreenDirectory& screens, app::ChartModel& model, app::UserProfile& profile)
{
    // The openers hold the model and profile by reference, so both must outlive them or
    // LeaveScreens must run first.
    screens.setOpener("scopeDisplay", [&model, &profile](QWidget* parent) {
        OpenInWindow(parent, new FOVIndicatorsViewController(model, profile));
    });
    screens.setOpener("myEquipment", [&model, &profile](QWidget* parent) {
        OpenInWindow(parent, new EquipmentUserListViewController(model, profile));
    });
    if (app::Settings* settings = model.settings())
        FOVIndicatorEditViewController::RecoverInterruptedFieldRotation(*settings);
}

void LeaveScreens(app::ScreenDirectory& screens)
{
    screens.setOpener("scopeDisplay", nullptr);
    screens.setOpener("myEquipment", nullptr);
}

}  // namespace equipment
