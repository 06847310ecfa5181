// The shared observing-list repository: folders first, then lists, each level in title order
// (one level of folders), and a list copied into the user's own lists when picked. Offline the
// screen says so and stays empty.
#pragma once

#include "InfoScreens.h"
#include "KVViewController.h"

#include <memory>

class QListView;

namespace app {
class ObservingListRepository;
}

namespace info {

class StaticObservingListsViewController : public kit::KVViewController {
public:
    static constexpr int kRowHeight = 76;

    // With no repository given, the object server's.
    explicit StaticObservingListsViewController(const InfoContext& context,
                                                std::shared_ptr<app::ObservingListRepository> repository = nullptr,
                                                QWidget* parent = nullptr);
    ~StaticObservingListsViewController() override;

    app::ObservingListRepository& repository() const { return *repository_; }
    QListView* mainTable() const { return mainTable_; }
    QAction* backButton() const { return backButton_; }
    bool isQuerying() const { return querying_; }

    void refreshLists();
    void tableView_didSelectRowAtIndexPath(int row);
    void backTouched();
    void updateBackButton();
    void doneTouched();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    InfoContext context_;

    std::shared_ptr<app::ObservingListRepository> repository_;
    QListView* mainTable_;
    class Rows;
    Rows* rows_;
    QAction* backButton_;
    QAction* doneAction_;
    bool querying_ = false;
    bool queried_ = false;
};

}  // namespace info
