// The observing planner: a form that finds every catalogue object of the chosen categories that
// passes ranges of altitude, magnitude, azimuth, size, position, distance and double-star
// separation, lies in the typed catalogues and the chosen constellation, and is visible from the
// chosen site in the chosen time range. The search runs on a worker thread from an observer of
// its own (the chart is never moved), reports each category done with an estimate of the time
// left, can be cancelled, and opens its results (its own copy, sorted by catalogue number) on the
// search results screen. The time range and the site are chosen on two sub-screens.
#pragma once

#include "CategoryInformation.h"
#include "InfoScreens.h"
#include "KVViewController.h"
#include "PlannerSearch.h"

#include <QElapsedTimer>

#include <array>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace app {
class ChartModel;
class ObservingSite;
}  // namespace app

namespace kit {
class KVButton;
class KVObjectTypesTableViewCell;
class KVRangeSliderWithFieldsManager;
class KVTableView;
class KVTableViewCell;
class RangeSeekSlider;
}  // namespace kit

namespace info {

class PlannerViewController : public kit::KVViewController {
public:
    enum Range { kAltitude, kMagnitude, kAzimuth, kSize, kRightAscension, kDeclination, kDistance, kSeparation };
    static constexpr int kRangeCount = 8;

    // Searches at the time and place of the model's chart, in its database.
    explicit PlannerViewController(const InfoContext& context, QWidget* parent = nullptr);
    ~PlannerViewController() override;

    // The 15 categories in their order, none selected.
    static kit::CategoryList categoriesList();
    const kit::CategoryList& categories() const { return categories_; }

    kit::KVTableView* mainTable() const { return mainTable_; }
    kit::KVObjectTypesTableViewCell* objectTypesCell() const { return objectTypesCell_; }
    kit::KVTableViewCell* locationCell() const { return locationCell_; }
    kit::KVTableViewCell* timeCell() const { return timeCell_; }
    kit::KVRangeSliderWithFieldsManager* rangeManager(Range range) const;
    QLineEdit* catalogTF() const { return catalogTF_; }
    QComboBox* constellationPicker() const { return constellationPicker_; }
    kit::KVButton* searchBtn() const { return searchBtn_; }
    kit::KVButton* resetOptionsBtn() const { return resetOptionsBtn_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QLabel* progressLabel() const { return progressLabel_; }

    // The search's criteria as the form stands (the time range rectified).
    PlannerCriteria criteria() const;
    // The categories chosen, as type ranges in list order.
    std::vector<PlannerTypeRange> selectedTypeRanges() const;

    // --- Time range --------------------------------------------------------------------------
    // Tonight as seen from the site: from the Sun's setting to -18 degrees to its rising there.
    // Without an astronomical night there is no tonight range: the row says so and a search asks
    // for another range.
    void setTimeRangeToTonight();
    void setTimeRangeToAnyDate();
    void setTimeRangeToStart_end(double beginJD, double endJD);
    double beginJD() const { return beginJD_; }
    double endJD() const { return endJD_; }
    bool useTonightAsDateRange() const { return useTonightAsDateRange_; }
    bool isDefaultDateRange() const;
    // Tonight's range from the chosen site (else the chart's place) on the chart's local day.
    std::optional<PlannerTimeRange> tonight() const;
    const QString& timeRangeString() const { return timeRangeString_; }

    // --- Site --------------------------------------------------------------------------------
    // A fresh site at the chart's present place, named "Current Location".
    void setSiteToCurrentLocation();
    void setSiteToAnyLocation();
    void setSiteForPlanner(std::shared_ptr<app::ObservingSite> site);
    const std::shared_ptr<app::ObservingSite>& siteForPlanner() const { return site_; }
    bool useCurrentLocation() const { return useCurrentLocation_; }

    // --- Actions -----------------------------------------------------------------------------
    // Starts the search (the "Planner" alert without a category); the results screen is pushed
    // when it ends.
    void searchTouched();
    void cancelSearch();
    bool searching() const { return search_ != nullptr; }
    void resetTouched();
    void doneTouched();
    void moreFewerRangesButtonTapped();
    bool showMoreRanges() const { return showMoreRanges_; }
    void showTimeRangeScreen();
    void showLocationScreen();

protected:
    void showEvent(QShowEvent* event) override;
    void applyTheme() override;

private:
    struct RangeRow;
    kit::KVTableViewCell* makeRangesCell(std::initializer_list<Range> ranges);
    void updateMoreFewerRangesButton();
    void updateSiteControls();
    void updateRows();
    void searchProgress(int done, int total);
    void searchFinished(std::vector<SkyObjectID> ids);
    void endSearch();

    InfoContext context_;
    const app::ChartModel& model_;
    kit::CategoryList categories_;
    kit::KVTableView* mainTable_;
    kit::KVObjectTypesTableViewCell* objectTypesCell_;
    kit::KVTableViewCell* locationCell_ = nullptr;
    kit::KVTableViewCell* timeCell_ = nullptr;
    kit::KVTableViewCell* moreRangesCell_ = nullptr;
    int moreRangesRow_ = -1;
    QPushButton* moreFewerRangeSlidersButton_ = nullptr;
    std::array<std::unique_ptr<RangeRow>, kRangeCount> ranges_;
    QLineEdit* catalogTF_ = nullptr;
    QComboBox* constellationPicker_ = nullptr;
    kit::KVButton* resetOptionsBtn_;
    kit::KVButton* searchBtn_;
    QWidget* progressBar_;
    QLabel* progressLabel_;
    QProgressBar* progress_;
    QPushButton* cancelButton_;
    QAction* doneAction_ = nullptr;

    double beginJD_ = 0;
    double endJD_ = 0;
    bool useTonightAsDateRange_ = false;
    bool noTonight_ = false;
    QString timeRangeString_;
    std::shared_ptr<app::ObservingSite> site_;
    bool useCurrentLocation_ = false;
    bool showMoreRanges_ = false;
    std::unique_ptr<PlannerSearch> search_;
    QElapsedTimer searchClock_;
};

}  // namespace info
