#include "PlannerLocationViewController.h"

#include "KVTableView.h"
#include "ObservingSite.h"
#include "PlannerViewController.h"
#include "RadioButtonTableViewCell.h"
#include "UserProfile.h"

#include <QBoxLayout>

namespace info {

PlannerLocationViewController::PlannerLocationViewController(QWidget* parent)
    : KVViewController(parent), mainTable_(new kit::KVTableView(this))
{
    setObjectName("PlannerLocationViewController");
    setWindowTitle(tr("Selected Location"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mainTable_);
    mainTable_->setShowGrid(false);
    mainTable_->setRowSelectedHandler([this](int row) {
        // Rows: header, current, any, header, then the sites.
        if (row == 1 || row == 2) didSelect({0, row - 1});
        if (row >= 4) didSelect({1, row - 4});
    });
    reloadData();
}

std::vector<std::shared_ptr<app::ObservingSite>> PlannerLocationViewController::observingSites()
{
    std::vector<std::shared_ptr<app::ObservingSite>> sites;
    for (const auto& record : app::UserProfile::userProfile().collectionForKey(app::UserProfile::kObservingSitesKey))
        if (auto site = std::dynamic_pointer_cast<app::ObservingSite>(record); site && !site->isDeleted())
            sites.push_back(std::move(site));
    return sites;
}

void PlannerLocationViewController::initToCurrentLocation() { selectedIndexPath_ = {0, 0}; }

void PlannerLocationViewController::initToAnyLocation() { selectedIndexPath_ = {0, 1}; }

void PlannerLocationViewController::initToSite(const std::shared_ptr<app::ObservingSite>& site)
{
    const auto sites = observingSites();
    int found = -1;
    for (size_t i = 0; i < sites.size() && found < 0; ++i)
        if (sites[i] == site) found = int(i);
    for (size_t i = 0; i < sites.size() && found < 0 && site; ++i)
        if (sites[i]->name() == site->name()) found = int(i);
    selectedIndexPath_ = {1, std::max(found, 0)};
    reloadData();
}

kit::RadioButtonTableViewCell* PlannerLocationViewController::cellAt(const IndexPath& path) const
{
    if (path.section == 0) return path.row == 0 ? currentLocationCell_ : path.row == 1 ? anyLocationCell_ : nullptr;
    return path.row >= 0 && path.row < int(siteCells_.size()) ? siteCells_[size_t(path.row)] : nullptr;
}

void PlannerLocationViewController::didSelect(const IndexPath& path)
{
    selectedIndexPath_ = path;
    if (plannerView_) {
        if (path == IndexPath{0, 0}) plannerView_->setSiteToCurrentLocation();
        if (path == IndexPath{0, 1}) plannerView_->setSiteToAnyLocation();
        if (path.section == 1 && path.row < int(sites_.size()))
            plannerView_->setSiteForPlanner(sites_[size_t(path.row)]);
    }
    reloadData();
}

void PlannerLocationViewController::reloadData()
{
    // The rows are rebuilt from the profile, so sites added or removed elsewhere show.
    sites_ = observingSites();
    mainTable_->removeAllRows();
    siteCells_.clear();
    mainTable_->addSectionHeader(tr("Location"));
    currentLocationCell_ = kit::RadioButtonTableViewCell::cellWithText_checked(tr("Current Location"), false);
    anyLocationCell_ = kit::RadioButtonTableViewCell::cellWithText_checked(tr("Any Location"), true);
    mainTable_->addCell(currentLocationCell_);
    mainTable_->addCell(anyLocationCell_);
    mainTable_->addSectionHeader(tr("My Observing Sites"));
    for (const auto& site : sites_) {
        siteCells_.push_back(
            kit::RadioButtonTableViewCell::cellWithText_checked(QString::fromStdString(site->name()), false));
        mainTable_->addCell(siteCells_.back());
    }
    currentLocationCell_->setChecked(selectedIndexPath_ == IndexPath{0, 0});
    anyLocationCell_->setChecked(selectedIndexPath_ == IndexPath{0, 1});
    for (size_t i = 0; i < siteCells_.size(); ++i)
        siteCells_[i]->setChecked(selectedIndexPath_ == IndexPath{1, int(i)});
}

void PlannerLocationViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    reloadData();
}

}  // namespace info
