/*
 * Runs the root of the settings: a table of titled sections whose rows carry a summary of the
 * chart's state and open a page in the detail side of a split view. A picked row goes from
 * selectRow to openRow, which looks up a page factory by the row's untranslated title and records
 * the selection in the chart's settings, where the next showEvent finds it. Property changes come
 * back through updateAfterPropertyChange, which schedules one delayed reloadTable. A file-wide
 * pointer names the open root; the split view must be set before the root is shown, or no page is
 * opened.
 */
#include "SettingsViewController.h"

#include "AppearanceSettingsViewController.h"
#include "AppTheme.h"
#include "ChartModel.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "CustomSplitViewController.h"
#include "EngineStrings.h"
#include "KVAlertController.h"
#include "KVButton.h"
#include "KVNavigationController.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "RunLoop.h"
#include "Settings.h"
#include "SettingsPages.h"
#include "Utility.h"

#include <QDialog>
#include <QLabel>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace settings {

namespace {

// The root created last and not yet dismissed or destroyed; not owned. The subpages reach their
// root through it.
SettingsViewController* gCurrent = nullptr;

// Factories joined from outside, shared by all roots and kept between openings of the settings.
// They take precedence over a root's own pages.
std::map<std::string, SettingsViewController::PageFactory>& Factories()
{
    static std::map<std::string, SettingsViewController::PageFactory> factories;
    return factories;
}

// Names the delayed reload in the run loop, so that a new request can cancel the waiting one.
constexpr const char* kRefreshSelector = "reloadTable";

// Sections and rows of the root, in order; the first section has no title.
const std::vector<std::pair<const char*, std::vector<const char*>>>& Layout()
{
    // These titles serve as keys for the translations, the page factories and the summaries, and
    // the show methods below address rows by position. A change here has to be followed in those
    // places.
    static const std::vector<std::pair<const char*, std::vector<const char*>>> layout = {
        {"", {"On-Demand Data"}},
        {"Time & Location", {"Date & Time", "Location"}},
        {"Display Options",
         {"Appearance & Behavior", "Notifications", "Horizon & Sky", "Solar System", "Stars", "Deep Sky", "Milky Way",
          "Constellations"}},
        {"User Data", {"Saved Settings", "Storage"}},
        {"Account", {"Orbitra", "Privacy"}},
    };
    return layout;
}

}  // namespace

SettingsViewController::SettingsViewController(app::ChartModel& model, app::UserProfile& profile,
                                               fnd::UserDefaults& defaults, QWidget* parent)
    : kit::KVViewController(parent), model_(model), ownPages_(DefaultPageFactories(profile, defaults))
{
    setWindowTitle(L("Settings"));
    setObjectName("SettingsViewController");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    table_ = new kit::KVTableView(this);
    layout->addWidget(table_);
    for (const auto& [title, rows] : Layout()) {
        Section section{L(title), {}, {}};
        // A header takes up a table row of its own, which is why table rows and section rows are
        // numbered differently.
        if (*title) table_->addSectionHeader(section.title);
        for (const char* row : rows) {
            auto* cell = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Value1);
            cell->textLabel()->setText(L(row));
            table_->addCell(cell);
            // The untranslated title is kept as the key, while the cell shows the translated one.
            section.rows.push_back(QString::fromUtf8(row));
            section.cells.push_back(cell);
            if (std::string_view(row) == "Date & Time") dateAndTimeCell_ = cell;
        }
        sections_.push_back(std::move(section));
    }
    // The footer of the "Account" section.
    revert_ = new kit::KVButton(L("Revert To Default Settings"), this);
    revert_->setObjectName("revertButton");
    revert_->setFixedSize(320, 40);
    applyTheme();
    connect(revert_, &QAbstractButton::clicked, this, [this] { resetToFactoryDefaults(); });
    layout->addWidget(revert_, 0, Qt::AlignHCenter);
    // Converts a table row to a section and row by counting headers along. Table row 3 is
    // "Location": row 0 is "On-Demand Data", row 1 the header "Time & Location" and row 2 "Date &
    // Time". A header's number is skipped by the count and matches nothing, so picking a header
    // does nothing.
    table_->setRowSelectedHandler([this](int flat) {
        int counted = 0;
        for (int s = 0; s < numberOfSections(); ++s) {
            if (!sections_[s].title.isEmpty()) ++counted;
            for (int r = 0; r < numberOfRowsInSection(s); ++r, ++counted) {
                if (counted == flat) return selectRow(s, r);
            }
        }
    });
    gCurrent = this;
    reloadTable();
}

void SettingsViewController::applyTheme()
{
    KVViewController::applyTheme();
    if (kit::KVThemeColors* colors = revert_ ? revert_->colors() : nullptr)
        colors->setThemeTitleColor(kit::AppTheme::themeHighlightColor());
}

SettingsViewController::~SettingsViewController()
{
    // A reload still waiting holds this object's pointer and would run on a destroyed root.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    // A newer root may have taken the pointer over by now, and it must not be cleared for that
    // one.
    if (gCurrent == this) gCurrent = nullptr;
}

SettingsViewController* SettingsViewController::current() { return gCurrent; }

// An empty factory removes the entry, after which the row falls back to the root's own page, if it
// has one.
void SettingsViewController::setPageFactory(const std::string& rowTitle, PageFactory factory)
{
    if (factory)
        Factories()[rowTitle] = std::move(factory);
    else
        Factories().erase(rowTitle);
}

SettingsViewController::PageFactory SettingsViewController::pageFactory(const QString& rowTitle) const
{
    const std::string title = rowTitle.toStdString();
    if (const auto joined = Factories().find(title); joined != Factories().end()) return joined->second;
    const auto own = ownPages_.find(title);
    return own != ownPages_.end() ? own->second : PageFactory();
}

// The dialog deletes itself and its children when closed, so the returned pointer is good only
// while the settings are open. Callers may select another page on it right away.
SettingsViewController* SettingsViewController::showSettings(app::ChartModel& model, app::UserProfile& profile,
                                                             fnd::UserDefaults& defaults, QWidget* parent)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName("settingsDialog");
    dialog->setWindowTitle(L("Settings"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto* root = new SettingsViewController(model, profile, defaults);
    auto* split = new kit::CustomSplitViewController(root, nullptr, dialog);
    // Has to happen before the dialog is shown: the root's showEvent opens the remembered page
    // only when it knows the split view.
    root->setSplitViewController(split);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    dialog->resize(900, 640);
    dialog->show();
    return root;
}

int SettingsViewController::numberOfRowsInSection(int section) const
{
    // An index out of range counts as an empty section, which lets rowTitle, cellAt and selectRow
    // get by with checking the row alone.
    return section >= 0 && section < numberOfSections() ? static_cast<int>(sections_[section].rows.size()) : 0;
}

QString SettingsViewController::rowTitle(int section, int row) const
{
    return row >= 0 && row < numberOfRowsInSection(section) ? sections_[section].rows[row] : QString();
}

kit::KVTableViewCell* SettingsViewController::cellAt(int section, int row) const
{
    return row >= 0 && row < numberOfRowsInSection(section) ? sections_[section].cells[row] : nullptr;
}

// The inverse of the count in the row handler. For "Notifications", section 2 row 1, the sections
// before give 1 and 2 + 1, then the section's own header and the row add 1 and 1: table row 6. The
// section must be valid, since it is not checked here.
int SettingsViewController::flatRow(int section, int row) const
{
    int flat = 0;
    for (int s = 0; s < section; ++s) flat += numberOfRowsInSection(s) + (sections_[s].title.isEmpty() ? 0 : 1);
    return flat + (sections_[section].title.isEmpty() ? 0 : 1) + row;
}

// Compares untranslated titles and returns translated text. A title with no case here, such as
// "Storage", gets an empty summary, and so does a colour or horizon style outside its table.
QString SettingsViewController::detailText(const QString& rowTitle, CSkyChart& chart, const app::Settings& settings)
{
    const ChartDocument& doc = chart.document();
    if (rowTitle == "Location") {
        return settings.locationName == app::Settings::kCurrentLocation ? L("Current Location")
                                                                        : QString::fromStdString(settings.locationName);
    }
    if (rowTitle == "Appearance & Behavior") {
        static const char* const kStyles[] = {"Color", "Monochrome", "Inverse Monochrome"};
        return settings.colorStyle >= 0 && settings.colorStyle <= 2 ? L(kStyles[settings.colorStyle]) : QString();
    }
    if (rowTitle == "Horizon & Sky") {
        if (!doc.showHorizon) return L("Off");
        static const char* const kStyles[] = {"Transparent", "Translucent", "Opaque", "Realistic"};
        // Horizon styles count from 1, so style 3 reads kStyles[2], "Opaque".
        return doc.horizonStyle >= 1 && doc.horizonStyle <= 4 ? L(kStyles[doc.horizonStyle - 1]) : QString();
    }
    if (rowTitle == "Solar System") {
        // The first match wins, so the order is a ranking: with both surfaces and names switched
        // on the row says "Surfaces".
        if (!doc.showPlanets) return L("Off");
        if (doc.showPlanetSurfaces) return L("Surfaces");
        if (doc.showPlanetGrids) return L("Grids");
        // Phases count just at exactly 1; another value falls through to the names.
        if (doc.showPlanetPhases == 1.0f) return L("Phases");
        if (doc.showPlanetNames) return L("Names");
        return L("On");
    }
    if (rowTitle == "Stars") return doc.showStars ? FormatText("Mag %.1f", chart.getStarMagLimit()) : L("Off");
    if (rowTitle == "Deep Sky") {
        if (doc.showDeepSkyObjects) {
            if (doc.showMessierOnly) return L("Best-Known");
            const float limit = chart.getDeepSkyMagLimit();
            // No limit is plus infinity and gets a word of its own, as printf would write "Mag
            // inf".
            return std::isinf(limit) && limit > 0 ? L("Unlimited") : FormatText("Mag %.1f", limit);
        }
        return doc.showDeepSkyImages ? L("Images") : L("Off");
    }
    if (rowTitle == "Milky Way") {
        if (!doc.showMilkyWay) return L("Off");
        static const char* const kStyles[] = {"Filled",      "Realistic", "H-Alpha",   "2MASS IR",
                                              "WISE IR",     "IRAS IR",   "Microwave", "408 MHz Radio",
                                              "21 cm Radio", "X-Ray",     "Gamma Ray"};
        // Styles 2 to 12 map to the eleven names, so style 4 reads kStyles[2], "H-Alpha". Any
        // other value is shown as "Framed".
        return doc.milkyWayStyle >= 2 && doc.milkyWayStyle <= 12 ? L(kStyles[doc.milkyWayStyle - 2]) : L("Framed");
    }
    if (rowTitle == "Constellations") {
        if (!doc.showConstellations) return L("Off");
        QStringList sets;
        if (doc.showConstellationsTraditional) sets << L("Traditional");
        if (doc.showConstellationsModern) sets << L("Modern");
        if (doc.showConstellationsMythical) sets << L("Mythical");
        if (doc.showConstellationsBoundary) sets << L("Boundaries");
        // Several sets are joined without blanks, as in "Modern+Boundaries". "None" means that
        // constellations are on but none of the four sets is.
        return sets.isEmpty() ? L("None") : sets.join('+');
    }
    return {};
}

QString SettingsViewController::dateAndTimeString() const
{
    app::ChartViewController* controller = model_.controller();
    if (!controller || !controller->pSkyChart()) return {};
    if (controller->settings()->realTime) return L("Current Time");
    const CSkyMechanics& mechanics = controller->pSkyChart()->mechanics();
    // Every date format of the chart starts with the weekday and a blank: the weekday is dropped,
    // and the time is shown to the minute in the chart's 12- or 24-hour form.
    const char* dateFormat = mechanics.dateFormat();
    // Three characters go: the two of the weekday conversion and the blank, so "%a %d/%m/%Y"
    // leaves "%d/%m/%Y". The length test keeps the pointer inside a shorter string, and then just
    // the time is shown.
    std::string pattern = std::strlen(dateFormat) > 3 ? dateFormat + 3 : "";
    pattern += std::strstr(mechanics.timeFormat(), "%p") ? " %I:%M %p" : " %H:%M";
    char text[64] = "";
    mechanics.formatCurrentDateTime(text, sizeof text, pattern.c_str());
    return QString::fromUtf8(text);
}

// Rewrites the summaries and the enabled state of the rows in place; the cells themselves stay, so
// pointers to them remain good. Without a chart the summaries are blank.
void SettingsViewController::reloadTable()
{
    ++reloads_;
    app::ChartViewController* controller = model_.controller();
    CSkyChart* chart = controller ? controller->pSkyChart() : nullptr;
    auto* rows = qobject_cast<QStandardItemModel*>(table_->model());
    for (int s = 0; s < numberOfSections(); ++s) {
        Section& section = sections_[s];
        for (size_t r = 0; r < section.rows.size(); ++r) {
            kit::KVTableViewCell* cell = section.cells[r];
            QString detail;
            if (section.cells[r] == dateAndTimeCell_) {
                // This row depends on the real-time setting and the chart's date formats, so it
                // has its own method instead of a case in detailText.
                detail = dateAndTimeString();
            } else if (chart) {
                detail = detailText(section.rows[r], *chart, *controller->settings());
            }
            cell->detailTextLabel()->setText(detail);
            // A row whose page is not built yet is disabled, greyed and unselectable, and says why.
            const bool page = hasPage(section.rows[r]);
            cell->QWidget::setEnabled(page);
            // The model's item is disabled along with the cell: the cell's state governs how it
            // looks, the item's whether the table lets the row be selected.
            if (QStandardItem* item = rows ? rows->item(flatRow(s, int(r))) : nullptr) item->setEnabled(page);
            cell->setToolTip(page ? QString()
                                  : L("%1 is not available yet.").arg(L(section.rows[r].toUtf8().constData())));
        }
    }
}

// Gathers a burst of changes into one reload: each call drops the waiting request and starts the
// delay again, so dragging a slider does not rebuild the summaries at each step.
void SettingsViewController::updateAfterPropertyChange()
{
    fnd::RunLoop& loop = fnd::RunLoop::main();
    loop.cancelPreviousPerformRequests(this, kRefreshSelector);
    loop.performAfter(kRefreshDelay, this, kRefreshSelector, [this] { reloadTable(); });
}

void SettingsViewController::updateAfterJulianDateChange()
{
    app::ChartViewController* controller = model_.controller();
    // In real time the row reads "Current Time" whatever the date is, so a tick of the clock
    // changes nothing. The text is compared too, because right after real time is switched on the
    // row still shows the old date and needs one reload.
    if (controller && controller->settings()->realTime && dateAndTimeCell_ &&
        dateAndTimeCell_->detailTextLabel()->text() == L("Current Time"))
        return;
    updateAfterPropertyChange();
}

void SettingsViewController::selectRow(int section, int row)
{
    // Also turns away the -1 that showEvent passes when no row has a page.
    if (row < 0 || row >= numberOfRowsInSection(section)) return;
    for (Section& s : sections_) {
        for (kit::KVTableViewCell* cell : s.cells) cell->setSelected(false);
    }
    // Marked before the row is opened, because openRow may refuse it and put the mark back on the
    // earlier row.
    sections_[section].cells[row]->setSelected(true);
    // Scrolled only as far as needed, so that a row clicked does not move under the pointer.
    table_->scrollTo(table_->model()->index(flatRow(section, row), 0), QAbstractItemView::EnsureVisible);
    openRow(section, row);
}

void SettingsViewController::openRow(int section, int row)
{
    const QString title = rowTitle(section, row);
    app::ChartViewController* controller = model_.controller();
    CSkyChart* chart = controller ? controller->pSkyChart() : nullptr;
    // A refused row returns before it is recorded, so the last selection still names the earlier
    // page, and restoreSelection goes back to it once the alert is answered.
    if (chart && title == "Location" && (chart->isInOrbitMode() || !chart->mechanics().observerIsOnEarth())) {
        kit::Utility::showAlertWithTitle_message_handler(
            {}, L("Location settings cannot be changed while not on Earth."), [this] { restoreSelection(); });
        return;
    }
    if (chart && title == "Horizon & Sky" && chart->isInOrbitMode()) {
        kit::Utility::showAlertWithTitle_message_handler(
            {}, L("Horizon settings cannot be changed while in Orbit mode."), [this] { restoreSelection(); });
        return;
    }
    // A row without its page yet opens nothing: the selection stays with the page on show.
    if (!hasPage(title)) {
        cellAt(section, row)->setSelected(false);
        if (kit::KVTableViewCell* cell = cellAt(lastSelectedSection_, lastSelectedRow_)) cell->setSelected(true);
        return;
    }
    // A factory joined from outside is preferred to the root's own. A page that sets no window
    // title gets the row's translated one.
    const PageFactory factory = pageFactory(title);
    QWidget* page = factory ? factory(model_) : nullptr;
    if (page) {
        if (page->windowTitle().isEmpty()) page->setWindowTitle(L(title.toUtf8().constData()));
        if (split_) {
            split_->detailNavigationController()->setRootViewController(page);
        } else {
            // Without a split view there is nowhere to show the page, and nothing else would own
            // it.
            delete page;
        }
    }
    if (split_) {
        // The selection is written to the chart's settings for the next opening and kept here for
        // restoreSelection. Without a split view neither is touched.
        if (controller) {
            controller->settings()->selectedSettingsSection = section;
            controller->settings()->selectedSettingsRow = row;
        }
        lastSelectedSection_ = section;
        lastSelectedRow_ = row;
    }
}

// Opens the last row again through openRow, so its page is made anew and replaces the one on show.
void SettingsViewController::restoreSelection()
{
    if (!split_) return;
    for (Section& s : sections_) {
        for (kit::KVTableViewCell* cell : s.cells) cell->setSelected(false);
    }
    if (kit::KVTableViewCell* cell = cellAt(lastSelectedSection_, lastSelectedRow_)) cell->setSelected(true);
    openRow(lastSelectedSection_, lastSelectedRow_);
}

// With a split view, being shown opens a page: the row stored in the settings, or the first row
// with a page when the stored one is out of range or has none.
void SettingsViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    if (!split_) {
        reloadTable();
        return;
    }
    int section = 0, row = 0;
    if (app::ChartViewController* controller = model_.controller()) {
        section = controller->settings()->selectedSettingsSection;
        row = controller->settings()->selectedSettingsRow;
    }
    if (section < 0 || section >= numberOfSections() || row < 0 || row >= numberOfRowsInSection(section) ||
        !hasPage(rowTitle(section, row))) {
        // The first row with a page.
        section = row = -1;
        // Setting the section ends both loops, as each tests it for being negative. When no row
        // has a page both stay -1 and selectRow does nothing.
        for (int s = 0; s < numberOfSections() && section < 0; ++s)
            for (int r = 0; r < numberOfRowsInSection(s) && section < 0; ++r)
                if (hasPage(rowTitle(s, r))) section = s, row = r;
    }
    selectRow(section, row);
}

// The numbers here and in the next four methods are section and row in Layout(), both from 0: 2, 1
// is "Notifications", the second row of "Display Options". A row inserted before one of them
// shifts its number.
void SettingsViewController::showAccountSettings() { selectRow(4, 0); }
void SettingsViewController::showOnDemandData() { selectRow(0, 0); }
void SettingsViewController::showDateAndTimeSettings() { selectRow(1, 0); }
void SettingsViewController::showNotificationsSettings() { selectRow(2, 1); }
void SettingsViewController::showSavedSettings() { selectRow(3, 0); }

void SettingsViewController::showToolbarOrder()
{
    // Opens the "Appearance & Behavior" page at once, so it is on top of the detail stack when it
    // is looked up next. If a factory made a page of another type, the cast gives null and that
    // page simply stays.
    selectRow(2, 0);
    auto* page =
        split_
            ? dynamic_cast<AppearanceSettingsViewController*>(split_->detailNavigationController()->topViewController())
            : nullptr;
    if (page && page->toolbarCell()) page->didSelect(page->toolbarCell());
}

// Saves before closing, while the controller is sure to be reached through the model. Without a
// controller nothing is saved, but the settings still close and the completion still runs.
void SettingsViewController::doneTouched_withCompletion(std::function<void()> completion)
{
    app::ChartViewController* controller = model_.controller();
    // The toolbar lays its buttons out again when it is shown next.
    if (controller) controller->saveDefaultSettings();
    dismissWithCompletion(std::move(completion));
}

void SettingsViewController::dismissWithCompletion(std::function<void()> completion)
{
    // Cleared before the window closes, so that a page reacting to the closing no longer finds
    // this root as the open one. The waiting reload is dropped for the same reason.
    if (gCurrent == this) gCurrent = nullptr;
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    // Inside the dialog the whole window is closed, which takes the split view and its pages
    // along; a root that is a window of its own closes itself. After that only the completion, an
    // argument and not a member, is used.
    if (QWidget* top = window(); top && top != this) {
        top->close();
    } else {
        close();
    }
    if (completion) completion();
}

// Only asks. The settings change in revertToDefaults, which runs when the destructive action is
// chosen; the cancel action has no handler.
void SettingsViewController::resetToFactoryDefaults()
{
    kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(
        L("Revert To Default Settings"), L("Revert chart settings to their factory defaults?"));
    kit::Utility::addCancelAlertAction_toAlert_handler(L("Cancel"), alert, nullptr);
    kit::Utility::addDestructiveAlertAction_toAlert_handler(L("Revert"), alert, [this] { revertToDefaults(); });
    kit::Utility::showAlert(alert);
}

void SettingsViewController::revertToDefaults()
{
    app::ChartViewController* controller = model_.controller();
    if (controller) {
        std::error_code ignored;
        // The saved file goes first, so that the following read cannot find the user's values in
        // it. A failure, such as the file not existing, is ignored, since there may be nothing
        // saved yet.
        std::filesystem::remove(controller->settings()->defaultsPath(), ignored);
        controller->readDefaultSettings();
        model_.requestFrame();
    }
    // Closing also saves the current settings, so it has to come after the read: in the other
    // order the old values would be written back to the file.
    doneTouched();
}

}  // namespace settings
