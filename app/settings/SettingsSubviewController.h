// The base of every settings page: the kit's table page with a Done action that saves and closes
// the whole settings when the page sits inside them, or closes only the page when it was shown on
// its own (modalDismiss) or when no settings are open. Pages learn that they come on screen and
// go away (pushed over, popped, closed) through viewWillAppear and viewWillDisappear.
#pragma once

#include "SettingsSubviewTableController.h"

#include <functional>

class QAction;
class QWidget;

namespace settings {

class SettingsSubviewController : public kit::SettingsSubviewTableController {
public:
    explicit SettingsSubviewController(QWidget* parent = nullptr);

    bool wantsDone() const { return wantsDone_; }
    void setWantsDone(bool wants) { wantsDone_ = wants; }

    void doneClicked() { doneClicked_withCompletion(nullptr); }
    // With modalDismiss: closes this page. Otherwise the open settings root saves the current
    // settings document and closes the settings; without one the page closes itself.
    virtual void doneClicked_withCompletion(std::function<void()> completion);

    // The table cell around a view (a text field inside a row), or null.
    static QWidget* cellWithTextField(QWidget* view);

    // The navigation stack the page is on (null when it is on none).
    QWidget* navigationStack() const;
    // Puts a page on this page's navigation stack (the page is hidden under it: it goes away).
    bool pushPage(QWidget* page);

protected:
    virtual void viewWillAppear() {}
    virtual void viewWillDisappear() {}
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QAction* done_ = nullptr;
    bool wantsDone_ = true;
    bool onScreen_ = false;
};

}  // namespace settings
