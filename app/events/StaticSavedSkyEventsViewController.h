// The "Special Events" list: the sky events the maker publishes (records of the class
// "StaticSavedSkyEvent"), the latest start first, each with its picture, title and description.
// An event with a map opens the saved sky event screen, any other the event detail screen. When
// the cloud cannot be reached or has no events, the list holds the built-in record of the most
// recent eclipse.
#pragma once

#include "SavedSkyEvent.h"

#include <KVViewController.h>

#include <QAbstractListModel>
#include <QPointer>

#include <memory>
#include <vector>

class QListView;

namespace app {
class ChartModel;
class UserProfile;
}  // namespace app

namespace events {

class StaticSavedSkyEventsModel : public QAbstractListModel {
public:
    enum Role : int { kDetailRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    void setEvents(std::vector<std::shared_ptr<app::SavedSkyEvent>> events);
    const std::vector<std::shared_ptr<app::SavedSkyEvent>>& events() const { return events_; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Redraws the pictures (night vision tints them).
    void refresh();

private:
    std::vector<std::shared_ptr<app::SavedSkyEvent>> events_;
};

class StaticSavedSkyEventsViewController : public kit::KVViewController {
public:
    // The most records listed, and the most the server gives in one request.
    static constexpr int kMaximumEvents = 2000;
    static constexpr int kPageSize = 1000;

    // The list works on the user's profile (borrowed): the eclipse page opens on it, and the
    // built-in eclipse that stands in for an empty list takes its settings store's articles host.
    explicit StaticSavedSkyEventsViewController(app::UserProfile& profile, QWidget* parent = nullptr);
    ~StaticSavedSkyEventsViewController() override;

    // Opens the list inside a navigation stack (from's, or a new one over its window), on the
    // profile and the main chart's model.
    static StaticSavedSkyEventsViewController* showSpecialEvents(app::UserProfile& profile, app::ChartModel* mainChart,
                                                                 QWidget* from);
    // The main chart's model, handed to the event detail screens opened from here (borrowed;
    // null: they open without a preview).
    void setMainChart(app::ChartModel* model);

    // Queries the published events (in the background); the list changes when they arrive.
    void refreshEvents();
    // Whether a refresh is under way.
    bool refreshing() const { return refreshing_ > 0; }
    void doneClicked();
    // Opens the row's event.
    void tableView_didSelectRowAtIndexPath(int row);

    StaticSavedSkyEventsModel* model() const { return model_; }
    QListView* mainTable() const { return table_; }
    void applyTheme() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void readPage(int skip, std::shared_ptr<std::vector<std::shared_ptr<app::SavedSkyEvent>>> read);
    void finish(const std::vector<std::shared_ptr<app::SavedSkyEvent>>& read, bool failed);

    app::UserProfile& profile_;
    StaticSavedSkyEventsModel* model_;
    QPointer<app::ChartModel> mainChart_;
    QListView* table_;
    int refreshing_ = 0;
    std::shared_ptr<bool> alive_;
};

}  // namespace events
