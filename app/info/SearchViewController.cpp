/*
 * Finds objects by typed text and offers the built-in object lists while the field is empty. Two
 * pages share the space below the search bar: the table of lists and the live results, which are
 * searched again as the text changes. Return starts a separate, delayed search whose outcome
 * decides between object information, a results screen and an alert. Both searches go through
 * searchText and keep their IDs in results_, which feeds the live model. The last text and scroll
 * position live outside the class, so a later instance of the screen can restore them.
 */
#include "SearchViewController.h"

#include "InfoScreens.h"

#include "AppTheme.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "InfoScreens.h"
#include "KVSearchBar.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "ListMgr.h"
#include "NavigationController.h"
#include "ObjectInfoViewController.h"
#include "ObjectListViewController.h"
#include "ObjectSearch.h"
#include "ObserverState.h"
#include "RunLoop.h"
#include "SearchResultsViewController.h"
#include "Sizing.h"
#include "SkyObjectResultDelegate.h"
#include "SkyObjectResultsModel.h"
#include "Utility.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>

#include <algorithm>

namespace info {

namespace {

// Written when the screen is hidden and put back when it is shown with an empty field.
std::string gLastSearchText;
// The raw value of the table's scroll bar, stored at each change and restored in showEvent.
int gLastSearchScroll = 0;

// Pairs a list title with an image path relative to the bundle directory.
struct ListIcon {
    const char* title;
    const char* image;
};

// Titles are compared whole and case-sensitively, so "NGC Objects" does not pick up the "NGC-IC
// Objects" entry. A list whose title is changed elsewhere needs the same change here, or its row
// loses its icon.
constexpr ListIcon kListIcons[] = {
    {"History", "Icons/Generic/generic_history.png"},
    {"Tonight's Best", "Icons/Generic/generic_tonightsBest.png"},
    {"Sun & Planets", "Icons/Generic/generic_planet.png"},
    {"Moons", "Icons/Generic/generic_moon.png"},
    {"Brightest Asteroids", "Icons/Generic/generic_minorplanet.png"},
    {"Brightest Comets", "Icons/Generic/generic_comet.png"},
    {"Current Satellites", "Icons/Generic/generic_satellite.png"},
    {"GPS Satellites", "Icons/Generic/generic_satellite.png"},
    {"Geostationary Satellites", "Icons/Generic/generic_satellite.png"},
    {"Named Stars", "Icons/Generic/generic_star.png"},
    {"Brightest Stars", "Icons/Generic/generic_star.png"},
    {"Nearest Stars", "Icons/Generic/generic_star.png"},
    {"Best Double Stars", "Icons/Generic/generic_doublestar.png"},
    {"Best Variable Stars", "Icons/Generic/generic_variablestar.png"},
    {"Best Deep Sky Objects", "Icons/Generic/generic_galaxy.png"},
    {"NGC-IC Objects", "Icons/Generic/generic_galaxy.png"},
    {"NGC Objects", "Icons/Generic/generic_galaxy.png"},
    {"IC Objects", "Icons/Generic/generic_galaxy.png"},
    {"Messier Objects", "Icons/Generic/generic_messier.png"},
    {"Caldwell Objects", "Icons/Generic/generic_caldwell.png"},
    {"Constellations", "Icons/Generic/generic_constellation.png"},
    {"Asterisms", "Icons/Generic/generic_asterism.png"},
    {"Meteor Showers", "Icons/Generic/generic_meteorshower.png"},
};

}  // namespace

SearchViewController::SearchViewController(const InfoContext& context, QWidget* parent)
    : KVViewController(parent),
      context_(context),
      searchBar_(new kit::KVSearchBar(this)),
      pages_(new QStackedWidget(this)),
      mainTable_(new kit::KVTableView(pages_)),
      liveResults_(new QListView(pages_)),
      liveModel_(new SkyObjectResultsModel(context.model, this))
{
    setObjectName("SearchViewController");
    setHelpFilename("Search.html");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(searchBar_);
    layout->addWidget(pages_, 1);
    searchBar_->setPlaceholder(kit::AppTheme::isNightVision() ? QString() : tr("Enter Object Name"));
    searchBar_->setTextChangedHandler([this](const QString&) { updateLiveResults(); });
    connect(searchBar_->searchTextField(), &QLineEdit::returnPressed, this, [this] { searchBarSearchButtonClicked(); });

    mainTable_->setObjectName("mainTable");
    mainTable_->setRowSelectedHandler([this](int row) { tableView_didSelectRowAtIndexPath(row); });
    // The table is added first and becomes page 0; the live page follows as page 1.
    // updateLiveResults relies on that index.
    pages_->addWidget(mainTable_);

    auto* livePage = new QWidget(pages_);
    auto* liveLayout = new QVBoxLayout(livePage);
    liveLayout->setContentsMargins(0, 0, 0, 0);
    liveResults_->setObjectName("liveResults");
    SkyObjectResultDelegate::setUpListView(liveResults_, liveModel_);
    connect(liveResults_, &QListView::clicked, this, [this](const QModelIndex& index) {
        // objectIDAt can yield null, so a row without an ID opens nothing.
        if (const SkyObjectID* id = liveModel_->objectIDAt(index.row())) showObjectInfo(*id);
    });
    connect(liveResults_, &QListView::activated, this, [this](const QModelIndex& index) {
        if (const SkyObjectID* id = liveModel_->objectIDAt(index.row())) showObjectInfo(*id);
    });
    auto* noMatch = new QLabel(tr("No objects found matching search string."), livePage);
    // updateLiveResults looks the label up by this name, so the two strings must stay the same.
    noMatch->setObjectName("noMatchLabel");
    noMatch->setAlignment(Qt::AlignCenter);
    noMatch->hide();
    liveLayout->addWidget(noMatch);
    liveLayout->addWidget(liveResults_, 1);
    pages_->addWidget(livePage);
    connect(mainTable_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [](int value) { gLastSearchScroll = value; });

    // The titles are read once, before the table is filled from them; a chosen row is later turned
    // back into an index into this same vector.
    listList_ = ListMgr::getTitlesOfLists();
    fillListTable();
}

SearchViewController::~SearchViewController() = default;

// Gives the text as of the last time a search screen was hidden, not what is being typed now.
const std::string& SearchViewController::lastSearchText() { return gLastSearchText; }

// Returns an empty string for a title without an entry, which the caller takes to mean no icon.
std::string SearchViewController::findSearchIconNameForTitle(const std::string& title)
{
    for (const ListIcon& icon : kListIcons)
        if (title == icon.title) return icon.image;
    return {};
}

// Returns a null image when the title has no icon or the file cannot be loaded; fillListTable then
// leaves the row without a picture.
QImage SearchViewController::findSearchIconImageForRow(const std::string& title)
{
    const std::string name = findSearchIconNameForTitle(title);
    if (name.empty()) return {};
    const QImage image(QString::fromStdString(ObjectInfoViewController::bundleDirectory() + "/" + name));
    if (image.isNull()) return {};
    // Centred in an image 1.25 times as high, then tinted for the theme.
    QImage padded(image.width(), int(image.height() * 1.25), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the strips above and below the icon must be cleared
    // before drawing.
    padded.fill(Qt::transparent);
    QPainter painter(&padded);
    // An icon 40 pixels high gets an image 50 high and is drawn from row 5. With 30, the height
    // 37.5 is cut to 37 and the icon starts at row 3, leaving 3 rows above and 4 below.
    painter.drawImage(0, (padded.height() - image.height()) / 2, image);
    painter.end();
    const QColor tint =
        kit::AppTheme::isNightVision() ? QColor::fromRgbF(0.8f, 0, 0) : QColor::fromRgbF(0.8f, 0.8f, 0.8f);
    return kit::Sizing::tintedImageUsingColor(padded, tint);
}

// The header takes row 0, so the title at index i lands in row i + 1;
// tableView_didSelectRowAtIndexPath undoes that shift. Another row added above the lists would
// have to be counted there too.
void SearchViewController::fillListTable()
{
    mainTable_->removeAllRows();
    mainTable_->addSectionHeader(tr("Common Object Lists"));
    for (const std::string& title : listList_) {
        auto* cell = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Default);
        cell->textLabel()->setText(QString::fromStdString(title));
        cell->setAccessoryType(kit::KVTableViewCell::kDisclosureIndicator);
        const QImage icon = findSearchIconImageForRow(title);
        // The 28 by 35 box has the 1:1.25 shape of a padded square icon: 40 by 40 is padded to 40
        // by 50, and both sides then scale by 0.7 to fill the box exactly.
        if (!icon.isNull())
            cell->imageView()->setPixmap(
                QPixmap::fromImage(icon.scaled(28, 35, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        mainTable_->addCell(cell);
    }
}

// Works without a chart by falling back to the list manager's database, but the IDs then keep the
// order in which the database returned them. Empty text or no database gives an empty result.
std::vector<SkyObjectID> SearchViewController::searchText(CSkyChart* chart, const std::string& text, int room)
{
    CSkyDatabase* database = chart ? chart->mechanics().database() : ListMgr::skyDatabase();
    if (!database || text.empty()) return {};
    // A query of its own: a text search is never narrowed by an earlier planner search's criteria.
    room = std::clamp(room, 0, kSearchRoom);
    std::vector<SkyObjectID> ids = database->findByText(SearchQuery(), text.c_str(), room);
    // Sorting needs an observer built from the chart's mechanics, hence the test for a chart. It
    // happens after the search was limited to room, so it orders the IDs found but does not
    // influence which ones they are.
    if (ids.size() > 1 && chart && chart->mechanics().database()) {
        const ObserverState observer(chart->mechanics());
        SortSkyObjectIDs(*chart->mechanics().database(), &observer, ids.data(), ids.size(),
                         SortOrder{kNumberThenNameSort, 0.0});
    }
    return ids;
}

// Trimming makes a field holding only spaces count as empty, which clears the model and brings the
// lists back.
void SearchViewController::updateLiveResults()
{
    const std::string text = searchBar_->text().trimmed().toStdString();
    if (text.empty()) {
        liveModel_->setObjectIDs(nullptr, 0);
        pages_->setCurrentWidget(mainTable_);
        return;
    }
    // The IDs go into a member because the model is given a pointer to them that must outlast this
    // call. Assigning can release the previous buffer, so the model is pointed at the new one
    // straight afterwards.
    results_ = searchText(ChartOf(context_.model), text, kLiveRoom);
    const int n = static_cast<int>(results_.size());
    liveModel_->setObjectIDs(results_.data(), n);
    pages_->widget(1)->findChild<QLabel*>("noMatchLabel")->setVisible(n == 0);
    pages_->setCurrentIndex(1);
}

void SearchViewController::searchBarSearchButtonClicked()
{
    // doSearch reads the field when it runs, so an edit made during the delay is part of the
    // search.
    fnd::RunLoop::main().performAfter(kSearchDelay, this, "doSearch", [this] { doSearch(); });
}

// Searches without the smaller live limit, then branches on the number found. Blank text finds
// nothing and so ends in the "Not Found" alert.
void SearchViewController::doSearch()
{
    const std::string text = searchBar_->text().trimmed().toStdString();
    results_ = searchText(ChartOf(context_.model), text);
    const int n = static_cast<int>(results_.size());
    liveModel_->setObjectIDs(n > 0 ? results_.data() : nullptr, n);
    if (n == 1) {
        searchBar_->searchTextField()->clearFocus();
        // A single match skips the results screen, which would offer just one row.
        showObjectInfo(results_[0]);
    } else if (n > 1) {
        searchBar_->searchTextField()->clearFocus();
        auto* results = new SearchResultsViewController(context_);
        results->setObservingListToEdit(observingListToEdit_.lock());
        results->setChoosingObjectForNewObservation(choosingObjectForNewObservation_);
        // Passed by value, so the results screen keeps its own copy and later typing here, which
        // replaces results_, leaves its rows alone.
        results->setObjectIDs(results_);
        if (ui::NavigationController* stack = NavigationControllerOf(this)) stack->pushViewController(results);
    } else {
        // Outside night vision the field keeps the focus after a failed search.
        if (kit::AppTheme::isNightVision()) searchBar_->searchTextField()->clearFocus();
        kit::Utility::showAlertWithTitle_message(tr("Not Found"), tr("No objects found matching search string."));
    }
}

void SearchViewController::showObjectInfo(const SkyObjectID& id)
{
    PushObjectInfo(context_, this, id, observingListToEdit_.lock(), choosingObjectForNewObservation_);
}

void SearchViewController::tableView_didSelectRowAtIndexPath(int row)
{
    // Row 0 is the section header.
    const int index = row - 1;
    // Row 3 gives index 2, the third title; the header gives -1 and is ignored.
    if (index < 0 || index >= int(listList_.size())) return;
    std::shared_ptr<ObjectList> list = ListMgr::getList(listList_[size_t(index)]);
    if (!list) return;
    auto* screen = new ObjectListViewController(context_, list);
    // Receives the index into the titles, without the header, not the table row.
    screen->setSearchRow(index);
    screen->setObservingListToEdit(observingListToEdit_.lock());
    screen->setChoosingObjectForNewObservation(choosingObjectForNewObservation_);
    if (ui::NavigationController* stack = NavigationControllerOf(this)) stack->pushViewController(screen);
}

void SearchViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    // The saved text is used only for an empty field, so text still present when the screen comes
    // back is kept.
    if (!gLastSearchText.empty() && searchBar_->text().isEmpty())
        searchBar_->setText(QString::fromStdString(gLastSearchText));
    // QScrollBar limits the value to its present range: a stored 400 with a maximum of 250 lands
    // at 250.
    mainTable_->verticalScrollBar()->setValue(gLastSearchScroll);
    searchBar_->searchTextField()->setFocus();
}

void SearchViewController::hideEvent(QHideEvent* event)
{
    // Stored untrimmed and even when empty, so clearing the field before leaving also forgets the
    // earlier search.
    gLastSearchText = searchBar_->text().toStdString();
    KVViewController::hideEvent(event);
}

void SearchViewController::doneTouched() { DismissScreen(this); }

}  // namespace info
