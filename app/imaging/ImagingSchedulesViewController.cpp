/*
 * Lists the user's imaging schedules, or the targets of one of them, with one screen class and one
 * model for both levels: a schedule handed to the constructor makes it the target list, none makes
 * it the schedule list. Rows are read when the screen is built and again when it is shown. A
 * chosen row goes from the table's signals to didSelectRow, which asks the model what the row
 * holds and builds the next screen; that one is pushed on the navigation stack around this screen,
 * or presented modally when there is no stack.
 */
#include "ImagingSchedulesViewController.h"

#include "StackHolding.h"

#include "KVNavigationController.h"
#include "ScreenDirectory.h"
#include "UserProfile.h"
#include "Utility.h"

#include <NavigationController.h>

#include <QListView>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

// Leaves at most one of the two lists filled. The lookups and rowCount rely on this, since they
// use a row number directly as an index into either list.
void ImagingSchedulesModel::reload(UserProfile& profile, const std::shared_ptr<ImagingSchedule>& schedule)
{
    // Both lists change between beginResetModel and endResetModel, so that the view drops its old
    // indexes and counts the rows anew; a change outside the pair would leave it asking for rows
    // that are gone.
    beginResetModel();
    schedules_.clear();
    targets_.clear();
    if (schedule) {
        targets_ = schedule->skyObjectsList();
    } else {
        // The cast gives null for a record of another class, which is skipped just as a deleted
        // schedule is.
        for (const ZNPFObject::Ptr& record : profile.collectionForKey(UserProfile::kImagingSchedulesKey))
            if (auto found = std::dynamic_pointer_cast<ImagingSchedule>(record); found && !found->isDeleted())
                schedules_.push_back(found);
    }
    endResetModel();
}

std::shared_ptr<ImagingSchedule> ImagingSchedulesModel::scheduleAt(int row) const
{
    // The sign is tested before the cast to size_t, where -1 (the row of an invalid index) would
    // become a huge number.
    return row >= 0 && size_t(row) < schedules_.size() ? schedules_[size_t(row)] : nullptr;
}

SkyObjectDictionary::Ptr ImagingSchedulesModel::targetAt(int row) const
{
    return row >= 0 && size_t(row) < targets_.size() ? targets_[size_t(row)] : nullptr;
}

int ImagingSchedulesModel::rowCount(const QModelIndex& parent) const
{
    // The sum is the length of the one filled list. A valid parent is a row, and rows of a flat
    // list have no children.
    return parent.isValid() ? 0 : int(schedules_.size() + targets_.size());
}

QVariant ImagingSchedulesModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (auto schedule = scheduleAt(index.row())) {
        const std::string title = schedule->title();
        return QString::fromStdString(title.empty() ? "Untitled Schedule" : title);
    }
    if (auto target = targetAt(index.row())) return QString::fromStdString(TargetName(*target));
    return {};
}

std::string ImagingSchedulesModel::TargetName(SkyObjectDictionary& target)
{
    // As the object lists name it: the catalogues' designation and name of the object the entry
    // refers to (an entry may hold neither names nor a name of its own, only the place).
    SkyObjectID id{};
    if (target.isValid() && target.getSkyObjectID(&id)) {
        std::string name = kit::Utility::nameForObject_style(id, 1);
        if (!name.empty()) return name;
    }
    // Not in the catalogues: the first of the names the entry keeps.
    std::string names = target.commonNames();
    // Walks the "%%"-separated names and returns the first that is not empty. For "%%M
    // 31%%Andromeda" the first piece is empty (start 0, end 0), start moves to 2, the next
    // separator is at 6, and "M 31" is returned. With no further separator find gives npos, cut to
    // the length, so the last step puts start past the end and stops the loop.
    for (size_t start = 0; start <= names.size();) {
        const size_t end = std::min(names.find("%%", start), names.size());
        if (end > start) return names.substr(start, end - start);
        start = end + 2;
    }
    return target.getNameForInvalidObject();
}

ImagingSchedulesViewController::ImagingSchedulesViewController(ChartProvider chart,
                                                               std::shared_ptr<ImagingSchedule> schedule,
                                                               ProfileProvider profile, QWidget* parent)
    : kit::KVViewController(parent),
      chart_(std::move(chart)),
      profile_(std::move(profile)),
      schedule_(std::move(schedule)),
      model_(new ImagingSchedulesModel(this)),
      table_(new QListView(this))
{
    // The member is tested, not the parameter, which has been moved from by now.
    setObjectName(schedule_ ? "imagingScheduleTargets" : "imagingSchedules");
    const std::string title = schedule_ ? schedule_->title() : std::string("Imaging Schedules");
    setWindowTitle(QString::fromStdString(title.empty() ? "Untitled Schedule" : title));
    table_->setModel(model_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setUniformItemSizes(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    connect(table_, &QListView::clicked, this, [this](const QModelIndex& index) { didSelectRow(index.row()); });
    connect(table_, &QListView::activated, this, [this](const QModelIndex& index) { didSelectRow(index.row()); });
    reload();
}

UserProfile& ImagingSchedulesViewController::profile() const { return profile_(); }

ImagingSchedulesViewController* ImagingSchedulesViewController::showImagingSchedules(QWidget* from, ChartProvider chart,
                                                                                     ProfileProvider profile)
{
    auto* screen = new ImagingSchedulesViewController(std::move(chart), nullptr, std::move(profile));
    if (ui::NavigationController* stack = StackHolding(from)) {
        stack->pushViewController(screen);
        return screen;
    }
    kit::KVNavigationController::presentModally(
        screen, from ? from->window() : nullptr, "imagingSchedulesStack",
        [screen] {
            // The stack is looked up when the callback runs, because the screen has only just been
            // made and is in no stack yet.
            if (ui::NavigationController* stack = StackHolding(screen)) stack->close();
        },
        QSize(480, 720));
    return screen;
}

void ImagingSchedulesViewController::reload() { model_->reload(profile(), schedule_); }

// Asks the model for a schedule first, then for a target; a row outside the list is neither, so
// nothing opens and null is returned. The next screen gets copies of both providers, and a
// target's page also gets the schedule its target came from.
QWidget* ImagingSchedulesViewController::didSelectRow(int row)
{
    table_->clearSelection();
    QWidget* next = nullptr;
    if (auto schedule = model_->scheduleAt(row)) {
        next = new ImagingSchedulesViewController(chart_, schedule, profile_);
    } else if (auto target = model_->targetAt(row)) {
        auto* page = new ImageObjectSettingsViewController(chart_, profile_);
        page->setSkyObjectDict(target);
        page->setImagingSchedule(schedule_);
        next = page;
    }
    if (next) open(next);
    return next;
}

void ImagingSchedulesViewController::open(QWidget* screen)
{
    if (ui::NavigationController* stack = StackHolding(this))
        stack->pushViewController(screen);
    else
        kit::KVNavigationController::presentModally(screen, window(), "imagingTargetStack", nullptr, QSize(480, 720));
}

void ImagingSchedulesViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    // Returning from a screen opened above this one shows it again, so a changed title or a
    // deleted schedule is picked up here.
    reload();
}

}  // namespace app
