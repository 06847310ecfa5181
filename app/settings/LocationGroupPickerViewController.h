// The countries of the city atlas, with a search over the user's sites and the atlas. A search
// that finds one place hands it on at once; several are listed on a page of results; a country
// opens the list of its cities. The place chosen on a pushed list comes back here and goes on to
// this page's delegate.
#pragma once

#include "KVViewController.h"
#include "LocationPickerDelegate.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QListView;
class QStringListModel;

namespace app {
class ChartModel;
class ObservingSite;
class UserProfile;
}  // namespace app

namespace kit {
class KVSearchBar;
}

namespace settings {

class LocationGroupPickerViewController : public kit::KVViewController, public LocationPickerDelegate {
public:
    static constexpr int kMaximumResults = 100;

    LocationGroupPickerViewController(app::ChartModel& model, app::UserProfile& profile, QWidget* parent = nullptr);

    void setLocationPickerDelegate(LocationPickerDelegate* delegate) { delegate_ = delegate; }
    void setDismissModally(bool dismiss) { dismissModally_ = dismiss; }
    const QStringList& locationGroups() const { return locationGroups_; }
    int numLocationsFound() const { return numLocationsFound_; }

    // The places whose names contain text (letters compared without case): the given sites
    // first, then the atlas (its user places, then cities); at most maximum in all.
    static std::vector<PlaceRecord> searchPlaces(const QString& text,
                                                 const std::vector<std::shared_ptr<app::ObservingSite>>& sites,
                                                 int maximum = kMaximumResults);

    void searchBarSearchButtonClicked();
    void resetSearch();
    void didSelectCountryRow(int row);
    void locationPicked(const Location* location) override;
    void doneTouched();
    void cancelTouched();

    kit::KVSearchBar* searchBar() const { return searchBar_; }
    QListView* countryList() const { return list_; }

private:
    app::ChartModel& chartModel_;
    app::UserProfile& profile_;
    kit::KVSearchBar* searchBar_ = nullptr;
    QListView* list_ = nullptr;
    QStringListModel* model_ = nullptr;
    LocationPickerDelegate* delegate_ = nullptr;
    QStringList locationGroups_;
    std::optional<PlaceRecord> picked_;
    int numLocationsFound_ = 0;
    bool dismissModally_ = false;
};

}  // namespace settings
