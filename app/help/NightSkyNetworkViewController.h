// Astronomy club events near the observer for this month and the next: date sections of events,
// then the service's credits. The two months are read on a worker thread when the screen is
// first shown and the table is filled once, when both are in; a tap shows the event's page in the
// in-app browser.
#pragma once

#include "ClubEvents.h"
#include "KVViewController.h"

#include <memory>
#include <optional>

class QLabel;

namespace equipment {
class SectionedRowsModel;
}

namespace kit {
class KVTableView;
}

namespace fnd {
class UserDefaults;
}

namespace help {

class NightSkyNetworkViewController : public kit::KVViewController {
public:
    // The hosts come from the settings store the screen is handed (borrowed).
    explicit NightSkyNetworkViewController(fnd::UserDefaults& defaults, QWidget* parent = nullptr);
    ~NightSkyNetworkViewController() override;

    // The place, date and host to read (today at the service's host, with no site, when not set);
    // set before the screen is first shown.
    void setRequest(ClubEventsRequest request) { request_ = std::move(request); }
    // Today's events around the site (degrees, east and north positive) at the service's host.
    ClubEventsRequest requestForSite(double longitudeDegrees, double latitudeDegrees) const;

    // The feed once both months are read (null before).
    const ClubEventsFeed* feed() const { return feed_.get(); }
    bool finished() const { return static_cast<bool>(feed_); }
    // Date sections plus the credits section, once finished.
    int numSections() const;
    // The section header of a date section: the date in the locale's long form.
    QString headerOfSection(int section) const;
    const NSNEvent* eventForIndexPath(int section, int row) const;
    kit::KVTableView* mainTable() const { return table_; }
    QLabel* activityIndicator() const { return activity_; }

    // Does what a tap on a row of the flat table does.
    void selectFlatRow(int flat);
    // The event's page in the in-app browser; the credits page.
    void showEventPage(const NSNEvent& event);
    void showCredits();
    void doneTouched();

    // The page of an event for the current theme.
    std::string pageForEvent(const NSNEvent& event) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    fnd::UserDefaults& defaults_;
    void loadEvents();
    void finishLoadEvents(std::shared_ptr<const ClubEventsFeed> feed);

    std::optional<ClubEventsRequest> request_;
    std::unique_ptr<ClubEventsLoader> loader_;
    std::shared_ptr<const ClubEventsFeed> feed_;
    kit::KVTableView* table_;
    equipment::SectionedRowsModel* model_;
    QLabel* activity_;
    bool started_ = false;
};

}  // namespace help
