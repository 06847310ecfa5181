// The editor of one observation: its session, start and end, observing list, comments,
// observing conditions (seeing on the five-step scale, limiting magnitude, sky quality) and the
// equipment used, with commands that centre the chart on the object at the observation's time,
// open the object's information and delete the observation. Changes go into the record at once
// and it is saved when the editor goes away; equipment changes are saved when made.
#pragma once

#include "EquipmentPickerViewController.h"
#include "InfoScreens.h"
#include "ObservingListPickerViewController.h"
#include "RadioButtonTableViewController.h"
#include "SettingsSubviewController.h"

#include <SkyObjectObservation.h>

#include <QPointer>
#include <QToolButton>

#include <memory>

class QAbstractButton;

namespace app {
class ObservingList;
class PFObjectUpdateListener;
class UserProfile;
}  // namespace app

namespace kit {
class KVTableViewCell;
class KVTextField;
class KVTextView;
}  // namespace kit

namespace sessions {

class ObservationViewController : public settings::SettingsSubviewController,
                                  public equipment::EquipmentPickerDelegate,
                                  public kit::RadioButtonTableDelegate {
public:
    // The equipment sections in their order, with their headers and the record's lists.
    static constexpr int kEquipmentSectionCount = 5;
    static constexpr double kRemoveRowDelay = 0.25;
    static constexpr double kAddToListAlertDelay = 1.0;

    ObservationViewController(const info::InfoContext& context, app::UserProfile& profile,
                              app::SkyObjectObservation::Ptr observation, QWidget* parent = nullptr);
    ~ObservationViewController() override;

    const app::SkyObjectObservation::Ptr& currentObservation() const { return observation_; }
    bool needsDone() const { return wantsDone(); }
    void setNeedsDone(bool needsDone) { setWantsDone(needsDone); }
    bool needsSave() const { return needsSave_; }

    // The seeing texts, indexed by the stored value; "Undefined" outside 0 to 5.
    static QString seeingText(int value);
    static QStringList seeingTexts();

    kit::KVTableViewCell* sessionCell() const { return sessionCell_; }
    kit::KVTableViewCell* startCell() const { return startCell_; }
    kit::KVTableViewCell* endCell() const { return endCell_; }
    kit::KVTableViewCell* listCell() const { return listCell_; }
    kit::KVTableViewCell* seeingCell() const { return seeingCell_; }
    kit::KVTextField* faintestStarTF() const { return faintestStarTF_; }
    kit::KVTextField* skyQualityTF() const { return skyQualityTF_; }
    kit::KVTextView* commentsTV() const { return commentsView_; }
    QAbstractButton* addEquipmentBtn() const { return addEquipmentBtn_; }
    QAbstractButton* editBtn() const { return editBtn_; }
    // The rows of one equipment section (0 telescopes .. 4 cameras), as shown.
    QList<kit::KVTableViewCell*> equipmentCells(int section) const;
    const app::SkyObjectObservation::Items& equipmentOfSection(int section) const;

    void updateFromCurrentObservation();
    void updateSessionCell();
    void updateListCell();
    void updateTimeCells();
    void updateConditionsTextFields();
    // Rebuilds the equipment sections and the command row.
    void reloadEquipment();

    // Pickers and their answers.
    void chooseSession();
    void sessionPicked(const app::ZNPFObject::Ptr& session);
    void clearSession();
    void setTime(bool start);
    void timeDatePicked(bool start, double julianDate);
    void chooseList();
    void observingListPicked(const std::shared_ptr<app::ObservingList>& list);
    void clearList();
    void setSeeing();
    void itemPicked_fromTable(int row, kit::KVTableView* table) override;
    void addEquipment();
    void equipmentPicked(const app::Equipment::Ptr& item) override;
    // Removes the item of the equipment section's row (saved at once); the row goes 0.25 s later.
    void removeEquipmentRow(int section, int row);
    bool isEditingEquipment() const { return editingEquipment_; }
    void editTouched();
    void faintestStarDidEndEditing();
    void skyQualityDidEndEditing();
    void commentsDidEndEditing();

    // Commands.
    void centerObject();
    void showInfo();
    void deleteObservation();
    // What Delete does once confirmed (the alert's action).
    void removeObservation();
    void dataUpdatedWithEventKey(const std::string& key);

protected:
    void viewWillAppear() override;
    void viewWillDisappear() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    info::InfoContext context_;
    app::UserProfile& profile_;
    class ListPickerDelegate;
    void setList(const std::shared_ptr<app::ObservingList>& list);
    // A session or list row's value ("Fetching..." until its data arrives) with its clear button.
    void showValue(kit::KVTableViewCell* cell, bool available, const std::string& text, const char* clearName,
                   void (ObservationViewController::*clear)());
    void tableView_didSelectRow(int row);
    void refreshChartList();
    void closeEditor();

    app::SkyObjectObservation::Ptr observation_;
    bool needsSave_ = false;
    bool editingEquipment_ = false;
    int equipmentFirstRow_ = 0;
    kit::KVTableViewCell* sessionCell_;
    kit::KVTableViewCell* startCell_;
    kit::KVTableViewCell* endCell_;
    kit::KVTableViewCell* listCell_;
    kit::KVTableViewCell* seeingCell_;
    kit::KVTextField* faintestStarTF_;
    kit::KVTextField* skyQualityTF_;
    kit::KVTextView* commentsView_;
    QAbstractButton* addEquipmentBtn_;
    QAbstractButton* editBtn_;
    QList<kit::KVTableViewCell*> equipmentCells_[kEquipmentSectionCount];
    QPointer<kit::RadioButtonTableViewController> seeingPicker_;
    std::shared_ptr<ListPickerDelegate> listDelegate_;
    std::shared_ptr<app::PFObjectUpdateListener> listener_;
};

}  // namespace sessions
