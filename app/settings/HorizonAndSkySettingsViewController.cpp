/*
 * Builds the horizon page, whose second section lists panorama images from two places: the
 * application's own folder and the user's Documents folder. The constructor lists the first group
 * once and records its length, then loadCustomHorizons appends the second. A file system watcher
 * calls loadCustomHorizons again when the Documents folder changes, which replaces only the
 * appended part. The vectors horizonTextures_ and usable_ and the rows of the panorama section run
 * in parallel, so one index means the same image in all three.
 */
#include "HorizonAndSkySettingsViewController.h"

#include "ChartModel.h"
#include "CSkyChart.h"
#include "CSkyObject.h"
#include "KVTableViewCell.h"
#include "SettingsPages.h"
#include "Utility.h"

#include <QFileSystemWatcher>
#include <QLabel>

#include <algorithm>
#include <filesystem>

namespace settings {

namespace {

// Index of the panorama section in sections_; it must follow the order of the sections passed to
// build() in the constructor.
constexpr int kPanoramaSection = 1;

// The PNG names of a folder in name order; none for a missing folder.
std::vector<std::string> PngNames(const std::string& folder) { return FileNamesWithExtensions(folder, {".png"}); }

}  // namespace

// On Earth, or with no home object, the result is the Horizons folder itself. Elsewhere the body's
// name is added as a subfolder, so a home planet whose name text is Mars gives Horizons/Mars.
std::string HorizonAndSkySettingsViewController::bundleHorizonFolder(CSkyChart& chart)
{
    char folder[1024];
    chart.getImageDirectory(folder, sizeof folder);
    std::string path = std::string(folder) + "/Horizons";
    if (!chart.mechanics().observerIsOnEarth() && chart.mechanics().homeObject()) {
        CSkyObject* home = chart.mechanics().homeObject();
        const int type = CSkyObject::getType(home);
        char name[128];
        path += "/";
        path += type == kTypePlanet || type == kTypeMoon ? home->getNameText() : home->getName(name, sizeof name);
    }
    return path;
}

HorizonAndSkySettingsViewController::HorizonAndSkySettingsViewController(app::ChartModel& model, QWidget* parent)
    : ChartSettingsPage(model, parent)
{
    const auto horizon = [](const ChartSettingsPage& page) { return page.checked("ShowHorizon"); };
    const auto style = [&](const char* title, int value) {
        Row row;
        row.id = "HorizonStyle" + std::to_string(value);
        row.kind = Kind::Choice;
        row.title = title;
        row.indent = 1;
        row.summarised = true;
        row.enabledWhen = horizon;
        // Captures the style number by value, because the row outlives this lambda's call. Exactly
        // the row whose number equals the document's horizonStyle is marked, so 3 marks the opaque
        // area.
        row.get = [value](const CSkyChart& chart) { return chart.document().horizonStyle == value; };
        row.set = [value](app::ChartModel& model, bool) {
            model.changeDocument([&](ChartDocument& d) { d.horizonStyle = value; });
        };
        return row;
    };
    Row show = SwitchRow("ShowHorizon", "Show Horizon & Sky", &ChartDocument::showHorizon, Write::AtOnce);
    show.summarised = true;
    Row cardinal =
        SwitchRow("ShowHorizonCardinalPoints", "Show Cardinal Pts.", &ChartDocument::showHorizonCardinalPoints);
    cardinal.enabledWhen = horizon;
    Row glow = SwitchRow("ShowHorizonGlow", "Show Horizon Glow", &ChartDocument::showHorizonGlow);
    glow.enabledWhen = horizon;

    std::vector<Row> panoramas;
    // Without a chart there is neither a folder to look in nor a way to test the images, so the
    // section starts empty. Damaged files are kept in the list here, unlike those of the user.
    if (CSkyChart* chart = liveChart()) {
        const std::string folder = bundleHorizonFolder(*chart);
        for (const std::string& name : PngNames(folder)) {
            const bool usable = chart->isValidHorizonImage((folder + "/" + name).c_str());
            horizonTextures_.push_back(name);
            usable_.push_back(usable);
            panoramas.push_back(panoramaRow(name, usable));
        }
    }
    // Has to be set before loadCustomHorizons runs, which cuts the lists back to this length.
    stdHorizonCount_ = static_cast<int>(horizonTextures_.size());
    build("Horizon & Sky.html", "ShowHorizon",
          {{"Horizon Display",
            {show, style("as Transparent with Line", 1), style("as Translucent Area", 2), style("as Opaque Area", 3),
             style("as Panoramic Image", 4), cardinal, glow,
             SwitchRow("ShowDaylight", "Show Daylight", &ChartDocument::showDaylight)}},
           {"Horizon Panorama", std::move(panoramas)}});
    setWindowTitle(L("Horizon & Sky"));
    // Needs sections_ to be filled, so it comes after build().
    loadCustomHorizons();

    watcher_ = new QFileSystemWatcher(this);
    watcher_->addPath(QString::fromStdString(kit::Utility::documentsDirectory()));
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { documentDirectoryDidChange(); });
}

ChartSettingsPage::Row HorizonAndSkySettingsViewController::panoramaRow(const std::string& entry, bool usable)
{
    Row row;
    row.id = "Panorama:" + entry;
    row.kind = Kind::Choice;
    // The file name without its extension; a damaged bundle file says it cannot be used.
    row.text = DisplayFileName(entry);
    if (!usable) row.text += QStringLiteral(" (%1)").arg(L("unusable"));
    row.indent = 1;
    row.needsMaster = false;
    row.summarised = true;
    // Compares the whole entry. A bundle file a.png and a user file of the same name stay
    // distinct, since the latter's entry begins with the Documents prefix; the row ids differ for
    // the same reason.
    row.get = [entry](const CSkyChart& chart) { return entry == chart.horizonTexture(); };
    row.set = [entry, usable](app::ChartModel& model, bool) {
        if (!usable) return;
        // Choosing an image also selects the panoramic style, number 4 in the style rows;
        // otherwise the new image would be set while another style stayed chosen.
        model.changeDocument([](ChartDocument& d) { d.horizonStyle = 4; });
        model.setHorizonPanorama(entry);
    };
    if (!usable) row.enabledWhen = [](const ChartSettingsPage&) { return false; };
    return row;
}

// An index out of range gives false. User entries give true, as unusable ones never enter the
// list.
bool HorizonAndSkySettingsViewController::panoramaUsable(int index) const
{
    return index >= 0 && index < static_cast<int>(usable_.size()) && usable_[index];
}

void HorizonAndSkySettingsViewController::loadCustomHorizons()
{
    // Drops the user's entries from the previous call, so repeated calls do not duplicate them.
    // With 3 bundle images and 2 user images the lists shrink from 5 to 3 before the folder is
    // read again.
    horizonTextures_.resize(stdHorizonCount_);
    usable_.resize(stdHorizonCount_);
    std::vector<Row>& rows = sections_[kPanoramaSection].rows;
    rows.resize(stdHorizonCount_);
    CSkyChart* chart = liveChart();
    const std::string documents = kit::Utility::documentsDirectory();
    // Each accepted file is added to all three lists, which keeps their indexes in step.
    for (const std::string& name : PngNames(documents)) {
        // A user image the chart cannot use is not offered.
        if (!chart || !chart->isValidHorizonImage((documents + "/" + name).c_str())) continue;
        const std::string entry = kDocumentsPrefix + name;
        horizonTextures_.push_back(entry);
        usable_.push_back(true);
        rows.push_back(panoramaRow(entry, true));
    }
    // Cells are made anew from sections_, so this follows the last change to the rows, and the
    // enabling rules are then applied to the new cells.
    rebuildRows();
    updateEnabledRows();
}

void HorizonAndSkySettingsViewController::documentDirectoryDidChange() { loadCustomHorizons(); }

}  // namespace settings
