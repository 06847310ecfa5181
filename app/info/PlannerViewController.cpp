/*
 * Builds the planner's form, keeps its state and runs the search it describes. Site and time range
 * live in members that the two pushed screens change through the setters here; the other criteria
 * are read from their controls when criteria() is called. A tonight range depends on the site, so
 * a change of site computes it again. searchTouched checks the form and hands a snapshot to a
 * PlannerSearch, whose callbacks return on the main queue to move the progress bar and finally
 * push a results screen. While search_ is set, a search is running and the footer buttons are
 * disabled.
 */
#include "PlannerViewController.h"

#include "ChartModel.h"
#include "SkyConstants.h"

#include "AppTheme.h"
#include "ChartViewController.h"
#include "Constellations.h"
#include "CSkyChart.h"
#include "InfoScreens.h"
#include "KVButton.h"
#include "KVObjectTypesTableViewCell.h"
#include "KVRangeSliderWithFieldsManager.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "KVTextField.h"
#include "NavigationController.h"
#include "ObserverState.h"
#include "ObservingSite.h"
#include "PlannerLocationViewController.h"
#include "PlannerTimeRangeViewController.h"
#include "RangeSeekSlider.h"
#include "SearchResultsViewController.h"
#include "SkyObjectResultsModel.h"
#include "Utility.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>
#include <limits>

namespace info {

namespace {

constexpr double kDegreesPerRadian = kRadToDegFull;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A range longer than this many days is announced as a long search before its progress shows.
constexpr double kLongRangeDays = 2;

struct RangeSpec {
    const char* label;
    float left, right;  // the slider's bounds
    float resetMin, resetMax;  // the selection after a reset
};

// Indexed by Range, so the entries must keep the enum's order. The bounds must also match those
// PlannerQuery compares with: there an end equal to its bound means no limit. Altitude alone
// resets to less than its full span, 0 of -90 to 90, so a fresh form asks for objects above the
// horizon.
constexpr RangeSpec kRanges[PlannerViewController::kRangeCount] = {
    {"Altitude in Degrees", -90, 90, 0, 90},       {"Magnitude of Object", -20, 40, -20, 40},
    {"Azimuth in degrees", 0, 360, 0, 360},        {"Size in arcmin", 0, 60, 0, 60},
    {"Right Ascension in hours", 0, 24, 0, 24},    {"Declination in degrees", -90, 90, -90, 90},
    {"Distance in light years", 0, 9999, 0, 9999}, {"Double Star Separation in arcsec", 0, 60, 0, 60},
};

struct CategorySpec {
    const char* name;
    int minType, maxType;
};

// Both ends are included, as the single-type entries such as 11 to 11 show. The ranges may
// overlap: type 4 belongs to Stars, Double Stars and Variable Stars, so choosing all three can
// list one such object three times.
constexpr CategorySpec kCategories[] = {
    {"Stars", 1, 9},
    {"Double Stars", 2, 5},
    {"Variable Stars", 4, 6},
    {"Open Clusters", 11, 11},
    {"Globular Clusters", 12, 12},
    {"Bright Nebulae", 13, 13},
    {"Dark Nebulae", 14, 14},
    {"Planetary Nebulae", 15, 15},
    {"Galaxies", 16, 19},
    {"Quasars", 20, 20},
    {"Planets", 30, 30},
    {"Moons", 31, 31},
    {"Asteroids", 33, 33},
    {"Comets", 34, 34},
    {"Satellites", 35, 35},
};

// A site without coordinates gives none, just as a null one does, and the search then runs without
// altitude or azimuth limits. The pair holds latitude first, while PlannerSite takes longitude
// first, hence the swap.
std::optional<PlannerSite> SiteOf(const app::ObservingSite* site)
{
    if (!site) return std::nullopt;
    const auto latLon = site->latitudeLongitude();
    if (!latLon) return std::nullopt;
    return PlannerSite{latLon->second, latLon->first, site->elevation()};
}

QString Tr(const char* text) { return QObject::tr(text); }

}  // namespace

// The widgets belong to their cell through Qt's parent tree; the row owns just the manager that
// ties slider and fields together.
struct PlannerViewController::RangeRow {
    QLabel* label = nullptr;
    kit::RangeSeekSlider* slider = nullptr;
    kit::KVTextField* minTF = nullptr;
    kit::KVTextField* maxTF = nullptr;
    std::unique_ptr<kit::KVRangeSliderWithFieldsManager> manager;
};

kit::CategoryList PlannerViewController::categoriesList()
{
    kit::CategoryList list;
    for (const CategorySpec& c : kCategories)
        list.push_back(std::make_shared<kit::CategoryInformation>(Tr(c.name), false, c.minType, c.maxType));
    return list;
}

// The body fills the table from top to bottom and then adds the footer. The reset comes near the
// end because it writes to the range rows, the category cell, the constellation picker and the two
// subtitle cells, which must exist by then.
PlannerViewController::PlannerViewController(const InfoContext& context, QWidget* parent)
    : KVViewController(parent),
      context_(context),
      model_(context.model),
      categories_(categoriesList()),
      mainTable_(new kit::KVTableView(this)),
      objectTypesCell_(new kit::KVObjectTypesTableViewCell),
      resetOptionsBtn_(new kit::KVButton(Tr("Reset"), this)),
      searchBtn_(new kit::KVButton(Tr("Search"), this)),
      progressBar_(new QWidget(this)),
      progressLabel_(new QLabel(progressBar_)),
      progress_(new QProgressBar(progressBar_)),
      cancelButton_(new QPushButton(Tr("Cancel"), progressBar_))
{
    setObjectName("PlannerViewController");
    setWindowTitle(Tr("Observing Planner"));
    setHelpFilename("Planner Help.html");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mainTable_, 1);

    objectTypesCell_->setCategoryInfo(categories_);
    // Must stay the first cell: showEvent sets its height as row 0.
    mainTable_->addCell(objectTypesCell_);

    mainTable_->addSectionHeader(Tr("Object Visibility"));
    locationCell_ = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Subtitle);
    locationCell_->textLabel()->setText(Tr("Selected Location"));
    locationCell_->setAccessoryType(kit::KVTableViewCell::kDisclosureIndicator);
    const int locationRow = mainTable_->addCell(locationCell_);
    timeCell_ = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Subtitle);
    timeCell_->textLabel()->setText(Tr("Visible"));
    timeCell_->setAccessoryType(kit::KVTableViewCell::kDisclosureIndicator);
    const int timeRow = mainTable_->addCell(timeCell_);

    mainTable_->addSectionHeader(Tr("Restrict to Ranges"));
    mainTable_->addCell(makeRangesCell({kAltitude, kMagnitude}));
    // These six share one cell so that a single row can be hidden. Hiding it does not lift its
    // limits, since criteria() reads all eight ranges either way.
    moreRangesCell_ = makeRangesCell({kAzimuth, kSize, kRightAscension, kDeclination, kDistance, kSeparation});
    moreRangesRow_ = mainTable_->addCell(moreRangesCell_);
    auto* moreFewer = new kit::KVTableViewCell;
    moreFewerRangeSlidersButton_ = new QPushButton(moreFewer->contentView());
    moreFewerRangeSlidersButton_->setObjectName("moreFewerRangeSlidersButton");
    moreFewerRangeSlidersButton_->setFlat(true);
    auto* moreFewerLayout = new QHBoxLayout(moreFewer->contentView());
    moreFewerLayout->addWidget(moreFewerRangeSlidersButton_, 0, Qt::AlignCenter);
    connect(moreFewerRangeSlidersButton_, &QPushButton::clicked, this, [this] { moreFewerRangesButtonTapped(); });
    mainTable_->addCell(moreFewer);

    mainTable_->addSectionHeader(Tr("Restrict to Catalogs"));
    auto* catalogCell = new kit::KVTableViewCell;
    auto* catalogLayout = new QHBoxLayout(catalogCell->contentView());
    catalogLayout->setContentsMargins(16, 4, 16, 4);
    auto* catalogL = new QLabel(Tr("Catalogs"), catalogCell->contentView());
    catalogTF_ = new kit::KVTextField(catalogCell->contentView());
    catalogTF_->setObjectName("catalogTF");
    catalogTF_->setPlaceholderText(Tr("e.g. M, NGC 1-500, IC"));
    // The text reaches the catalogue filter's parser: a bound keeps it to what the parser reads.
    catalogTF_->setMaxLength(int(kPlannerCatalogTextMax));
    catalogLayout->addWidget(catalogL);
    catalogLayout->addWidget(catalogTF_, 1);
    connect(catalogTF_, &QLineEdit::returnPressed, this, [this] { searchTouched(); });
    mainTable_->addCell(catalogCell);

    mainTable_->addSectionHeader(Tr("Restrict to Constellation"));
    auto* constellationCell = new kit::KVTableViewCell;
    auto* constellationLayout = new QHBoxLayout(constellationCell->contentView());
    constellationLayout->setContentsMargins(16, 4, 16, 4);
    constellationPicker_ = new QComboBox(constellationCell->contentView());
    constellationPicker_->setObjectName("constellationPicker");
    constellationPicker_->addItem(Tr("All Constellations"));
    // The first entry is "All Constellations", so the picker's index n is the number the criteria
    // expect, while the names count from 0: entry 1 shows name 0 and entry 88 shows name 87.
    for (int n = 1; n <= 88; ++n) constellationPicker_->addItem(QString::fromUtf8(GetConstellationName(n - 1)));
    constellationLayout->addWidget(constellationPicker_, 1);
    mainTable_->addCell(constellationCell);

    // The footer: Reset and Search, or while a search runs its progress and Cancel.
    auto* footer = new QWidget(this);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(16, 8, 16, 8);
    resetOptionsBtn_->setObjectName("resetOptionsBtn");
    searchBtn_->setObjectName("searchBtn");
    footerLayout->addWidget(resetOptionsBtn_);
    footerLayout->addStretch(1);
    footerLayout->addWidget(searchBtn_);
    layout->addWidget(footer);
    auto* progressLayout = new QHBoxLayout(progressBar_);
    progressLayout->setContentsMargins(16, 4, 16, 8);
    progressLabel_->setObjectName("progressLabel");
    progressLabel_->setWordWrap(true);
    progressLayout->addWidget(progressLabel_, 1);
    progressLayout->addWidget(progress_);
    cancelButton_->setObjectName("cancelButton");
    progressLayout->addWidget(cancelButton_);
    progressBar_->hide();
    layout->addWidget(progressBar_);
    connect(searchBtn_, &QAbstractButton::clicked, this, [this] { searchTouched(); });
    connect(resetOptionsBtn_, &QAbstractButton::clicked, this, [this] { resetTouched(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelSearch(); });

    // Compares with the rows that addCell returned, so cells added above these two do not break
    // the links.
    mainTable_->setRowSelectedHandler([this, locationRow, timeRow](int row) {
        if (row == locationRow) showLocationScreen();
        if (row == timeRow) showTimeRangeScreen();
    });
    doneAction_ = AddDoneAction(this, [this] { doneTouched(); });

    resetTouched();
    showMoreRanges_ = false;
    updateMoreFewerRangesButton();
}

// Defined here, where RangeRow is a complete type. If a search is still running, destroying
// search_ cancels it and joins its worker, so blocks already queued with this screen's pointer
// find the flag set and do nothing.
PlannerViewController::~PlannerViewController() = default;

kit::KVTableViewCell* PlannerViewController::makeRangesCell(std::initializer_list<Range> ranges)
{
    auto* cell = new kit::KVTableViewCell;
    auto* grid = new QGridLayout(cell->contentView());
    grid->setContentsMargins(16, 4, 16, 4);
    grid->setVerticalSpacing(2);
    int line = 0;
    for (Range r : ranges) {
        auto row = std::make_unique<RangeRow>();
        row->label = new QLabel(Tr(kRanges[r].label), cell->contentView());
        row->minTF = new kit::KVTextField(cell->contentView());
        row->maxTF = new kit::KVTextField(cell->contentView());
        row->slider = new kit::RangeSeekSlider(cell->contentView());
        for (QLineEdit* field : {static_cast<QLineEdit*>(row->minTF), static_cast<QLineEdit*>(row->maxTF)}) {
            field->setFixedWidth(64);
            field->setMaxLength(16);
        }
        row->manager = kit::KVRangeSliderWithFieldsManager::managerForSlider_minField_maxField_setStyle(
            row->slider, row->minTF, row->maxTF, true);
        row->manager->setAbsoluteMin_max(kRanges[r].left, kRanges[r].right);
        row->slider->setMinimumHeight(row->slider->sizeHint().height());
        grid->addWidget(row->label, line++, 0, 1, 3);
        grid->addWidget(row->minTF, line, 0);
        grid->addWidget(row->slider, line, 1);
        grid->addWidget(row->maxTF, line++, 2);
        ranges_[r] = std::move(row);
    }
    grid->setColumnStretch(1, 1);
    // Stored as the cell's minimum height because showEvent and updateMoreFewerRangesButton take
    // the table's row height from it.
    cell->setMinimumHeight(grid->sizeHint().height());
    return cell;
}

// Gives null for a range whose row has not been built.
kit::KVRangeSliderWithFieldsManager* PlannerViewController::rangeManager(Range range) const
{
    return ranges_[range] ? ranges_[range]->manager.get() : nullptr;
}

// Takes a snapshot, so later edits of the form do not reach a running search. Altitude and azimuth
// are read even without a site; PlannerQuery then leaves them out.
PlannerCriteria PlannerViewController::criteria() const
{
    PlannerCriteria c;
    const auto read = [this](Range r) {
        return PlannerRange{ranges_[r]->manager->selectedMin(), ranges_[r]->manager->selectedMax()};
    };
    c.ranges.altitude = read(kAltitude);
    c.ranges.magnitude = read(kMagnitude);
    c.ranges.azimuth = read(kAzimuth);
    c.ranges.size = read(kSize);
    c.ranges.rightAscension = read(kRightAscension);
    c.ranges.declination = read(kDeclination);
    c.ranges.distance = read(kDistance);
    c.ranges.separation = read(kSeparation);
    // A combo box with no current entry reports -1, which is taken as all constellations.
    c.constellation = std::max(0, constellationPicker_->currentIndex());
    // The field's limit counts characters, but accented or other non-ASCII letters take several
    // bytes in UTF-8, so this text can exceed 512 bytes; PlannerQuery cuts it there.
    c.catalogText = catalogTF_->text().toUtf8().toStdString();
    c.site = SiteOf(site_.get());
    c.beginJD = beginJD_;
    c.endJD = endJD_;
    RectifyPlannerTimes(c.beginJD, c.endJD);
    return c;
}

// An empty result means that no category is ticked, which searchTouched refuses.
std::vector<PlannerTypeRange> PlannerViewController::selectedTypeRanges() const
{
    std::vector<PlannerTypeRange> types;
    for (const auto& category : categories_)
        if (category->selected()) types.push_back({category->minType(), category->maxType()});
    return types;
}

// --- Time range -------------------------------------------------------------------------------

std::optional<PlannerTimeRange> PlannerViewController::tonight() const
{
    const CSkyChart* chart = model_.chart();
    // Without a chart there is no observer to compute from; callers treat this like a night that
    // never gets dark.
    if (!chart) return std::nullopt;
    return PlannerTonight(ObserverState(chart->mechanics()), SiteOf(site_.get()));
}

// Stores the night's dates as they are now, together with a flag that the choice was tonight. The
// flag lets a later change of site compute the dates again and lets the time screen reopen on the
// right row.
void PlannerViewController::setTimeRangeToTonight()
{
    const std::optional<PlannerTimeRange> range = tonight();
    if (range) {
        setTimeRangeToStart_end(range->beginJD, range->endJD);
        timeRangeString_ = Tr("Tonight");
    } else {
        // NaN marks a range that cannot be searched. It is not infinite either, so
        // isDefaultDateRange does not mistake it for any date.
        beginJD_ = endJD_ = std::numeric_limits<double>::quiet_NaN();
        timeRangeString_ = Tr("Tonight (no astronomical night)");
    }
    // Both flags are set last because setTimeRangeToStart_end, called above, clears them.
    noTonight_ = !range;
    useTonightAsDateRange_ = true;
    updateRows();
}

void PlannerViewController::setTimeRangeToAnyDate()
{
    // isDefaultDateRange recognises any date by these two infinities; there is no separate flag
    // for it.
    beginJD_ = -kInfinity;
    endJD_ = kInfinity;
    useTonightAsDateRange_ = false;
    noTonight_ = false;
    timeRangeString_ = Tr("On Any Date");
    updateRows();
}

// Also serves setTimeRangeToTonight, which afterwards replaces the text and the flags set here.
// The dates are put in order before the text is made, so the row shows the range that will be
// searched.
void PlannerViewController::setTimeRangeToStart_end(double beginJD, double endJD)
{
    useTonightAsDateRange_ = false;
    noTonight_ = false;
    beginJD_ = beginJD;
    endJD_ = endJD;
    RectifyPlannerTimes(beginJD_, endJD_);
    timeRangeString_ = QString("%1 - %2").arg(
        QString::fromStdString(kit::Utility::formatLocalDateTime_forSite(beginJD_, std::nullopt)),
        QString::fromStdString(kit::Utility::formatLocalDateTime_forSite(endJD_, std::nullopt)));
    updateRows();
}

bool PlannerViewController::isDefaultDateRange() const { return std::isinf(beginJD_) && std::isinf(endJD_); }

// --- Site -------------------------------------------------------------------------------------

void PlannerViewController::setSiteToCurrentLocation()
{
    const CSkyChart* chart = model_.chart();
    // With no chart there is no current place, so the form falls back to any location.
    if (!chart) {
        setSiteToAnyLocation();
        return;
    }
    const ObserverState observer(chart->mechanics());
    // An unsaved record: it only carries the place to the search.
    std::shared_ptr<app::UserObservingSite> site = app::UserObservingSite::create();
    // create() may return nothing; a plain record then takes its place, because the calls below
    // need an object.
    if (!site) site = std::make_shared<app::UserObservingSite>();
    site->initWithLatitudeDegrees_longitudeDegrees_andName(observer.latitude() * kDegreesPerRadian,
                                                           observer.longitude() * kDegreesPerRadian,
                                                           Tr("Current Location").toStdString());
    site->setElevation(float(observer.siteAltitude()));
    // The chart gives its zone as a fraction of a day and the record takes hours: -0.25 becomes
    // -6.
    site->setTimezone(float(observer.coordinates().timeZone() * 24));
    setSiteForPlanner(std::move(site));
    // Set after setSiteForPlanner, which clears the flag for every site it is given.
    useCurrentLocation_ = true;
}

void PlannerViewController::setSiteToAnyLocation()
{
    setSiteForPlanner(nullptr);
    useCurrentLocation_ = false;
}

// Every choice of place ends here, with null for any location. The site must be stored before the
// night is computed, because tonight() reads it.
void PlannerViewController::setSiteForPlanner(std::shared_ptr<app::ObservingSite> site)
{
    useCurrentLocation_ = false;
    site_ = std::move(site);
    updateSiteControls();
    // Tonight is the night at the chosen place.
    if (useTonightAsDateRange_) setTimeRangeToTonight();
    updateRows();
}

void PlannerViewController::updateSiteControls()
{
    // Altitude and azimuth apply only where the objects are seen from.
    const bool on = site_ != nullptr;
    for (Range r : {kAltitude, kAzimuth}) {
        RangeRow& row = *ranges_[r];
        row.slider->setEnabled(on);
        row.minTF->setEnabled(on);
        row.maxTF->setEnabled(on);
        if (!on) {
            row.minTF->clear();
            row.maxTF->clear();
        } else if (row.minTF->text().isEmpty()) {
            row.manager->setSelectedMin_max(row.manager->selectedMin(), row.manager->selectedMax());
        }
    }
}

// Shows the stored state and computes nothing, so the setters call it after their members are up
// to date.
void PlannerViewController::updateRows()
{
    if (locationCell_)
        locationCell_->detailTextLabel()->setText(site_ ? QString::fromStdString(site_->name()) : Tr("Any Location"));
    if (timeCell_) timeCell_->detailTextLabel()->setText(timeRangeString_);
}

// --- Actions ----------------------------------------------------------------------------------

void PlannerViewController::resetTouched()
{
    for (int r = 0; r < kRangeCount; ++r) {
        // The bounds come before the selection, so that the selection is set against the full span
        // of the slider.
        ranges_[size_t(r)]->manager->setAbsoluteMin_max(kRanges[r].left, kRanges[r].right);
        ranges_[size_t(r)]->manager->setSelectedMin_max(kRanges[r].resetMin, kRanges[r].resetMax);
    }
    for (const auto& category : categories_) category->setSelected(false);
    objectTypesCell_->reloadData();
    constellationPicker_->setCurrentIndex(0);
    site_.reset();
    // The site first: tonight is the night at the current location.
    setSiteToCurrentLocation();
    // Needed even though a change of site computes tonight: that happens only if tonight was
    // already chosen, while a reset must also replace a specific range or any date.
    setTimeRangeToTonight();
    updateRows();
}

void PlannerViewController::searchTouched()
{
    // The disabled Search button is not the only way in: Return in the catalogue field also calls
    // this, so a second search is refused here.
    if (search_) return;
    std::vector<PlannerTypeRange> types = selectedTypeRanges();
    if (types.empty()) {
        kit::Utility::showAlertWithTitle_message(Tr("Planner"), Tr("No object types were selected for the search."));
        return;
    }
    // The times are NaN in this state and must not reach the query.
    if (noTonight_) {
        kit::Utility::showAlertWithTitle_message(
            Tr("Planner"), Tr("There is no astronomical night tonight at the selected location. Choose another time "
                              "range to search."));
        return;
    }
    const CSkyChart* chart = model_.chart();
    // The search takes the database by reference, so it cannot start without one.
    if (!chart || !chart->mechanics().database()) return;
    const PlannerCriteria form = criteria();
    // Any date gives an infinite length and so the plain message, as does a form without a site.
    // Ten days at a site announce "Searching 10 days"; exactly two days do not count as long.
    const double days = form.endJD - form.beginJD;
    // One step per chosen category. The count is read before the list is moved into the search
    // below.
    progress_->setRange(0, int(types.size()));
    progress_->setValue(0);
    progressLabel_->setText(form.site && std::isfinite(days) && days > kLongRangeDays
                                ? Tr("Searching %1 days minute by minute: this takes a while.").arg(std::round(days))
                                : Tr("Searching..."));
    progressBar_->show();
    searchBtn_->setEnabled(false);
    resetOptionsBtn_->setEnabled(false);
    searchClock_.start();
    // The callbacks hold a plain pointer to this screen. They run on the main queue and are
    // dropped once the search is cancelled, which destroying search_ also does.
    search_ = std::make_unique<PlannerSearch>(
        *chart->mechanics().database(), ObserverState(chart->mechanics()), form, std::move(types),
        [this](std::vector<SkyObjectID> ids) { searchFinished(std::move(ids)); },
        [this](int done, int total) { searchProgress(done, total); });
}

void PlannerViewController::searchProgress(int done, int total)
{
    progress_->setValue(done);
    // Zero done would divide by zero below, and after the last category there is no time left to
    // estimate.
    if (done <= 0 || done >= total) return;
    // Assumes that the remaining categories take as long on average as those done: 2 of 5 after 30
    // seconds gives 30 * 3 / 2 = 45 seconds left.
    const double left = double(searchClock_.elapsed()) / 1000.0 * (total - done) / done;
    progressLabel_->setText(Tr("%1 of %2 object types searched, about %3 s left")
                                .arg(done)
                                .arg(total)
                                .arg(std::max(1.0, std::round(left))));
}

void PlannerViewController::searchFinished(std::vector<SkyObjectID> ids)
{
    // Destroys the PlannerSearch while its result block is still running. The block holds its own
    // copies of the flag and the callback, and the worker has already posted its result, so the
    // join has little to wait for.
    endSearch();
    auto* results = new SearchResultsViewController(context_);
    results->setNeedsDone(true);
    results->setObjectIDs(std::move(ids));
    // A search of tonight lists the rising and setting of that night.
    results->model()->setRiseSetForNight(useTonightAsDateRange_);
    // The results screen is created without a parent; with no navigation stack to take it, it must
    // be deleted here.
    if (ui::NavigationController* stack = NavigationControllerOf(this))
        stack->pushViewController(results);
    else
        results->deleteLater();
}

// Does nothing without a running search, so doneTouched can call it unconditionally.
void PlannerViewController::cancelSearch()
{
    if (!search_) return;
    search_->cancel();
    endSearch();
}

// Common end of a finished and a cancelled search. Resetting search_ joins the worker, so after a
// cancel the main thread waits here until the search sees the flag. An empty search_ is also what
// lets searchTouched start again.
void PlannerViewController::endSearch()
{
    // The worker ends at its next check; its result, if any, is dropped.
    search_.reset();
    progressBar_->hide();
    searchBtn_->setEnabled(true);
    resetOptionsBtn_->setEnabled(true);
}

void PlannerViewController::doneTouched()
{
    // While a text field has the focus, Done just leaves the field; a further Done closes the
    // screen.
    if (QWidget* focus = focusWidget(); qobject_cast<QLineEdit*>(focus)) {
        focus->clearFocus();
        return;
    }
    cancelSearch();
    DismissScreen(this);
}

void PlannerViewController::moreFewerRangesButtonTapped()
{
    showMoreRanges_ = !showMoreRanges_;
    updateMoreFewerRangesButton();
}

void PlannerViewController::updateMoreFewerRangesButton()
{
    moreFewerRangeSlidersButton_->setText(showMoreRanges_ ? Tr("Show Fewer") : Tr("Show More"));
    mainTable_->setRowHidden(moreRangesRow_, !showMoreRanges_);
    // The height is given again on showing the row, since showEvent leaves this cell out of its
    // own pass.
    if (showMoreRanges_) mainTable_->setRowHeight(moreRangesRow_, moreRangesCell_->minimumHeight());
}

void PlannerViewController::showTimeRangeScreen()
{
    auto* screen = new PlannerTimeRangeViewController(model_);
    screen->setPlannerView(this);
    // Tonight is tested first: without an astronomical night its dates are NaN and would otherwise
    // fall through to the specific range, whose pickers need finite dates. The planner is set
    // beforehand because initToTonight asks it for the night.
    if (useTonightAsDateRange_)
        screen->initToTonight();
    else if (isDefaultDateRange())
        screen->initToAnyDate();
    else
        screen->initToStart_endDate(beginJD_, endJD_);
    if (ui::NavigationController* stack = NavigationControllerOf(this))
        stack->pushViewController(screen);
    else
        screen->deleteLater();
}

void PlannerViewController::showLocationScreen()
{
    auto* screen = new PlannerLocationViewController(context_.profile);
    screen->setPlannerView(this);
    // Tested before site_, which is also set for the current location but then holds an unsaved
    // record, not one of the user's own sites.
    if (useCurrentLocation_)
        screen->initToCurrentLocation();
    else if (site_)
        screen->initToSite(site_);
    else
        screen->initToAnyLocation();
    if (ui::NavigationController* stack = NavigationControllerOf(this))
        stack->pushViewController(screen);
    else
        screen->deleteLater();
}

void PlannerViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    ShowBarAction(this, doneAction_, true);
    // A row gets the larger of its cell's minimum height and size hint. The cell of further ranges
    // is left to the call at the end, which also knows whether it is shown.
    for (int row = 0; row < mainTable_->rowCount(); ++row)
        if (kit::KVTableViewCell* cell = mainTable_->cellAtRow(row); cell && cell != moreRangesCell_)
            mainTable_->setRowHeight(row, std::max(cell->minimumHeight(), cell->sizeHint().height()));
    // The category cell's height depends on its width, so it is worked out from the table's
    // viewport when the screen is shown, replacing the height set in the loop.
    if (objectTypesCell_->hasHeightForWidth())
        mainTable_->setRowHeight(0, objectTypesCell_->heightForWidth(mainTable_->viewport()->width()));
    updateMoreFewerRangesButton();
}

void PlannerViewController::applyTheme()
{
    KVViewController::applyTheme();
    // Passes a change of theme on to the sliders' managers; ranges without a row are skipped.
    for (const auto& row : ranges_)
        if (row) row->manager->colorize();
}

}  // namespace info
