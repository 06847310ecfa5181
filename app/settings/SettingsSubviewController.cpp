/*
 * Gives a settings page its Done action, finds the navigation stack or table cell around a widget
 * by walking up the parents, and turns Qt's show and hide events into paired appear and disappear
 * calls. Pages override those two hooks rather than the events.
 */
#include "SettingsSubviewController.h"

#include "KVTableViewCell.h"
#include "NavigationController.h"
#include "SettingsViewController.h"
#include "Utility.h"

#include <QAction>
#include <QToolBar>

namespace settings {

SettingsSubviewController::SettingsSubviewController(QWidget* parent) : kit::SettingsSubviewTableController(parent)
{
    done_ = kit::Utility::tintedDoneButtonWithTarget_action(this, [this] { doneClicked(); });
    done_->setObjectName("doneButton");
    addAction(done_);
}

void SettingsSubviewController::doneClicked_withCompletion(std::function<void()> completion)
{
    // The completion is handed on exactly once: to the root, or called here after this page closes
    // itself.
    if (!modalDismiss()) {
        if (SettingsViewController* root = SettingsViewController::current()) {
            root->doneTouched_withCompletion(std::move(completion));
            return;
        }
    }
    dismiss();
    if (completion) completion();
}

QWidget* SettingsSubviewController::cellWithTextField(QWidget* view)
{
    for (QWidget* up = view ? view->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (dynamic_cast<kit::KVTableViewCell*>(up)) return up;
    }
    return nullptr;
}

QWidget* SettingsSubviewController::navigationStack() const
{
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* stack = dynamic_cast<ui::NavigationController*>(up)) return stack;
    }
    return nullptr;
}

bool SettingsSubviewController::pushPage(QWidget* page)
{
    auto* stack = dynamic_cast<ui::NavigationController*>(navigationStack());
    // On false the page has not been taken, so it still belongs to the caller.
    if (!stack) return false;
    stack->pushViewController(page);
    return true;
}

void SettingsSubviewController::showEvent(QShowEvent* event)
{
    kit::SettingsSubviewTableController::showEvent(event);
    // The flag swallows repeated show events, so viewWillAppear runs once per appearance. The Done
    // action's visibility is applied here, so setWantsDone must come before the page is shown.
    if (onScreen_) return;
    onScreen_ = true;
    done_->setVisible(wantsDone_);
    viewWillAppear();
}

void SettingsSubviewController::hideEvent(QHideEvent* event)
{
    kit::SettingsSubviewTableController::hideEvent(event);
    if (!onScreen_) return;
    onScreen_ = false;
    viewWillDisappear();
}

}  // namespace settings
