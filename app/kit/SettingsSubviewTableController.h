// The base of table-style settings pages: a KVTableView filling the screen, section headers in
// the table's header colours, and a Done action that closes the page (a page shown on its own)
// or returns to the settings root and closes the settings (a page pushed in the settings stack).
#pragma once

#include "KVViewController.h"

#include <functional>

namespace kit {

class KVTableView;

class SettingsSubviewTableController : public KVViewController {
public:
    explicit SettingsSubviewTableController(QWidget* parent = nullptr);

    KVTableView* tableView() const { return table_; }
    bool modalDismiss() const { return modalDismiss_; }
    void setModalDismiss(bool dismiss) { modalDismiss_ = dismiss; }
    // With modalDismiss: closes the dialog the page is shown in (or its window). Otherwise pops
    // the navigation stack to its root, then closes the settings through the settings root's
    // handler.
    void doneClicked();
    int supportedInterfaceOrientations() const override { return kAll; }

    // What closes the settings screens (their root's Done); set by the settings root.
    static void setSettingsDoneHandler(std::function<void()> handler);

protected:
    // Closes the dialog or window the screen is shown in.
    void dismiss();

private:
    KVTableView* table_;
    bool modalDismiss_ = false;
};

}  // namespace kit
