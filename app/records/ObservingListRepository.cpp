/*
 * Shows the shared lists folder by folder and imports the one the user picks. A query fills
 * allLists_, filterAllLists derives currentLists_ from it for the open folder, and row numbers
 * refer to currentLists_, so they hold only until the next filtering. An import runs through
 * fetch, damage check, copy and save in turn, and a failure at any stage ends it with an alert.
 * The callbacks keep a plain pointer to the repository, which must outlive running requests.
 */
#include "ObservingListRepository.h"

#include "ProfileCollections.h"

#include <CloudLog.h>
#include <Query.h>

#include <algorithm>
#include <charconv>

namespace app {

ObservingListRepository::ObservingListRepository(UserProfile& profile) : profile_(profile)
{
    fetcher_ = [](const std::shared_ptr<StaticObservingList>& record, cloud::Object::ObjectBlock block) {
        record->fetchInBackground(std::move(block));
    };
    query_ = [](cloud::Object::ObjectsBlock block) {
        auto query = std::make_shared<cloud::Query>(StaticObservingList::kClassName);
        query->orderByAscending("title");
        query->setLimit(kQueryLimit);
        // Capturing the query keeps it alive until its results arrive.
        query->findObjectsInBackground(
            [query, block](const auto& records, const fnd::Error* error) { block(records, error); });
    };
}

void ObservingListRepository::alert(const std::string& title, const std::string& message) const
{
    if (alert_) alert_(title, message);
}

void ObservingListRepository::refreshLists(std::function<void()> done)
{
    if (offline_) {
        alert("Observing List Repository", "You must be connected to the internet to use this feature.");
        if (done) done();
        return;
    }
    query_([this, done](const std::vector<cloud::Object::Ptr>& records, const fnd::Error* error) {
        // A failed query empties the rows instead of leaving the earlier ones.
        setAllLists(error ? std::vector<cloud::Object::Ptr>() : records);
        if (done) done();
    });
}

void ObservingListRepository::setAllLists(const std::vector<cloud::Object::Ptr>& records)
{
    allLists_.clear();
    for (const auto& record : records) {
        if (allLists_.size() >= static_cast<size_t>(kQueryLimit)) break;
        // Records of another class are skipped and do not count towards the limit.
        if (auto list = std::dynamic_pointer_cast<StaticObservingList>(record)) allLists_.push_back(list);
    }
    filterAllLists();
}

// With no folder open the name compared is empty, which selects the records without a parent
// group.
void ObservingListRepository::filterAllLists()
{
    currentLists_.clear();
    std::string folder = directoryName_.value_or("");
    for (const auto& record : allLists_)
        if (record->parentGroupName() == folder) currentLists_.push_back(record);
    // Folders move to the front while the order within each kind stays: list A, folder B, list C,
    // folder D become B, D, A, C.
    std::stable_partition(currentLists_.begin(), currentLists_.end(), [](const auto& r) { return r->isAGroup(); });
}

void ObservingListRepository::selectRow(size_t row, std::function<void(bool)> done)
{
    if (row >= currentLists_.size() || !currentLists_[row]->isDataAvailable()) {
        if (done) done(false);
        return;
    }
    auto record = currentLists_[row];
    if (record->isAGroup()) {
        // A folder is known by its title alone: its rows are the records whose parent group name
        // equals it. The name must be set before filtering.
        directoryName_ = record->title();
        filterAllLists();
        if (done) done(true);
        return;
    }
    addStaticListToUserData(record, std::move(done));
}

void ObservingListRepository::backTouched()
{
    directoryName_.reset();
    filterAllLists();
}

std::string ObservingListRepository::navigationTitle() const
{
    return directoryName_ ? *directoryName_ : "Observing List Repository";
}

std::string ObservingListRepository::rowTitle(const StaticObservingList& record)
{
    return record.isDataAvailable() ? record.title() : std::string();
}

std::string ObservingListRepository::rowSubtitle(const StaticObservingList& record)
{
    if (!record.isDataAvailable()) return "Fetching...";
    std::string text = record.listDescription();
    size_t begin = text.find_first_not_of(" \t");
    // Text of nothing but blanks stops here, so the search for the last character below is sure to
    // find one. "  Moon " has begin 2 and end 5, which gives 4 characters.
    if (begin == std::string::npos) return {};
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// Reports the first problem found. A null value is no damage; it is imported as an empty list.
std::optional<std::string> ObservingListRepository::damageIn(const nlohmann::json& skyObjects)
{
    if (skyObjects.is_null()) return std::nullopt;
    if (!skyObjects.is_object()) return "its entries are not a dictionary";
    for (const auto& [key, value] : skyObjects.items()) {
        long position = -1;
        auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), position);
        // The number must use up the whole key: "12" passes, while "12a", "-1", an empty key and a
        // number too large for long are refused.
        if (ec != std::errc() || end != key.data() + key.size() || position < 0)
            return "the entry key \"" + key + "\" is not a position";
        auto entry = SkyObjectDictionary::initWithParseDict(value);
        if (!entry || entry->placeKey().empty()) return "the entry at position " + key + " names no catalogue object";
    }
    return std::nullopt;
}

void ObservingListRepository::addStaticListToUserData(const std::shared_ptr<StaticObservingList>& shared,
                                                      std::function<void(bool)> done)
{
    // Taken before the fetch, so that the alerts can name the list even when the fetch fails.
    std::string title = shared->title();
    auto failed = [this, title, done](const std::string& message) {
        alert("Could Not Import List: " + title, message);
        if (done) done(false);
    };
    fetcher_(shared, [this, shared, title, failed, done](const cloud::Object::Ptr&, const fnd::Error* error) {
        if (error) {
            failed(error->message);
            return;
        }
        nlohmann::json skyObjects = shared->objectForKey("skyObjects");
        // Checked before any list is created, so a refusal leaves nothing to undo.
        if (auto damage = damageIn(skyObjects)) {
            CloudLog("Refusing shared list " + shared->logName() + ": " + *damage);
            failed("The list is damaged: " + *damage + ". Nothing was imported.");
            return;
        }
        auto list = ObservingList::create();
        list->setTitle(shared->title());
        list->setObject("skyObjects", skyObjects.is_object() ? skyObjects : nlohmann::json::object());
        list->setListDescription(shared->listDescription());
        // Needs "skyObjects" to be set already, since the entries are built from it; validation
        // then works on those built entries.
        list->buildSkyObjectArrayFromDictionaries();
        list->validateEntries();
        records::AddObservingList(profile_, list, [this, title, failed, done](bool ok, const fnd::Error* saveError) {
            if (!ok) {
                failed(saveError ? saveError->message : std::string());
                return;
            }
            alert("Observing List Imported", "The observing list \"" + title + "\" has been successfully imported");
            if (done) done(true);
        });
    });
}

}  // namespace app
