// The shared list repository as the repository screen shows it: every "StaticObservingList"
// record (at most 2000, by title), one level of folders, and the copy of a shared list into the
// user's own lists. A shared list whose stored entries are damaged is refused whole, with an
// alert that says so; the user's lists stay as they were.
#pragma once

#include "ObservingList.h"
#include "StaticObservingList.h"

#include <functional>
#include <optional>

namespace app {

class UserProfile;

class ObservingListRepository {
public:
    static constexpr int kQueryLimit = 2000;
    using Alert = std::function<void(const std::string& title, const std::string& message)>;
    using Fetcher = std::function<void(const std::shared_ptr<StaticObservingList>&, cloud::Object::ObjectBlock)>;
    using Query = std::function<void(cloud::Object::ObjectsBlock)>;

    // An imported list joins the given profile.
    explicit ObservingListRepository(UserProfile& profile);

    // Runs the repository query; done is called once the rows are filtered again.
    void refreshLists(std::function<void()> done = nullptr);
    // Takes the records a query found (none after a failure) and filters them for the open folder.
    void setAllLists(const std::vector<cloud::Object::Ptr>& records);
    void filterAllLists();
    const std::vector<std::shared_ptr<StaticObservingList>>& currentLists() const { return currentLists_; }
    const std::optional<std::string>& directoryName() const { return directoryName_; }
    // Opens a folder row, or copies a list row; rows whose data has not arrived do nothing.
    void selectRow(size_t row, std::function<void(bool)> done = nullptr);
    void backTouched();
    std::string navigationTitle() const;

    // The row texts: title and the description with spaces and tabs trimmed at both ends.
    static std::string rowTitle(const StaticObservingList& record);
    static std::string rowSubtitle(const StaticObservingList& record);

    // Copies one shared list into the user's lists; done gets whether a list was added.
    void addStaticListToUserData(const std::shared_ptr<StaticObservingList>& shared,
                                 std::function<void(bool)> done = nullptr);
    // Why a stored "skyObjects" value cannot be copied; none when every entry can be read.
    static std::optional<std::string> damageIn(const nlohmann::json& skyObjects);

    void setAlert(Alert alert) { alert_ = std::move(alert); }
    void setFetcher(Fetcher fetcher) { fetcher_ = std::move(fetcher); }
    void setQuery(Query query) { query_ = std::move(query); }
    void setOffline(bool offline) { offline_ = offline; }

private:
    void alert(const std::string& title, const std::string& message) const;

    UserProfile& profile_;
    std::vector<std::shared_ptr<StaticObservingList>> allLists_;
    std::vector<std::shared_ptr<StaticObservingList>> currentLists_;
    std::optional<std::string> directoryName_;
    Alert alert_;
    Fetcher fetcher_;
    Query query_;
    bool offline_ = false;
};

}  // namespace app
