/*
 * Lists places from one of three sources, chosen by the sign of groupNumber_: search results when
 * negative, the user's observing sites when zero, the cities of one country when positive.
 * buildNameIndex sorts the source's numbers into sections by first character, and
 * LocationListModel flattens these sections into rows that it reads back from the page. A click
 * travels the other way, from list row to section and row, to a number and finally to a place or
 * site. For sites, a listener that is registered while the page is shown triggers the rebuilding.
 */
#include "LocationPickerViewController.h"

#include "KVRoundedButton.h"
#include "KVTableViewCell.h"
#include "LocationDatabase.h"
#include "LocationViewController.h"
#include "NavigationController.h"
#include "ObservingSite.h"
#include "PFObjectUpdateListener.h"
#include "PluralFormatter.h"
#include "SettingsPages.h"
#include "SitePages.h"
#include "UserProfile.h"
#include "Utility.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace settings {

namespace {

// Hears the user's data change for a page that may be gone by then.
class SitesListener : public app::PFObjectUpdateListener {
public:
    explicit SitesListener(LocationPickerViewController* page) : page_(page) {}
    void dataUpdatedWithEventKey(const std::string& key) override
    {
        // The QPointer turns null when the page is destroyed, so an event that arrives later is
        // dropped.
        if (page_) page_->dataUpdatedWithEventKey(key);
    }

private:
    QPointer<LocationPickerViewController> page_;
};

// The name is read only once the site's data has been fetched; until then the placeholder text
// stands in for it, both in the list and in the sorting.
QString SiteName(const app::ObservingSite& site, const QString& fetching)
{
    return site.isDataAvailable() ? QString::fromStdString(site.name()) : fetching;
}

}  // namespace

// MARK: - Model

LocationListModel::LocationListModel(LocationPickerViewController* page) : QAbstractListModel(page), page_(page) {}

// Qt asks for the rows below a valid parent as well; a flat list must answer 0 there.
int LocationListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

// A section header is (section, -1) and a row outside the list is (-1, -1), so testing row >= 0
// rules out both.
std::pair<int, int> LocationListModel::sectionAndRow(int listRow) const
{
    return listRow >= 0 && listRow < int(rows_.size()) ? rows_[size_t(listRow)] : std::make_pair(-1, -1);
}

// The header and number roles index the page's keys without a bounds check. rows_ must therefore
// match the page's current sections, which is why reload has to follow a rebuilding of them.
QVariant LocationListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const auto [section, row] = rows_[size_t(index.row())];
    const bool isKey = row < 0;
    switch (role) {
    case Qt::DisplayRole: return isKey ? page_->keys()[size_t(section)] : page_->cellText(section, row);
    case IsSectionRole: return isKey;
    case NumberRole: return isKey ? -1 : page_->numbersForKey(page_->keys()[size_t(section)])[size_t(row)];
    case Qt::FontRole:
        if (isKey) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ForegroundRole: return kit::KVTableViewCell::textColor();
    default: return {};
    }
}

Qt::ItemFlags LocationListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    // Headers are enabled but cannot be selected.
    return data(index, IsSectionRole).toBool() ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Writes a header and then its entries for each key. Keys "A" with two entries and "B" with one
// give (0,-1), (0,0), (0,1), (1,-1), (1,0). The reset calls enclose the change so that attached
// views drop their old indexes.
void LocationListModel::reload()
{
    beginResetModel();
    rows_.clear();
    const auto& keys = page_->keys();
    for (int section = 0; section < int(keys.size()); ++section) {
        rows_.push_back({section, -1});
        const int count = int(page_->numbersForKey(keys[size_t(section)]).size());
        for (int row = 0; row < count; ++row) rows_.push_back({section, row});
    }
    endResetModel();
}

// MARK: - Page

LocationPickerViewController::LocationPickerViewController(app::ChartModel& model, app::UserProfile& profile,
                                                           int groupNumber, std::vector<PlaceRecord> results,
                                                           QWidget* parent)
    : KVViewController(parent),
      chartModel_(model),
      profile_(profile),
      groupNumber_(groupNumber),
      results_(std::move(results))
{
    setObjectName("LocationPicker");
    setWindowTitle(L("Locations"));
    fetchingString_ = L("Fetching\u2026");
    if (groupNumber_ == 0) setHelpFilename("Observing Sites.html");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 4, 8, 4);
    editButton_ = new QToolButton(bar);
    editButton_->setObjectName("editButton");
    editButton_->setText(L("Edit"));
    editButton_->setVisible(groupNumber_ == 0);
    connect(editButton_, &QToolButton::clicked, this, [this] { setEditing(!editing_); });
    titleLabel_ = new QLabel(bar);
    titleLabel_->setObjectName("titleLabel");
    titleLabel_->setAlignment(Qt::AlignCenter);
    doneButton_ = new QToolButton(bar);
    doneButton_->setObjectName("doneButton");
    doneButton_->setText(L("Done"));
    // The Done and Create buttons stay hidden until setStandAlone finds that the page manages the
    // user's sites.
    doneButton_->hide();
    connect(doneButton_, &QToolButton::clicked, this, [this] { doneTouched(); });
    barRow->addWidget(editButton_);
    barRow->addWidget(titleLabel_, 1);
    barRow->addWidget(doneButton_);
    column->addWidget(bar);

    createSiteButton_ = new kit::KVRoundedButton(L("Create Observing Site"), this);
    createSiteButton_->setObjectName("createSiteButton");
    createSiteButton_->styleAsAddButton();
    createSiteButton_->setMinimumHeight(36);
    createSiteButton_->hide();
    createSiteButton_->setEnabled(false);
    connect(createSiteButton_, &QAbstractButton::clicked, this, [this] { createNewSite(); });
    column->addWidget(createSiteButton_);

    auto* listRow = new QHBoxLayout;
    list_ = new QListView(this);
    list_->setObjectName("locationList");
    list_->setUniformItemSizes(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    model_ = new LocationListModel(this);
    list_->setModel(model_);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        const auto [section, row] = model_->sectionAndRow(index.row());
        // Headers carry row -1 and are ignored, and while editing a click does not pick a place.
        if (row >= 0 && !editing_) didSelectRow(section, row);
    });
    index_ = new QListView(this);
    index_->setObjectName("sectionIndex");
    index_->setModel(new QStringListModel(index_));
    index_->setFixedWidth(28);
    index_->setFrameShape(QFrame::NoFrame);
    // Scrolls to the header of the clicked section. The strip shows one title per key in the same
    // order, so its row number is the section number: with two entries under "A", a click on "B"
    // looks for (1, -1) and finds it at list row 3.
    connect(index_, &QListView::clicked, this, [this](const QModelIndex& index) {
        for (int row = 0; row < model_->rowCount(); ++row)
            if (model_->sectionAndRow(row) == std::make_pair(index.row(), -1))
                list_->scrollTo(model_->index(row), QAbstractItemView::PositionAtTop);
    });
    listRow->addWidget(list_, 1);
    listRow->addWidget(index_);
    column->addLayout(listRow, 1);

    if (groupNumber_ == 0) updateTitle();
    // The label is filled by hand once, because the titles set so far came before the connection
    // below; later changes reach it through the signal.
    titleLabel_->setText(windowTitle());
    connect(this, &QWidget::windowTitleChanged, titleLabel_, &QLabel::setText);
    // Needs model_ and the strip's string model, so it runs after both have been created.
    buildNameIndex();
}

LocationPickerViewController::~LocationPickerViewController()
{
    // Applies when the page is destroyed without a hide event having removed the listener.
    if (listener_) profile_.removeFetchedDataListener_forKeys(listener_.get(), {"observingSites"});
}

void LocationPickerViewController::setStandAlone(bool standAlone)
{
    standAlone_ = standAlone;
    // Managing means creating and editing sites, which makes sense only for the user's own group;
    // for a country or for search results the flag changes none of the buttons. The index strip
    // gives way while managing.
    const bool managing = standAlone_ && groupNumber_ == 0;
    createSiteButton_->setVisible(managing);
    createSiteButton_->setEnabled(managing);
    doneButton_->setVisible(managing);
    index_->setVisible(!managing);
    list_->setAccessibleDescription(managing ? "managing" : "");
}

// Refills sites_ with the sites that are not deleted, in sorted order. Sites whose data is still
// being fetched are kept and appear under the placeholder text. Without a collection in the
// profile the list is empty.
void LocationPickerViewController::loadSites()
{
    sites_.clear();
    if (app::UserProfile::List* all = profile_.existingCollectionForKey("observingSites"))
        for (const auto& record : *all)
            if (auto site = std::dynamic_pointer_cast<app::ObservingSite>(record); site && !site->isDeleted())
                sites_.push_back(site);
    sortObservingSites(sites_);
}

void LocationPickerViewController::sortObservingSites(std::vector<std::shared_ptr<app::ObservingSite>>& sites)
{
    const QString fetching = L("Fetching\u2026");
    // Unfetched sites all compare as the same placeholder; the stable sort leaves them, and sites
    // sharing a name, in the order of the profile.
    std::stable_sort(sites.begin(), sites.end(), [&](const auto& a, const auto& b) {
        return QString::compare(SiteName(*a, fetching), SiteName(*b, fetching), Qt::CaseSensitive) < 0;
    });
}

// The meaning of the number depends on the group: a position in results_, a position in sites_, or
// a city number of the atlas. A number out of range gives an empty text.
QString LocationPickerViewController::textForNumber(int number) const
{
    if (groupNumber_ < 0) {
        if (number < 0 || number >= int(results_.size())) return {};
        const PlaceRecord& record = results_[size_t(number)];
        const char* country = GetCountryName(record.place.country);
        return QStringLiteral("%1 (%2)").arg(QString::fromStdString(record.name),
                                             QString::fromUtf8(country ? country : ""));
    }
    if (groupNumber_ == 0) {
        if (number < 0 || number >= int(sites_.size())) return {};
        return SiteName(*sites_[size_t(number)], fetchingString_);
    }
    Location city{};
    return GetCity(number, &city) && city.name ? QString::fromUtf8(city.name) : QString();
}

// Rebuilds the sections from the source and passes them on to the list and the index strip. Within
// a section the numbers keep the order in which they were added: search order for results, name
// order for sites, atlas order for cities.
void LocationPickerViewController::buildNameIndex()
{
    names_.clear();
    auto add = [this](const QString& name, int number) {
        // "Paris" and "Pau" both go under "P", while "paris" gets a section "p" of its own. An
        // empty name has no first character and is filed under a blank.
        names_[name.isEmpty() ? QStringLiteral(" ") : QString(name.front())].push_back(number);
    };
    if (groupNumber_ < 0) {
        for (int i = 0; i < int(results_.size()); ++i) add(QString::fromStdString(results_[size_t(i)].name), i);
    } else if (groupNumber_ == 0) {
        // Must come before the loop, since the numbers stored are positions in the freshly sorted
        // sites_.
        loadSites();
        for (int i = 0; i < int(sites_.size()); ++i) add(SiteName(*sites_[size_t(i)], fetchingString_), i);
    } else {
        const int first = GetCountryFirstCity(groupNumber_);
        const int count = GetCountryCityCount(groupNumber_);
        // City numbers of a country are consecutive: a first city of 200 and a count of 3 give
        // 200, 201 and 202. A negative first number means no cities, and the loop does not start.
        for (int i = first; first >= 0 && i < first + count; ++i) {
            Location city{};
            if (GetCity(i, &city)) add(QString::fromUtf8(city.name ? city.name : ""), i);
        }
    }
    // A plain comparison of the keys: case-sensitive and not localised, so "Z" comes before "a".
    keys_.clear();
    for (const auto& entry : names_) keys_.push_back(entry.first);
    std::sort(keys_.begin(), keys_.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    // Only after the keys are sorted, because the model's rows refer to sections by their position
    // in keys_.
    model_->reload();
    QStringList titles;
    for (const QString& key : sectionIndexTitles()) titles << key;
    static_cast<QStringListModel*>(index_->model())->setStringList(titles);
}

// Returns a reference into names_, or to a shared empty vector for an unknown key, so a lookup
// adds no entry. The reference is good only until the next buildNameIndex clears the map.
const std::vector<int>& LocationPickerViewController::numbersForKey(const QString& key) const
{
    static const std::vector<int> none;
    auto found = names_.find(key);
    return found == names_.end() ? none : found->second;
}

std::vector<QString> LocationPickerViewController::sectionIndexTitles() const
{
    // The strip is hidden while sites are managed, so it gets no titles.
    if (standAlone_ && groupNumber_ == 0) return {};
    return keys_;
}

QString LocationPickerViewController::cellText(int section, int row) const
{
    if (section < 0 || section >= int(keys_.size())) return {};
    const std::vector<int>& numbers = numbersForKey(keys_[size_t(section)]);
    return row >= 0 && row < int(numbers.size()) ? textForNumber(numbers[size_t(row)]) : QString();
}

// Resolves the row to its number and acts by source. Results and cities go to the delegate as a
// Location. A site opens its editor when the page stands alone; otherwise it is offered to the
// delegate, first as the site itself and then, if declined, as a Location.
void LocationPickerViewController::didSelectRow(int section, int row)
{
    if (section < 0 || section >= int(keys_.size())) return;
    const std::vector<int>& numbers = numbersForKey(keys_[size_t(section)]);
    if (row < 0 || row >= int(numbers.size())) return;
    const int number = numbers[size_t(row)];
    if (groupNumber_ != 0) {
        PlaceRecord record;
        if (groupNumber_ < 0) {
            record = results_[size_t(number)];
        } else {
            Location city{};
            if (!GetCity(number, &city)) return;
            record = PlaceRecord(city);
        }
        // A copy of its own goes to the delegate, whatever the delegate does with this page.
        const Location place = record.location();
        if (delegate_) delegate_->locationPicked(&place);
        return;
    }
    // A shared pointer of its own keeps the site alive even if sites_ is refilled during the calls
    // below.
    std::shared_ptr<app::ObservingSite> site = sites_[size_t(number)];
    if (standAlone_) {
        auto* page = new LocationViewController(chartModel_, profile_);
        page->setStandAlone(true);
        page->setEditingExistingSite(true);
        page->setObservingSite(site);
        ShowOnStackOf(page, this, "LocationViewStack");
        return;
    }
    // A delegate that answers true has taken the site, so the page leaves at once and no Location
    // follows.
    if (delegate_ && delegate_->observingSitePicked(site)) {
        PopOrClose(this);
        return;
    }
    Location place{};
    site->convertToLocation(&place);
    // The record copies the texts that convertToLocation points to, and the Location passed on
    // refers to these copies.
    const PlaceRecord record(place);
    const Location copy = record.location();
    if (delegate_) delegate_->locationPicked(&copy);
}

// The site starts at latitude 0, longitude 0 under a stock name, and its editor opens only after
// the profile reports success. The test repeats the condition under which the button is shown, so
// a direct call cannot create a site from another kind of list.
void LocationPickerViewController::createNewSite()
{
    if (!(standAlone_ && groupNumber_ == 0)) return;
    auto site = app::UserObservingSite::create();
    site->initWithLatitudeDegrees_longitudeDegrees_andName(0, 0, L("Untitled Site").toStdString());
    QPointer<LocationPickerViewController> self(this);
    profile_.addObservingSite_withBlock(site, [self, site](bool success, const fnd::Error* error) {
        // The answer may come after the page has been destroyed; then nothing is left to update
        // and no editor opens.
        if (!self) return;
        if (!success) {
            if (error)
                kit::Utility::showAlertWithTitle_message(
                    L("Could Not Create Site with Name %@").replace("%@", QString::fromStdString(site->name())),
                    QString::fromStdString(error->message));
            return;
        }
        self->updateTitle();
        auto* page = new LocationViewController(self->chartModel_, self->profile_);
        page->setStandAlone(false);
        page->setCreatingNewSite(true);
        page->setObservingSite(site);
        ShowOnStackOf(page, self, "LocationViewStack");
    });
}

void LocationPickerViewController::deleteRow(int section, int row)
{
    if (groupNumber_ != 0 || section < 0 || section >= int(keys_.size())) return;
    const std::vector<int>& numbers = numbersForKey(keys_[size_t(section)]);
    if (row < 0 || row >= int(numbers.size())) return;
    // Held by its own pointer, because the callback still needs the site's name and the rebuilding
    // replaces sites_.
    std::shared_ptr<app::ObservingSite> site = sites_[size_t(numbers[size_t(row)])];
    // A site that is already marked deleted is not removed a second time.
    if (site->isDeleted()) return;
    QPointer<LocationPickerViewController> self(this);
    profile_.removeObservingSite_withBlock(site, [self, site](bool success, const fnd::Error* error) {
        if (!self) return;
        if (success) {
            // The rows change only once the removal has succeeded; after a failure the site stays
            // in the list.
            self->buildNameIndex();
            self->updateTitle();
            return;
        }
        if (error) {
            const QString name = site->isDataAvailable() ? QString::fromStdString(site->name()) : L("Observing Site");
            kit::Utility::showAlertWithTitle_message(L("Could Not Delete %@").replace("%@", name),
                                                     QString::fromStdString(error->message));
        }
    });
}

// Applies only to the user's sites. Creating a site is not offered while editing, and in a page
// that only picks a site the Create button stays hidden in both states.
void LocationPickerViewController::setEditing(bool editing)
{
    if (groupNumber_ != 0) return;
    editing_ = editing;
    editButton_->setText(editing ? L("End Edit") : L("Edit"));
    const bool managing = standAlone_;
    createSiteButton_->setVisible(managing && !editing);
    createSiteButton_->setEnabled(managing && !editing);
}

void LocationPickerViewController::updateTitle()
{
    if (groupNumber_ != 0) return;
    loadSites();
    const long count = long(sites_.size());
    const std::string format = fnd::PluralFormatter::format(fnd::Locale::current(), count, L("%@ Site").toStdString(),
                                                            L("%@ Sites").toStdString());
    // The formatter picks the singular or plural pattern for the count and the number then
    // replaces "%@": in English 1 gives "1 Site" and 5 gives "5 Sites".
    setWindowTitle(QString::fromStdString(format).replace("%@", QString::number(count)));
}

void LocationPickerViewController::refreshData()
{
    if (groupNumber_ != 0) return;
    app::UserProfile::loadCurrentUserDataForcingFullRefresh(true);
    updateTitle();
}

void LocationPickerViewController::dataUpdatedWithEventKey(const std::string& key)
{
    // Updates are passed over while editing, so rows do not move under the user's hand; a
    // successful deletion still rebuilds the list itself.
    if (key == "observingSites" && !editing_) {
        buildNameIndex();
        updateTitle();
    }
}

void LocationPickerViewController::doneTouched()
{
    if (QWidget* top = window(); top && top != this) top->close();
}

void LocationPickerViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    // The navigation bar above the page shows the title: the page's own bar would show it twice.
    titleLabel_->setVisible(!StackOf(this));
    // No listener is registered while the page is hidden, so the list is rebuilt on each show to
    // take in what changed meanwhile.
    buildNameIndex();
    // A repeated show event finds the listener in place and does not register another.
    if (!listener_) {
        listener_ = std::make_shared<SitesListener>(this);
        profile_.addFetchedDataListener_forKeys(listener_, {"observingSites"});
    }
}

void LocationPickerViewController::hideEvent(QHideEvent* event)
{
    KVViewController::hideEvent(event);
    // The profile identifies the listener by its address, so it is removed before the pointer is
    // reset. The null listener then lets the next show event register a new one.
    if (listener_) profile_.removeFetchedDataListener_forKeys(listener_.get(), {"observingSites"});
    listener_.reset();
}

}  // namespace settings
