/*
 * Lets the user choose the planner's place: the current location, any location or one of the
 * profile's observing sites. The choice is kept in selectedIndexPath_, where section 0 holds the
 * two fixed choices and section 1 the sites. The table is flat and has header rows, so the pick
 * handler and rowOf() translate between the two forms and must agree with the order in which
 * reloadData() adds rows. A pick goes through didSelect(), which stores it, tells the planner and
 * rebuilds the rows to move the check mark.
 */
#include "PlannerLocationViewController.h"

#include "KVChoiceRowDelegate.h"
#include "KVTableView.h"
#include "ObservingSite.h"
#include "PlannerViewController.h"
#include "UserProfile.h"

#include <QBoxLayout>
#include <QStandardItemModel>

namespace info {

PlannerLocationViewController::PlannerLocationViewController(app::UserProfile& profile, QWidget* parent)
    : KVViewController(parent),
      profile_(profile),
      mainTable_(new kit::KVTableView(this)),
      rows_(new QStandardItemModel(this)),
      rowDelegate_(new kit::KVChoiceRowDelegate(mainTable_))
{
    setObjectName("PlannerLocationViewController");
    setWindowTitle(tr("Selected Location"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mainTable_);
    mainTable_->setShowGrid(false);
    // The model must be in place before reloadData() runs, since that sets row heights through the
    // table.
    mainTable_->setModel(rows_);
    rowDelegate_->setPickHandler([this](int row) {
        // Rows: header, current, any, header, then the sites.
        if (row == 1 || row == 2) didSelect({0, row - 1});
        // Row 5 is the second site, {1, 1}. The headers, rows 0 and 3, match neither test.
        if (row >= 4) didSelect({1, row - 4});
    });
    reloadData();
}

// Sites marked deleted are skipped, so a position in the result is the site's row in section 1,
// not its place in the profile's collection.
std::vector<std::shared_ptr<app::ObservingSite>> PlannerLocationViewController::observingSites() const
{
    std::vector<std::shared_ptr<app::ObservingSite>> sites;
    for (const auto& record : profile_.collectionForKey(app::UserProfile::kObservingSitesKey))
        if (auto site = std::dynamic_pointer_cast<app::ObservingSite>(record); site && !site->isDeleted())
            sites.push_back(std::move(site));
    return sites;
}

// Only the stored choice changes here; the check mark follows at the next reloadData(), at the
// latest when the screen is shown.
void PlannerLocationViewController::initToCurrentLocation() { selectedIndexPath_ = {0, 0}; }

void PlannerLocationViewController::initToAnyLocation() { selectedIndexPath_ = {0, 1}; }

void PlannerLocationViewController::initToSite(const std::shared_ptr<app::ObservingSite>& site)
{
    // The same record is looked for first and an equal name only after that, so of two sites with
    // one name the given one wins. A null site or one not found falls back to the first site; with
    // no sites, no row is checked.
    const auto sites = observingSites();
    int found = -1;
    for (size_t i = 0; i < sites.size() && found < 0; ++i)
        if (sites[i] == site) found = int(i);
    for (size_t i = 0; i < sites.size() && found < 0 && site; ++i)
        if (sites[i]->name() == site->name()) found = int(i);
    selectedIndexPath_ = {1, std::max(found, 0)};
    reloadData();
}

// Gives the table row of a path, or -1 when there is none. With three sites, {1, 2} is row 6 and
// {1, 3} gives -1.
int PlannerLocationViewController::rowOf(const IndexPath& path) const
{
    if (path.section == 0) return path.row == 0 || path.row == 1 ? 1 + path.row : -1;
    return path.section == 1 && path.row >= 0 && path.row < int(sites_.size()) ? 4 + path.row : -1;
}

// Reads the mark from the row itself, so it tells what the table shows, which can lag behind
// selectedIndexPath_ until the next reload.
bool PlannerLocationViewController::isChecked(const IndexPath& path) const
{
    const int row = rowOf(path);
    return row >= 0 && row < rows_->rowCount() && rows_->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void PlannerLocationViewController::didSelect(const IndexPath& path)
{
    selectedIndexPath_ = path;
    if (plannerView_) {
        if (path == IndexPath{0, 0}) plannerView_->setSiteToCurrentLocation();
        if (path == IndexPath{0, 1}) plannerView_->setSiteToAnyLocation();
        // The path refers to the rows as they were built, so the site is taken from sites_ before
        // reloadData() replaces it.
        if (path.section == 1 && path.row < int(sites_.size()))
            plannerView_->setSiteForPlanner(sites_[size_t(path.row)]);
    }
    reloadData();
}

void PlannerLocationViewController::reloadData()
{
    // The rows are rebuilt from the profile, so sites added or removed elsewhere show.
    sites_ = observingSites();
    rows_->clear();
    rowDelegate_->renewPicture();
    const auto add = [this](QStandardItem* row, int height) {
        rows_->appendRow(row);
        // The height can be set only once the row exists; the row just added is the last one.
        mainTable_->setRowHeight(rows_->rowCount() - 1, height);
    };
    const int choiceHeight = rowDelegate_->choiceRowHeight();
    add(kit::KVChoiceRowDelegate::headerRow(tr("Location")), kit::KVChoiceRowDelegate::headerRowHeight());
    add(kit::KVChoiceRowDelegate::choiceRow(tr("Current Location"), selectedIndexPath_ == IndexPath{0, 0}),
        choiceHeight);
    add(kit::KVChoiceRowDelegate::choiceRow(tr("Any Location"), selectedIndexPath_ == IndexPath{0, 1}), choiceHeight);
    add(kit::KVChoiceRowDelegate::headerRow(tr("My Observing Sites")), kit::KVChoiceRowDelegate::headerRowHeight());
    for (size_t i = 0; i < sites_.size(); ++i)
        add(kit::KVChoiceRowDelegate::choiceRow(QString::fromStdString(sites_[i]->name()),
                                                selectedIndexPath_ == IndexPath{1, int(i)}),
            choiceHeight);
}

void PlannerLocationViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    reloadData();
}

}  // namespace info
