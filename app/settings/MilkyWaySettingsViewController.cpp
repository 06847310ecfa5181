/*
 * Builds the table of Milky Way options from row descriptions and leaves drawing and input to the
 * base page. Each row carries closures that read the chart's document, write it through the model,
 * and tell whether the row is enabled. The style and intensity rows all hang on the "ShowMilkyWay"
 * row, which they look up by its id.
 */
#include "MilkyWaySettingsViewController.h"

#include "ChartModel.h"
#include "CSkyChart.h"
#include "SettingsPages.h"

namespace settings {

namespace {

ChartSettingsPage::Row StyleRow(const char* title, int style)
{
    ChartSettingsPage::Row row;
    row.id = "MilkyWayStyle" + std::to_string(style);
    row.kind = ChartSettingsPage::Kind::Choice;
    row.title = title;
    row.indent = 1;
    row.summarised = true;
    // Comparing the one stored number ticks at most one of the style rows: with 2 stored, only
    // "MilkyWayStyle2" reads true.
    row.get = [style](const CSkyChart& chart) { return chart.document().milkyWayStyle == style; };
    // The bool is ignored, as choosing a style replaces the number and so unticks the former row.
    row.set = [style](app::ChartModel& model, bool) {
        model.changeDocument([&](ChartDocument& d) { d.milkyWayStyle = style; });
    };
    row.enabledWhen = [](const ChartSettingsPage& page) { return page.checked("ShowMilkyWay"); };
    return row;
}

}  // namespace

MilkyWaySettingsViewController::MilkyWaySettingsViewController(app::ChartModel& model, QWidget* parent)
    : ChartSettingsPage(model, parent)
{
    const auto master = [](const ChartSettingsPage& page) { return page.checked("ShowMilkyWay"); };
    Row show = SwitchRow("ShowMilkyWay", "Show Milky Way", &ChartDocument::showMilkyWay, Write::AtOnce);
    show.summarised = true;
    Row intensity =
        FractionRow("MilkyWayIntensity", "Intensity", &ChartDocument::milkyWayIntensity, "Intensity: %.0f%%");
    intensity.enabledWhen = master;
    Row fades = SwitchRow("MilkyWayFades", "Fade in Small Fields", &ChartDocument::milkyWayFades);
    fades.enabledWhen = master;
    build("Milky Way.html", "ShowMilkyWay",
          {{"Milky Way Display",
            {show, StyleRow("as Framed Outline", 1), StyleRow("as Filled Area", 2), StyleRow("as Realistic Image", 3)}},
           {"Milky Way Intensity", {intensity, fades}}});
    setWindowTitle(L("Milky Way"));
}

void MilkyWaySettingsViewController::switchToggled(Row& row, kit::SwitchedTableViewCell* cell)
{
    // The base handles the switch first, so that the frame is requested after its work.
    ChartSettingsPage::switchToggled(row, cell);
    // Unlike the other switches, the Milky Way's shows its effect at once.
    model().requestFrame();
}

}  // namespace settings
