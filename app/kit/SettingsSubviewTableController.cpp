#include "SettingsSubviewTableController.h"

#include "KVTableView.h"
#include "NavigationController.h"

#include <QDialog>
#include <QVBoxLayout>

namespace kit {

namespace {

std::function<void()>& SettingsDone()
{
    static std::function<void()> handler;
    return handler;
}

template <class T>
T* Enclosing(QWidget* view)
{
    for (QWidget* up = view ? view->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto* found = dynamic_cast<T*>(up)) return found;
    }
    return nullptr;
}

}  // namespace

SettingsSubviewTableController::SettingsSubviewTableController(QWidget* parent) : KVViewController(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    table_ = new KVTableView(this);
    layout->addWidget(table_);
}

void SettingsSubviewTableController::setSettingsDoneHandler(std::function<void()> handler)
{
    SettingsDone() = std::move(handler);
}

void SettingsSubviewTableController::dismiss()
{
    if (auto* dialog = Enclosing<QDialog>(this)) {
        dialog->reject();
    } else if (auto* navigation = Enclosing<ui::NavigationController>(this);
               navigation && navigation->topViewController() == this && navigation->depth() > 1) {
        navigation->popViewController();
    } else {
        window()->close();
    }
}

void SettingsSubviewTableController::doneClicked()
{
    if (modalDismiss_) {
        dismiss();
        return;
    }
    auto* navigation = Enclosing<ui::NavigationController>(this);
    // The root of a stack that is a window of its own (a screen opened from a menu) closes it.
    if (navigation && navigation->isWindow() && navigation->depth() <= 1) {
        navigation->close();
        return;
    }
    if (navigation) navigation->popToRootViewController();
    // This page may be gone now; only the saved handler runs.
    if (const auto handler = SettingsDone()) handler();
}

}  // namespace kit
