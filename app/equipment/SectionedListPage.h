// The base of the equipment and indicator list screens: a settings page whose table shows
// SectionedRowsModel rows through one SectionedRowDelegate, an "Edit"/"End Edit" action, and a
// listener of the user profile's collections that reloads the rows on every change while the
// screen is on screen, except while it is edited. Subclasses make the rows and act on picks and
// on the row controls.
#pragma once

#include "SectionedRows.h"

#include <ChartModel.h>
#include <SettingsSubviewController.h>

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QAction;

namespace app {
class ChartModel;
class UserProfile;
}  // namespace app

namespace kit {
class KVWidgetStampDelegate;
}

namespace equipment {

class SectionedListPage : public settings::SettingsSubviewController {
public:
    // A page over the chart of the model (its indicators follow the user's equipment) and the
    // records of the profile, whose notices of the listened keys reload it.
    SectionedListPage(app::ChartModel& chartModel, app::UserProfile& profile, std::vector<std::string> listenedKeys,
                      QWidget* parent = nullptr);
    ~SectionedListPage() override;

    // Set by an opener that shows the screen in a window of its own: Done closes that window.
    bool handlesDone() const { return handlesDone_; }
    void setHandlesDone(bool handles) { handlesDone_ = handles; }
    void doneClicked_withCompletion(std::function<void()> completion) override;

    SectionedRowsModel* model() const { return model_; }
    SectionedRowDelegate* rowDelegate() const { return delegate_; }
    QAction* editButton() const { return editAction_; }
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing);
    // Makes the rows anew from the records.
    void reloadTable();
    // The profile's notice of a changed collection.
    virtual void dataUpdatedWithEventKey(const std::string& key);
    // An action of the navigation bar while the screen is the top of its stack (the edit action
    // is the first).
    void addBarAction(QAction* action);
    // Asks the profile for a full reload (the pull to refresh of a touch screen; F5 here) on the
    // screens that offer it; the rows follow at the next data update, or at once when no load
    // started.
    void refreshData();
    // A record row as the user picks it, and a pick of a header row (flat row numbers).
    void pickRow(int flat);

protected:
    app::ChartModel& chartModel() const { return *chartModel_; }
    app::UserProfile& profile() const { return profile_; }
    // False once the chart model has gone (a page hidden while the program is taken apart).
    bool hasChartModel() const { return !chartModel_.isNull(); }
    virtual std::vector<ListRow> buildRows() = 0;
    // Pushes the page on this page's stack, or shows it as a window of its own over this one.
    void showPage(QWidget* page);
    // Opens the editor of a new item of the type, whose Add puts it into the user's equipment.
    void addNewItemOfType(const std::string& type);
    // Offers refreshData with the Refresh key.
    void addRefreshAction();
    virtual void rowPicked(const ListRow& /*row*/) {}
    virtual void headerPicked(const ListRow& /*row*/) {}
    virtual void controlPressed(const ListRow& /*row*/, SectionedRowDelegate::Control /*control*/) {}
    // After the rows were made (a widget drawn into a row is set here).
    virtual void rowsRebuilt() {}
    // Draws the widget (kept hidden) over the row at flat, which the row delegate paints first; a
    // click on a button in it clicks the button. One row at a time; -1 or no widget: none.
    void stampRow(int flat, QWidget* stamp);
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    class Listener;
    QPointer<app::ChartModel> chartModel_;
    app::UserProfile& profile_;
    std::vector<std::string> keys_;
    SectionedRowsModel* model_;
    SectionedRowDelegate* delegate_;
    kit::KVWidgetStampDelegate* stampDelegate_ = nullptr;
    int stampedRow_ = -1;
    QAction* editAction_;
    std::vector<QAction*> barActions_;
    bool editing_ = false;
    bool handlesDone_ = false;
    std::shared_ptr<Listener> listener_;
};

}  // namespace equipment
