// The settings page "On-Demand Data": a first row that opens the Apollo missions page, then one
// row per data package with its state: installed, downloading (with its progress) or available
// (with a Download button). Downloads run on workers and go on when the page closes; the page
// shown again follows them.
#pragma once

#include "OnDemandData.h"
#include "SettingsSubviewController.h"

#include <QString>

#include <vector>

class QAbstractButton;
class QLabel;
class QProgressBar;

namespace kit {
class KVTableViewCell;
}

namespace fnd {
class UserDefaults;
}

namespace help {

class OnDemandDataViewController : public settings::SettingsSubviewController {
public:
    // The Apollo page it opens reads the settings store it is handed (borrowed).
    explicit OnDemandDataViewController(fnd::UserDefaults& defaults, QWidget* parent = nullptr);

    // The package rows, in table order.
    struct PackageRow {
        DataPackage package;
        kit::KVTableViewCell* cell = nullptr;
        QLabel* status = nullptr;
        QAbstractButton* button = nullptr;
        QProgressBar* progress = nullptr;
    };
    const std::vector<PackageRow>& packageRows() const { return rows_; }
    kit::KVTableViewCell* apolloCell() const { return apollo_; }

    // The row's Download button: starts its download unless the package is installed or
    // downloading, or the row does not exist.
    void downloadDataForRow(int row);
    // Pushes the Apollo missions page.
    void showApollo();
    // The status line and fraction of a row (the bar hides at 0 or less and at 1 or more).
    void updateDownloadProgessWithStatus_andFractionCompleted_forRow(const QString& status, float fraction, int row);

private:
    fnd::UserDefaults& defaults_;
    void loadOnDemandDataDictionary();
    void styleRow(int row);
    DataPackageDownload::Callbacks callbacksForRow(int row);
    void finishDownload(int row, bool installed, const std::string& message);

    kit::KVTableViewCell* apollo_ = nullptr;
    std::vector<PackageRow> rows_;
};

// The Apollo missions page: what the mission data holds and a button that opens the missions
// pages in the in-app browser: those of a configured site, or else the pages the program carries
// (html/apollo in the bundle). "Installed" only when one of them is there.
class ApolloMissionsViewController : public settings::SettingsSubviewController {
public:
    static constexpr const char* kSiteHostKey = "ApolloMissionsHost";
    // The bundle's missions page.
    static constexpr const char* kBundledPage = "html/apollo/index.html";
    // The site configured in the settings store (kSiteHostKey) with "/index.html", else the
    // bundled page's file address; empty when neither is there.
    std::string siteURL() const;

    // The page reads the site from the settings store it is handed (borrowed).
    explicit ApolloMissionsViewController(fnd::UserDefaults& defaults, QWidget* parent = nullptr);
    // Opens the missions site (the page's button).
    void viewMissions();
    QAbstractButton* actionButton() const { return button_; }
    QLabel* descriptionLabel() const { return description_; }
    QLabel* installedLabel() const { return installed_; }

private:
    fnd::UserDefaults& defaults_;
    QLabel* installed_;
    QLabel* description_;
    QAbstractButton* button_;
};

}  // namespace help
