/*
 * Builds two settings pages: one lists a fixed Apollo row and a row for each downloadable package,
 * the other describes the Apollo missions and opens them in the in-app browser. Each package row
 * is known by its index in rows_, which button clicks and download callbacks carry instead of
 * pointers. A click starts a download; its reports come back through the callbacks to update the
 * row, and the final one restyles it from the registry and shows an alert. Whether a package is
 * installed or downloading is asked of the registry at each styling and not stored in the row, so
 * a rebuilt page can pick up a running download.
 */
#include "OnDemandDataViewController.h"

#include "AppTheme.h"
#include "HelpNavigation.h"
#include "KVButton.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "Localized.h"
#include "NavigationController.h"
#include "Paths.h"
#include "UserDefaults.h"
#include "Utility.h"
#include "WebBrowserViewController.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace help {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// "12.5 MB of 40.0 MB" (or of an unknown size).
QString ProgressText(int64_t received, int64_t total)
{
    // Megabytes are decimal: 12,500,000 bytes give "12.5 MB", and one full default range of
    // 1,048,576 bytes gives "1.0 MB". A total of 0 or -1 counts as unknown and leaves only the
    // received amount.
    const auto mb = [](int64_t bytes) { return QString::number(double(bytes) / 1e6, 'f', 1) + " MB"; };
    return total > 0 ? app::Localized("%1 of %2").arg(mb(received), mb(total)) : mb(received);
}

}  // namespace

OnDemandDataViewController::OnDemandDataViewController(fnd::UserDefaults& defaults, QWidget* parent)
    : settings::SettingsSubviewController(parent), defaults_(defaults)
{
    setObjectName("OnDemandDataView");
    setWindowTitle(app::Localized("On-Demand Data"));
    apollo_ = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Subtitle);
    apollo_->setObjectName("apolloRow");
    apollo_->textLabel()->setText(app::Localized("Apollo Lunar Missions"));
    apollo_->detailTextLabel()->setText(app::Localized("3D Models and trajectories of Apollo Missions"));
    apollo_->setAccessoryType(kit::KVTableViewCell::kDisclosureIndicator);
    tableView()->addCell(apollo_);
    // Only table row 0 reacts to selection. Package rows act through their own button, and package
    // index n sits at table row n + 1.
    tableView()->setRowSelectedHandler([this](int row) {
        if (row == 0) showApollo();
    });
    // Runs after the Apollo cell is added, because the handler above relies on that cell being row
    // 0.
    loadOnDemandDataDictionary();
}

void OnDemandDataViewController::loadOnDemandDataDictionary()
{
    for (const DataPackage& package : OnDemandDataRegistry::packages()) {
        PackageRow row;
        row.package = package;
        row.cell = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Subtitle);
        row.cell->textLabel()->setText(Text(package.title));
        row.cell->detailTextLabel()->setText(Text(package.description));
        row.status = row.cell->detailTextLabel();
        auto* controls = new QWidget;
        auto* layout = new QHBoxLayout(controls);
        layout->setContentsMargins(0, 0, 0, 0);
        row.progress = new QProgressBar(controls);
        row.progress->setRange(0, 1000);
        row.progress->setTextVisible(false);
        row.progress->setFixedWidth(120);
        row.progress->hide();
        row.button = new kit::KVButton(app::Localized("Download"), controls);
        layout->addWidget(row.progress);
        layout->addWidget(row.button);
        row.cell->setAccessoryView(controls);
        // Taken before the push, so it equals the position the row is about to get. The click
        // handler keeps this number, as a pointer into rows_ would dangle once the vector grows.
        // Rows must therefore never be removed or reordered while the page lives.
        const int index = static_cast<int>(rows_.size());
        connect(row.button, &QAbstractButton::clicked, this, [this, index] { downloadDataForRow(index); });
        tableView()->addCell(row.cell);
        // The row has to be stored before it is styled or attached, since both steps reach it
        // through rows_[index].
        rows_.push_back(row);
        styleRow(index);
        // A download that runs on from an earlier showing of the page reports here now.
        DataPackageDownload::attach(package.key, callbacksForRow(index));
    }
}

// Sets the button and the bar from the registry's current answers, leaving the status text alone.
// The index is not range-checked here, so callers must pass a valid one.
void OnDemandDataViewController::styleRow(int index)
{
    PackageRow& row = rows_[static_cast<size_t>(index)];
    const bool installed = OnDemandDataRegistry::hasDataForKey(row.package.key);
    const bool downloading = OnDemandDataRegistry::hasActiveDownloadTaskForKey(row.package.key);
    row.button->setText(installed ? app::Localized("Installed") : app::Localized("Download"));
    row.button->setEnabled(!installed && !downloading);
    if (!downloading) row.progress->hide();
    if (!row.button->isEnabled()) {
        // Only the Disabled colour group changes, so the button has its usual text colour when
        // enabled again. Night vision uses a dark red in place of gray.
        QPalette palette = row.button->palette();
        palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                         kit::AppTheme::isNightVision() ? QColor::fromRgbF(0.5, 0, 0) : QColor(Qt::gray));
        row.button->setPalette(palette);
    }
}

// The download can outlive the page, so the callbacks hold a QPointer, which turns null when the
// page is destroyed; later reports are then dropped.
DataPackageDownload::Callbacks OnDemandDataViewController::callbacksForRow(int index)
{
    QPointer<OnDemandDataViewController> self(this);
    DataPackageDownload::Callbacks callbacks;
    callbacks.progress = [self, index](int64_t received, int64_t total) {
        if (!self) return;
        // An unknown total gives 0.01, enough to keep the bar visible with a sliver filled. With
        // 12.5 MB of 40 MB the fraction is 0.3125, which sets the bar to 312 of 1000.
        const float fraction = total > 0 ? float(double(received) / double(total)) : 0.01f;
        self->updateDownloadProgessWithStatus_andFractionCompleted_forRow(ProgressText(received, total), fraction,
                                                                          index);
    };
    callbacks.finished = [self, index](bool installed, const std::string& message) {
        if (self) self->finishDownload(index, installed, message);
    };
    return callbacks;
}

void OnDemandDataViewController::downloadDataForRow(int index)
{
    if (index < 0 || index >= static_cast<int>(rows_.size())) return;
    const DataPackage& package = rows_[static_cast<size_t>(index)].package;
    // A refused start leaves the row as it is, so a second click cannot overwrite the status of a
    // running download with the queued text.
    if (!DataPackageDownload::start(package, defaults_, callbacksForRow(index))) return;
    updateDownloadProgessWithStatus_andFractionCompleted_forRow(app::Localized("Download Queued..."), 0.01f, index);
}

void OnDemandDataViewController::updateDownloadProgessWithStatus_andFractionCompleted_forRow(const QString& status,
                                                                                             float fraction, int index)
{
    if (index < 0 || index >= static_cast<int>(rows_.size())) return;
    PackageRow& row = rows_[static_cast<size_t>(index)];
    row.status->setText(status);
    row.progress->setValue(static_cast<int>(fraction * 1000));
    row.progress->setVisible(fraction > 0 && fraction < 1);
    // Stays disabled even when the fraction reaches 1 and the bar hides; only styleRow, called
    // from finishDownload, can enable it again.
    row.button->setEnabled(false);
}

void OnDemandDataViewController::finishDownload(int index, bool installed, const std::string& message)
{
    if (index < 0 || index >= static_cast<int>(rows_.size())) return;
    PackageRow& row = rows_[static_cast<size_t>(index)];
    // Progress reports were written over the description in the same label, so it is put back
    // here.
    row.status->setText(Text(row.package.description));
    // The button follows the registry and not the installed argument, which only picks the alert
    // below.
    styleRow(index);
    if (installed)
        kit::Utility::showAlertWithTitle_message(
            app::Localized("Successfully Downloaded %1").arg(Text(row.package.title)),
            app::Localized("Data was successfully downloaded and installed, and is now ready for use."));
    else
        kit::Utility::showAlertWithTitle_message(app::Localized("Download Failed"), Text(message));
}

// Hands on the same settings store by reference, so the store must outlive both pages.
void OnDemandDataViewController::showApollo()
{
    auto* page = new ApolloMissionsViewController(defaults_);
    if (auto* stack = StackOf(this))
        stack->pushViewController(page);
    else
        ShowScreen(this, page);
}

std::string ApolloMissionsViewController::siteURL() const
{
    // A configured site wins over the bundled page, and an empty setting counts as none. The value
    // is joined as it stands and is not checked for being reachable.
    const std::optional<std::string> set = defaults_.stringForKey(kSiteHostKey);
    if (set && !set->empty()) return *set + "/index.html";
    const QString page = QString::fromStdString(fnd::Paths::bundleDirectory() + "/" + kBundledPage);
    if (!QFileInfo(page).isFile()) return {};
    return QUrl::fromLocalFile(page).toString().toStdString();
}

ApolloMissionsViewController::ApolloMissionsViewController(fnd::UserDefaults& defaults, QWidget* parent)
    : settings::SettingsSubviewController(parent), defaults_(defaults)
{
    setObjectName("ApolloMissionsView");
    setWindowTitle(app::Localized("Apollo Lunar Missions"));
    // The layout and the widgets put in it start without a parent; body->setLayout below gives
    // them one, and with it their owner.
    auto* layout = new QVBoxLayout;
    installed_ = new QLabel(app::Localized("Installed"));
    installed_->setObjectName("installedLabel");
    description_ = new QLabel(app::Localized(
        "Mission data for the Apollo 11 Moon Landing on July 20, 1969. With this data you follow the Apollo 11 crew on "
        "their historic mission and also explore the Apollo 8, 10, 12, 13, 14, 15, 16, and 17 missions."));
    description_->setObjectName("descriptionLabel");
    description_->setWordWrap(true);
    button_ = new kit::KVButton(app::Localized("View Missions"));
    button_->setObjectName("viewMissionsButton");
    connect(button_, &QAbstractButton::clicked, this, [this] { viewMissions(); });
    // Installed only when there are missions pages to show.
    const bool there = !siteURL().empty();
    if (!there) installed_->setText(app::Localized("Not Installed: the missions pages are not there."));
    // Decided once, when the page is built; a later change of the setting does not update the
    // button or the label.
    button_->setEnabled(there);
    layout->addWidget(installed_);
    layout->addWidget(description_);
    layout->addWidget(button_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // The page is this text and its button in place of the settings table.
    auto* body = new QWidget(this);
    body->setLayout(layout);
    // The base class supplies the table, which this page has no rows for; it is hidden and the
    // body takes its place in the page's layout.
    tableView()->hide();
    if (QLayout* page = this->layout()) page->addWidget(body);
}

void ApolloMissionsViewController::viewMissions()
{
    // Asked again at the click, because the setting or the bundled file may have changed since the
    // page was built.
    if (siteURL().empty()) return;
    auto* browser = new tonight::WebBrowserViewController;
    browser->setHome(siteURL());
    browser->setShowSettingsFiles(true);
    browser->setHideToolbar(true);
    browser->setInSettings(true);
    browser->setWindowTitle(app::Localized("Apollo Missions"));
    // The Done control is turned off only when this page sits on a navigation stack; otherwise the
    // browser keeps its default.
    if (StackOf(this)) browser->setWantsDone(false);
    ShowScreen(this, browser);
}

}  // namespace help
