/*
 * Offers two ways to a place, a text search and a list of countries, and brings both to the same
 * end. A search with a single hit calls locationPicked directly; otherwise a
 * LocationPickerViewController is pushed with this page as its delegate, and its choice arrives
 * through the same method. locationPicked stores a copy and calls doneTouched, which informs the
 * outer delegate first and then leaves the page.
 */
#include "LocationGroupPickerViewController.h"

#include "AppTheme.h"
#include "KVSearchBar.h"
#include "LocationDatabase.h"
#include "LocationPickerViewController.h"
#include "NavigationController.h"
#include "ObservingSite.h"
#include "SettingsPages.h"
#include "SitePages.h"
#include "UserProfile.h"
#include "Utility.h"

#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

namespace settings {

LocationGroupPickerViewController::LocationGroupPickerViewController(app::ChartModel& model, app::UserProfile& profile,
                                                                     QWidget* parent)
    : KVViewController(parent), chartModel_(model), profile_(profile)
{
    setObjectName("LocationGroupPicker");
    setWindowTitle(L("Location Groups"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    searchBar_ = new kit::KVSearchBar(this);
    searchBar_->setObjectName("searchBar");
    if (!kit::AppTheme::isNightVision()) searchBar_->setPlaceholder(L("Enter Location Name"));
    connect(searchBar_->searchTextField(), &QLineEdit::returnPressed, this, [this] { searchBarSearchButtonClicked(); });
    column->addWidget(searchBar_);

    // Entry 0 of the index is the atlas's group of user places, which is not listed.
    for (int entry = 1; entry < GetCountryCount(); ++entry)
        if (const char* name = GetCountryNameAt(entry)) locationGroups_ << QString::fromUtf8(name);
    list_ = new QListView(this);
    list_->setObjectName("countryList");
    list_->setUniformItemSizes(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    model_ = new QStringListModel(locationGroups_, list_);
    list_->setModel(model_);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { didSelectCountryRow(index.row()); });
    column->addWidget(list_, 1);
}

// Sites are matched here on folded names, and the atlas search fills whatever room is left: with a
// maximum of 100 and 3 matching sites, SearchLocations may return up to 97 places. Sites that are
// deleted or whose data has not been fetched are passed over. If the sites use up the maximum, the
// atlas is not searched.
std::vector<PlaceRecord> LocationGroupPickerViewController::searchPlaces(
    const QString& text, const std::vector<std::shared_ptr<app::ObservingSite>>& sites, int maximum)
{
    std::vector<PlaceRecord> results;
    const std::string wanted = FoldForSearch(text.toUtf8().constData());
    for (const auto& site : sites) {
        if (int(results.size()) >= maximum) break;
        if (!site || !site->isDataAvailable() || site->isDeleted()) continue;
        if (FoldForSearch(site->name().c_str()).find(wanted) == std::string::npos) continue;
        Location place{};
        site->convertToLocation(&place);
        results.emplace_back(place);  // the name is copied out of the site's buffer here
    }
    const int remaining = maximum - int(results.size());
    if (remaining > 0) {
        // The buffer is sized to exactly the limit passed on to SearchLocations; only the first
        // count entries are then read.
        std::vector<Location> found(static_cast<size_t>(remaining));
        const int count = SearchLocations(text.toUtf8().constData(), found.data(), remaining);
        for (int i = 0; i < count; ++i) results.emplace_back(found[size_t(i)]);
    }
    return results;
}

void LocationGroupPickerViewController::searchBarSearchButtonClicked()
{
    const QString text = searchBar_->text();
    std::vector<std::shared_ptr<app::ObservingSite>> sites;
    if (app::UserProfile::List* all = profile_.existingCollectionForKey("observingSites"))
        for (const auto& record : *all)
            if (auto site = std::dynamic_pointer_cast<app::ObservingSite>(record)) sites.push_back(site);
    std::vector<PlaceRecord> results = searchPlaces(text, sites);
    // The count is stored before the branches below, so it is also right for no hit and for a
    // single one.
    numLocationsFound_ = int(results.size());
    if (results.size() == 1) {
        // This Location points into the texts held by results, which stays alive until
        // locationPicked has returned.
        const Location place = results.front().location();
        locationPicked(&place);
        return;
    }
    if (results.empty()) {
        kit::Utility::showAlertWithTitle_message(L("Not Found"), L("No locations found matching search string."));
        return;
    }
    // Group number -1 tells the page to list the results it is given instead of a country or the
    // user's sites. The vector is moved, so results must not be used afterwards.
    auto* page = new LocationPickerViewController(chartModel_, profile_, -1, std::move(results));
    page->setLocationPickerDelegate(this);
    ShowOnStackOf(page, this, "LocationPickerStack");
}

void LocationGroupPickerViewController::resetSearch()
{
    searchBar_->setText({});
    searchBar_->searchTextField()->clearFocus();
}

void LocationGroupPickerViewController::didSelectCountryRow(int row)
{
    if (row < 0 || row >= locationGroups_.size()) return;
    auto* page = new LocationPickerViewController(chartModel_, profile_, row + 1);
    page->setLocationPickerDelegate(this);
    // Replaces the general title the page's constructor has set; the page's own title label
    // follows the change.
    page->setWindowTitle(locationGroups_[row]);
    ShowOnStackOf(page, this, "LocationPickerStack");
}

// A null location clears the stored choice and still leaves the page, without a call to the
// delegate.
void LocationGroupPickerViewController::locationPicked(const Location* location)
{
    // Kept by value: the record behind the pointer lives only for this call.
    picked_ = location ? std::optional<PlaceRecord>(PlaceRecord(*location)) : std::nullopt;
    doneTouched();
}

// Hands over a stored choice, if there is one, and then goes away. Within a navigation stack it
// pops back to the page before this one; as the root of a stack, outside a stack or with
// dismissModally_ set, it closes the window instead.
void LocationGroupPickerViewController::doneTouched()
{
    if (picked_ && delegate_) {
        const PlaceRecord record = *picked_;
        // Cleared before the delegate is called, so a second doneTouched, even one made from
        // within that call, does not deliver the same place again. The local record keeps the
        // texts alive meanwhile.
        picked_.reset();
        const Location place = record.location();
        delegate_->locationPicked(&place);
    }
    ui::NavigationController* stack = StackOf(this);
    if (stack && !dismissModally_ && stack->rootViewController() != this) {
        // Back to the page that opened the country list.
        while (stack->topViewController() != this && stack->popViewController()) {}
        // The loop above has removed the pages pushed over this one, such as the city list a
        // choice came from; this last pop removes the page itself.
        stack->popViewController();
        return;
    }
    // A page that is its own top-level window is not closed here.
    if (QWidget* top = window(); top && top != this) top->close();
}

void LocationGroupPickerViewController::cancelTouched()
{
    if (QWidget* top = window(); top && top != this) top->close();
}

}  // namespace settings
