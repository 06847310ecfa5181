/*
 * Sets up the deep-sky page as two sections of rows and adds a closing step of its own when the
 * page goes away. The constructor copies the chart's document into loaded_ before building the
 * rows, whose rules and slider callbacks then work on the live chart and the model. On leaving,
 * pageWillLeave writes the images switch once more and puts the per-kind flags from loaded_ back
 * into the document in the same change.
 */
#include "DeepSkySettingsViewController.h"

#include "ChartModel.h"
#include "CSkyChart.h"
#include "KVSwitch.h"
#include "SettingsPages.h"
#include "StarsSettingsViewController.h"
#include "SwitchedTableViewCell.h"

#include <cmath>

namespace settings {

DeepSkySettingsViewController::DeepSkySettingsViewController(app::ChartModel& model, QWidget* parent)
    : ChartSettingsPage(model, parent)
{
    // Taken once, at construction, and not renewed when the page is shown again. With no chart
    // attached, loaded_ keeps the default values of ChartDocument.
    if (CSkyChart* chart = liveChart()) loaded_ = chart->document();
    const auto objects = [](const ChartSettingsPage& page) { return page.checked("ShowDeepSkyObjects"); };
    // Proper names and name density need both switches: with the objects off they are greyed even
    // if the names switch is on.
    const auto names = [](const ChartSettingsPage& page) {
        return page.checked("ShowDeepSkyObjects") && page.checked("ShowDeepSkyNames");
    };

    Row show = SwitchRow("ShowDeepSkyObjects", "Show Objects", &ChartDocument::showDeepSkyObjects, Write::AtOnce);
    show.summarised = true;
    // Images can be shown without the objects; the switch acts at once and is written again on leaving.
    Row images = SwitchRow("ShowDeepSkyImages", "Show Images", &ChartDocument::showDeepSkyImages, Write::AtOnce);
    images.summarised = true;

    Row limit;
    limit.id = "DeepSkyMagLimit";
    limit.kind = Kind::Value;
    limit.title = "Magnitude Limit";
    limit.summarised = true;
    limit.enabledWhen = objects;
    limit.detail = [](const CSkyChart& chart) {
        return Magnitude(MagLimitForFOV(chart.document().deepSkyMagLimitBase, chart.mechanics().getDisplayFOV(), 1));
    };
    // An infinite limit has no place on a slider, so it is shown at the top end. If top comes out
    // as 14, a limit of 9.5 opens the slider at 9.5 and an unlimited one opens it at 14. The last
    // value sets holdZoom.
    limit.slider = [](CSkyChart& chart, const ChartSettingsPage&) {
        const float current = chart.getDeepSkyMagLimit();
        const float top =
            MagnitudeSliderMaximum(kMagSliderBase, kMagSliderCap, chart.mechanics().getDisplayFOV(), current);
        return std::optional<Slider>(Slider{0, top, std::isinf(current) ? top : current, true});
    };
    // The top of the slider means no limit.
    limit.changed = [](app::ChartModel& model, LiveAdjustPanel& panel, float value) {
        // Tested before the value is used, so the top position stores INFINITY and not the number
        // at that end. The slider callback turns INFINITY back into the top position, so an
        // unlimited setting survives reopening the panel.
        if (panel.atMaximum()) {
            model.setDeepSkyMagLimit(INFINITY);
            return L("Magnitude Limit: Unlimited");
        }
        model.setDeepSkyMagLimit(value);
        return FormatText("Magnitude Limit: %2.1f", value);
    };
    Row intensity =
        FractionRow("DeepSkyIntensity", "Intensity", &ChartDocument::deepSkyIntensity, "Intensity: %.0f%%", 1, true);
    intensity.enabledWhen = objects;

    Row showNames = SwitchRow("ShowDeepSkyNames", "Show Names", &ChartDocument::showDeepSkyNames);
    showNames.enabledWhen = objects;
    // Its handler only enables rows; the chart takes the switch when the page goes away.
    showNames.write = Write::OnLeave;
    Row proper = SwitchRow("ShowDeepSkyProperNames", "Proper Names", &ChartDocument::showDeepSkyProperNames);
    proper.enabledWhen = names;
    Row density =
        FractionRow("DeepSkyNameDensity", "Name Density", &ChartDocument::deepSkyNameDensity, "Name Density: %.0f%%");
    density.enabledWhen = names;

    build("Deep Sky.html", "ShowDeepSkyObjects",
          {{"Deep Sky Display", {show, images, limit, intensity}},
           {"Object Name Display", {showNames, proper, density}}});
    setWindowTitle(L("Deep Sky"));
    // "Show Names" only changes which rows are enabled while the page is open.
    if (auto* names = switchCell("ShowDeepSkyNames")) {
        connect(names->onOffSwitch(), &QAbstractButton::clicked, this, [this] { updateEnabledRows(); });
    }
}

// Called after the switches written on leaving have reached the chart and before the frame is
// requested, so the values set here are the ones that frame draws.
void DeepSkySettingsViewController::pageWillLeave(CSkyChart& chart)
{
    // The switch's position decides; the chart's own flag is used only when the page has no such
    // cell, which leaves it unchanged.
    auto* images = switchCell("ShowDeepSkyImages");
    const bool showImages = images ? images->checked() : chart.document().showDeepSkyImages;
    model().changeDocument([this, showImages](ChartDocument& doc) {
        doc.showDeepSkyImages = showImages;
        doc.showOpenClusters = loaded_.showOpenClusters;
        doc.showGlobularClusters = loaded_.showGlobularClusters;
        doc.showBrightNebulae = loaded_.showBrightNebulae;
        doc.showDarkNebulae = loaded_.showDarkNebulae;
        doc.showPlanetaryNebulae = loaded_.showPlanetaryNebulae;
        doc.showGalaxyClusters = loaded_.showGalaxyClusters;
        doc.showDeepSkyAtWideFOV = loaded_.showDeepSkyAtWideFOV;
        // The document keeps the three galaxy kinds as one key: on when any of them was on.
        const bool galaxies = loaded_.showSpiralGalaxies || loaded_.showEllipticalGalaxies || loaded_.showOtherGalaxies;
        // With only showSpiralGalaxies set in loaded_, galaxies is true and all three flags become
        // true; with none set, all three become false.
        doc.showSpiralGalaxies = doc.showEllipticalGalaxies = doc.showOtherGalaxies = galaxies;
    });
}

}  // namespace settings
