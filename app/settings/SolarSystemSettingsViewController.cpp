/*
 * Builds the switch rows of the planets and minor bodies through the base page, then adds a footer
 * with a download button and the time of the last update. A download can outlast the page, so
 * viewWillAppear takes the button's state from the downloader and registers a new delegate. The
 * delegate passes the end of a download to downloadFinished, which frees the button and rereads
 * the stored time, and pageWillLeave takes the delegate away again.
 */
#include "SolarSystemSettingsViewController.h"

#include "AppTheme.h"
#include "ChartModel.h"
#include "CSkyChart.h"
#include "ElementsDownloader.h"
#include "SettingsPages.h"
#include "UserDefaults.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace settings {

namespace {

// Hands the downloader's report to the page while the page lives.
class DownloadReport : public app::ElementsDownloaderDelegate {
public:
    explicit DownloadReport(SolarSystemSettingsViewController* page) : page_(page) {}
    void downloadFinished(const app::ElementsUpdateResult* result) override
    {
        if (page_) page_->downloadFinished(result);
    }

private:
    // Turns null when the page is destroyed, because the delegate is shared and may outlive the
    // page.
    QPointer<SolarSystemSettingsViewController> page_;
};

}  // namespace

SolarSystemSettingsViewController::SolarSystemSettingsViewController(app::ChartModel& model,
                                                                     fnd::UserDefaults& defaults, QWidget* parent)
    : ChartSettingsPage(model, parent), defaults_(defaults)
{
    const auto planets = [](const ChartSettingsPage& page) { return page.checked("ShowPlanets"); };
    // Indented one step under Show Planets and usable only while that switch is on.
    const auto planetRow = [&](std::string id, const char* title, bool ChartDocument::*flag) {
        Row row = SwitchRow(std::move(id), title, flag, Write::AtOnce, 1);
        row.summarised = true;
        row.enabledWhen = planets;
        return row;
    };
    // Sets no condition on the planets switch, and takes the indent as a parameter because the
    // names row sits one step deeper than the others.
    const auto minorRow = [](std::string id, const char* title, bool ChartDocument::*flag, int indent) {
        Row row = SwitchRow(std::move(id), title, flag, Write::AtOnce, indent);
        row.summarised = true;
        return row;
    };
    Row show = SwitchRow("ShowPlanets", "Show Planets", &ChartDocument::showPlanets, Write::AtOnce);
    show.summarised = true;
    // The phase display is an amount in the chart: on is 1, off 0, and any amount but 0 shows on.
    Row phases = planetRow("ShowPlanetPhases", "with Phases", nullptr);
    // The document holds this amount as a float, so there is no bool member to point at; get and
    // set stand in for the null flag.
    phases.get = [](const CSkyChart& chart) { return chart.document().showPlanetPhases != 0.0f; };
    phases.set = [](app::ChartModel& model, bool on) {
        model.changeDocument([on](ChartDocument& d) { d.showPlanetPhases = on ? 1.0f : 0.0f; });
    };
    build("Solar System.html", "ShowPlanets",
          {{"Planet & Moon Display",
            {show, planetRow("ShowPlanetGrids", "with Grids", &ChartDocument::showPlanetGrids), phases,
             planetRow("ShowPlanetSurfaces", "with Surfaces", &ChartDocument::showPlanetSurfaces),
             planetRow("ShowPlanetNames", "with Names", &ChartDocument::showPlanetNames)}},
           {"Minor Body Display",
            {minorRow("ShowAsteroids", "Show Asteroids", &ChartDocument::showAsteroids, 0),
             minorRow("ShowComets", "Show Comets", &ChartDocument::showComets, 0),
             minorRow("ShowSatellites", "Show Satellites", &ChartDocument::showSatellites, 0),
             minorRow("ShowMinorPlanetNames", "with Names", &ChartDocument::showMinorPlanetNames, 1)}}});
    setWindowTitle(L("Solar System"));

    // The orbit-data footer.
    auto* footer = new QWidget(this);
    auto* column = new QVBoxLayout(footer);
    updateButton_ = new QPushButton(footer);
    updateButton_->setObjectName("updateOrbitDataBtn");
    connect(updateButton_, &QPushButton::clicked, this, [this] { updateOrbitData(); });
    lastUpdateLabel_ = new QLabel(footer);
    lastUpdateLabel_->setObjectName("lastUpdateLabel");
    lastUpdateLabel_->setAlignment(Qt::AlignCenter);
    const int theme = kit::AppTheme::appTheme();
    // Themes 2, 4 and 5 get light grey text and theme 3 red; any other theme keeps the label's own
    // palette.
    if (theme == 2 || theme == 4 || theme == 5 || theme == 3) {
        QPalette text = lastUpdateLabel_->palette();
        text.setColor(QPalette::WindowText, theme == 3 ? QColor(Qt::red) : QColor(Qt::lightGray));
        lastUpdateLabel_->setPalette(text);
    }
    const bool night = kit::AppTheme::isNightVision();
    // The arguments fill text, background, border and disabled text in that order. The disabled
    // colour shows for as long as an update runs.
    updateButton_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                                                "border-radius: 6px; padding: 6px; }"
                                                "QPushButton:disabled { color: %4; }")
                                     .arg(night ? "#ff0000" : kit::AppTheme::defaultTintColor().name(),
                                          night ? "#1a0000" : "#202020", night ? "#600000" : "#505050",
                                          night ? "#800000" : "#808080"));
    column->addWidget(updateButton_);
    column->addWidget(lastUpdateLabel_);
    // Must follow build(), so that the footer is appended below the rows.
    layout()->addWidget(footer);
    // Gives the button its first title; viewWillAppear corrects it when a download is already
    // running.
    setButtonUpdating(false);
    updateLastUpdateLabel();
}

SolarSystemSettingsViewController::~SolarSystemSettingsViewController() = default;

void SolarSystemSettingsViewController::setButtonUpdating(bool updating)
{
    updateButton_->setEnabled(!updating);
    updateButton_->setText(updating ? L("Updating Minor Body Orbit Data…") : L("Update Minor Body Orbit Data"));
}

void SolarSystemSettingsViewController::updateOrbitData()
{
    // Set before the download starts, so that a report arriving during the call would not be
    // overwritten by the busy state.
    setButtonUpdating(true);
    app::ElementsDownloader::doUpdateOrbitData(true);
}

void SolarSystemSettingsViewController::updateLastUpdateLabel()
{
    const double jd = defaults_.doubleForKey(app::ElementsDownloader::lastUpdateKey());
    CSkyChart* chart = liveChart();
    // A stored 0 counts as no update yet, and without a live chart there is nothing to format the
    // date with.
    if (jd == 0 || !chart) {
        lastUpdateLabel_->clear();
        return;
    }
    char when[64] = "";
    chart->mechanics().formatDateAndTime(when, sizeof when, jd);
    lastUpdateLabel_->setText(L("Last Updated: %@").replace("%@", QString::fromUtf8(when)));
}

// The result is not looked at: the label shows whatever time the store holds now, so a failed
// download that stores nothing leaves the old time standing.
void SolarSystemSettingsViewController::downloadFinished(const app::ElementsUpdateResult* /*result*/)
{
    setButtonUpdating(false);
    updateLastUpdateLabel();
}

void SolarSystemSettingsViewController::viewWillAppear()
{
    ChartSettingsPage::viewWillAppear();
    // The download may have been started on an earlier visit, so its state is asked for and not
    // assumed.
    setButtonUpdating(app::ElementsDownloader::updatingOrbitData());
    delegate_ = std::make_shared<DownloadReport>(this);
    app::ElementsDownloader::setElementsDownloaderDelegate(delegate_);
}

void SolarSystemSettingsViewController::pageWillLeave(CSkyChart&)
{
    app::ElementsDownloader::setElementsDownloaderDelegate(nullptr);
}

}  // namespace settings
