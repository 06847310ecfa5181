// A list of places under a first-letter index: the cities of one country of the atlas, a set of
// search results, or the user's observing sites. In its managing form (standAlone, the observe
// menu's "Observing Sites") the site list also creates, opens and deletes sites.
#pragma once

#include "KVViewController.h"
#include "LocationPickerDelegate.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class QLabel;
class QListView;
class QToolButton;

namespace app {
class ChartModel;
class ObservingSite;
class PFObjectUpdateListener;
class UserProfile;
}  // namespace app

namespace kit {
class KVRoundedButton;
}

namespace settings {

class LocationPickerViewController;

// The rows of the list: each section's key, then its places.
class LocationListModel : public QAbstractListModel {
public:
    enum Role { IsSectionRole = Qt::UserRole + 1, NumberRole };
    // The page owns the model.
    explicit LocationListModel(LocationPickerViewController* page);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void reload();
    // The section and row of a list row; section -1 for a key row.
    std::pair<int, int> sectionAndRow(int listRow) const;

private:
    LocationPickerViewController* page_;
    std::vector<std::pair<int, int>> rows_;
};

class LocationPickerViewController : public kit::KVViewController {
public:
    // group -1: the given search results; 0: the user's sites; n > 0: the cities of entry n of
    // the atlas's country index.
    LocationPickerViewController(app::ChartModel& model, app::UserProfile& profile, int groupNumber,
                                 std::vector<PlaceRecord> results = {}, QWidget* parent = nullptr);
    ~LocationPickerViewController() override;

    int groupNumber() const { return groupNumber_; }
    void setStandAlone(bool standAlone);
    bool standAlone() const { return standAlone_; }
    void setLocationPickerDelegate(LocationPickerDelegate* delegate) { delegate_ = delegate; }

    void buildNameIndex();
    const std::vector<QString>& keys() const { return keys_; }
    const std::vector<int>& numbersForKey(const QString& key) const;
    // The index shown beside the list (none in the managing form).
    std::vector<QString> sectionIndexTitles() const;
    QString textForNumber(int number) const;
    // What a row shows, by section and row of the index.
    QString cellText(int section, int row) const;
    void didSelectRow(int section, int row);
    // The user's sites in their listed order (sorted by name; those without data as "Fetching…").
    const std::vector<std::shared_ptr<app::ObservingSite>>& sortedSites() const { return sites_; }
    static void sortObservingSites(std::vector<std::shared_ptr<app::ObservingSite>>& sites);

    void createNewSite();
    void deleteRow(int section, int row);
    void setEditing(bool editing);
    bool isEditing() const { return editing_; }
    void updateTitle();
    void refreshData();
    void dataUpdatedWithEventKey(const std::string& key);
    void doneTouched();

    QListView* listView() const { return list_; }
    LocationListModel* model() const { return model_; }
    kit::KVRoundedButton* createSiteButton() const { return createSiteButton_; }
    QToolButton* editButton() const { return editButton_; }
    QListView* indexView() const { return index_; }
    QLabel* titleLabel() const { return titleLabel_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    app::ChartModel& chartModel_;
    app::UserProfile& profile_;
    void loadSites();

    int groupNumber_;
    std::vector<PlaceRecord> results_;
    std::vector<std::shared_ptr<app::ObservingSite>> sites_;
    std::map<QString, std::vector<int>> names_;
    std::vector<QString> keys_;
    QString fetchingString_;
    bool standAlone_ = false;
    bool editing_ = false;
    LocationPickerDelegate* delegate_ = nullptr;
    std::shared_ptr<app::PFObjectUpdateListener> listener_;
    QListView* list_ = nullptr;
    QListView* index_ = nullptr;
    LocationListModel* model_ = nullptr;
    kit::KVRoundedButton* createSiteButton_ = nullptr;
    QToolButton* editButton_ = nullptr;
    QToolButton* doneButton_ = nullptr;
    QLabel* titleLabel_ = nullptr;
};

}  // namespace settings
