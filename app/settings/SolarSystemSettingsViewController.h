// The settings page of the planets, moons and minor bodies on the chart, and where the user
// fetches fresh orbital elements of comets and asteroids, with the time of the last update.
#pragma once

#include "ChartSettingsPage.h"

#include <memory>

class QLabel;
class QPushButton;

namespace fnd {
class UserDefaults;
}

namespace app {
class ElementsDownloaderDelegate;
struct ElementsUpdateResult;
}  // namespace app

namespace settings {

class SolarSystemSettingsViewController : public ChartSettingsPage {
public:
    // The settings store keeps the time of the last update of the elements.
    SolarSystemSettingsViewController(app::ChartModel& model, fnd::UserDefaults& defaults, QWidget* parent = nullptr);
    ~SolarSystemSettingsViewController() override;

    QPushButton* updateOrbitDataBtn() const { return updateButton_; }
    QLabel* lastUpdateLabel() const { return lastUpdateLabel_; }
    // Starts a download of the elements, with its results shown.
    void updateOrbitData();
    // "Last Updated: " and the time of the last successful update, or empty before the first.
    void updateLastUpdateLabel();
    // The downloader's report at the end of an update.
    void downloadFinished(const app::ElementsUpdateResult* result);

protected:
    void viewWillAppear() override;
    void pageWillLeave(CSkyChart& chart) override;

private:
    void setButtonUpdating(bool updating);

    fnd::UserDefaults& defaults_;
    QPushButton* updateButton_;
    QLabel* lastUpdateLabel_;
    std::shared_ptr<app::ElementsDownloaderDelegate> delegate_;
};

}  // namespace settings
