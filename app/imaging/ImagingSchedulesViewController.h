// The user's imaging schedules and, one level down, the targets of one schedule: a schedule's row
// opens its targets, a target's row its imaging settings (which save the schedule through the
// profile). The main menu's and the menu bar's "Imaging Schedules" open the first level.
#pragma once

#include "ImageObjectSettingsViewController.h"
#include "ImagingSchedule.h"

#include <KVViewController.h>

#include <QAbstractListModel>

#include <memory>
#include <string>
#include <vector>

class QListView;

namespace app {

// The rows: the schedules' titles ("Untitled Schedule" for none), or a schedule's targets by name
// (TargetName).
class ImagingSchedulesModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Without a schedule: the profile's schedules that are not deleted; with one: its targets.
    void reload(UserProfile& profile, const std::shared_ptr<ImagingSchedule>& schedule);
    std::shared_ptr<ImagingSchedule> scheduleAt(int row) const;
    SkyObjectDictionary::Ptr targetAt(int row) const;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // A target's name as the object lists show it (the catalogue's designation and name of the
    // object), else the first name the entry keeps, else its stored name or designation.
    static std::string TargetName(SkyObjectDictionary& target);

private:
    std::vector<std::shared_ptr<ImagingSchedule>> schedules_;
    ObservingListBase::Entries targets_;
};

class ImagingSchedulesViewController : public kit::KVViewController {
public:
    using ChartProvider = ImageObjectSettingsViewController::ChartProvider;
    using ProfileProvider = ImageObjectSettingsViewController::ProfileProvider;

    // Without a schedule, the schedules of the profile the provider gives; with one, its targets.
    ImagingSchedulesViewController(ChartProvider chart, std::shared_ptr<ImagingSchedule> schedule,
                                   ProfileProvider profile, QWidget* parent = nullptr);

    // The profile's schedules' screen in from's navigation stack, or in a new stack over from's
    // window.
    static ImagingSchedulesViewController* showImagingSchedules(QWidget* from, ChartProvider chart,
                                                                ProfileProvider profile);

    // Reads the rows again (each time the screen shows).
    void reload();
    // Opens the row: a schedule's targets, or a target's imaging settings; the screen opened.
    QWidget* didSelectRow(int row);

    const std::shared_ptr<ImagingSchedule>& schedule() const { return schedule_; }
    ImagingSchedulesModel* model() const { return model_; }
    QListView* table() const { return table_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    UserProfile& profile() const;
    void open(QWidget* screen);

    ChartProvider chart_;
    ProfileProvider profile_;
    std::shared_ptr<ImagingSchedule> schedule_;
    ImagingSchedulesModel* model_;
    QListView* table_;
};

}  // namespace app
