/*
 * Describes the constellation page as three sections of rows and leaves the running of them to
 * ChartSettingsPage. The constructor fills in the rows, gives some of them enabling rules that
 * look up another row by its id, and passes the table to build(), which makes the cells. The one
 * signal connected here is the names switch's click, which has the enabling rules evaluated again.
 */
#include "ConstellationSettingsViewController.h"

#include "CSkyChart.h"
#include "KVSwitch.h"
#include "SettingsPages.h"
#include "SwitchedTableViewCell.h"

namespace settings {

ConstellationSettingsViewController::ConstellationSettingsViewController(app::ChartModel& model, QWidget* parent)
    : ChartSettingsPage(model, parent)
{
    // Captures nothing, so the copies kept in the rows stay valid after the constructor returns.
    // The id must match that of the show row below.
    const auto master = [](const ChartSettingsPage& page) { return page.checked("ShowConstellations"); };
    // A figure set's switch follows the chart: a tap flips the chart's field and the switch shows it.
    const auto figureSet = [&](std::string id, const char* title, bool ChartDocument::*flag) {
        Row row = SwitchRow(std::move(id), title, flag, Write::AtOnce);
        row.flips = true;
        row.summarised = true;
        row.enabledWhen = master;
        return row;
    };
    Row show =
        SwitchRow("ShowConstellations", "Show Constellations", &ChartDocument::showConstellations, Write::AtOnce);
    show.summarised = true;
    Row zodiac = SwitchRow("ZodiacConstellationsOnly", "Show Zodiac Only", &ChartDocument::zodiacConstellationsOnly);
    zodiac.enabledWhen = master;
    // A moved switch not yet written returns to the chart's value whenever the rows are shown again.
    zodiac.flips = true;
    Row intensity =
        FractionRow("ConstellationIntensity", "Intensity", &ChartDocument::constellationIntensity, "Intensity: %.0f%%");
    intensity.enabledWhen = master;
    Row names = SwitchRow("ShowConstellationNames", "Show Names", &ChartDocument::showConstellationNames);
    Row abbreviations = SwitchRow("ShowConstellationAbbreviations", "Use Abbreviations",
                                  &ChartDocument::showConstellationAbbreviations);
    // The names switch is written to the chart only on leaving, so the rule asks the page for its
    // state instead of the chart's document.
    abbreviations.enabledWhen = [](const ChartSettingsPage& page) { return page.checked("ShowConstellationNames"); };

    // The braces copy the local rows, so a change made to one of them after this statement would
    // not reach the page.
    std::vector<Section> sections = {
        {"Constellation Display",
         {show,
          figureSet("ShowConstellationsTraditional", "as Traditional Lines",
                    &ChartDocument::showConstellationsTraditional),
          figureSet("ShowConstellationsModern", "as Modern Lines", &ChartDocument::showConstellationsModern),
          figureSet("ShowConstellationsMythical", "as Mythical Figures", &ChartDocument::showConstellationsMythical),
          figureSet("ShowConstellationsBoundary", "as IAU Boundaries", &ChartDocument::showConstellationsBoundary),
          zodiac, intensity, SwitchRow("SelectConstellations", "Tap to Select", &ChartDocument::selectConstellations)}},
        {"Constellation Names", {names, abbreviations}},
        {"Asterism Display",
         {SwitchRow("ShowAsterisms", "Show Asterisms", &ChartDocument::showAsterisms),
          SwitchRow("ShowAsterismNames", "Show Names", &ChartDocument::showAsterismNames)}},
    };
    build("Constellations.html", "ShowConstellations", std::move(sections));
    setWindowTitle(L("Constellations"));
    // The cell exists only once build() has run, so the connection comes last. Without it the
    // abbreviations row would not be enabled or greyed at the moment of the click.
    if (auto* namesSwitch = switchCell("ShowConstellationNames")) {
        connect(namesSwitch->onOffSwitch(), &QAbstractButton::clicked, this, [this] { updateEnabledRows(); });
    }
}

}  // namespace settings
