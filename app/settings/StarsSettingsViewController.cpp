/*
 * Describes the star settings as rows and hands them to the base page in three sections. Each row
 * below Show Stars carries a rule that needs that switch on, and the proper name and Greek symbol
 * rows need Show Names as well. The magnitude slider also depends on the view, as its top is
 * worked out from the field of view and the present limit.
 */
#include "StarsSettingsViewController.h"

#include "ChartModel.h"
#include "CSkyChart.h"
#include "SettingsPages.h"

#include <algorithm>
#include <cmath>

namespace settings {

namespace {

using Page = ChartSettingsPage;

}  // namespace

float MagnitudeSliderMaximum(float base, float cap, double fov, float current)
{
    // With a cap of 9.5, a computed limit of 11 gives 9.5; a current limit of 10.2 then raises the
    // top to 10.2, while one of 8 leaves it at 9.5. Plus infinity is taken out first because max
    // would return it and the slider would have no finite end.
    const float capped = std::min(MagLimitForFOV(base, fov, 1.0f), cap);
    if (std::isinf(current) && current > 0) return capped;
    return std::max(capped, current);
}

StarsSettingsViewController::StarsSettingsViewController(app::ChartModel& model, QWidget* parent)
    : ChartSettingsPage(model, parent)
{
    const auto stars = [](const Page& page) { return page.checked("ShowStars"); };
    const auto names = [](const Page& page) { return page.checked("ShowStars") && page.checked("ShowStarNames"); };

    Row show = SwitchRow("ShowStars", "Show Stars", &ChartDocument::showStars, Write::AtOnce);
    show.summarised = true;
    show.needsMaster = false;

    Row limit;
    limit.id = "StarMagLimit";
    limit.kind = Kind::Value;
    limit.title = "Magnitude Limit";
    limit.summarised = true;
    limit.enabledWhen = stars;
    // The row shows the limit at the present field of view, worked out from the stored base, and
    // not the base itself.
    limit.detail = [](const CSkyChart& chart) {
        return Magnitude(MagLimitForFOV(chart.document().starMagLimitBase, chart.mechanics().getDisplayFOV(), 1));
    };
    limit.slider = [](CSkyChart& chart, const Page&) {
        const float current = chart.getStarMagLimit();
        const float top =
            MagnitudeSliderMaximum(kMagSliderBase, kMagSliderCap, chart.mechanics().getDisplayFOV(), current);
        return std::optional<Slider>(Slider{0, top, current, true});
    };
    limit.changed = [](app::ChartModel& model, LiveAdjustPanel&, float value) {
        model.setStarMagLimit(value);
        return FormatText("Magnitude Limit: %2.1f", value);
    };

    Row showNames = SwitchRow("ShowStarNames", "Show Names", &ChartDocument::showStarNames, Write::AtOnce);
    showNames.enabledWhen = stars;
    Row proper = SwitchRow("ShowStarProperNames", "Proper Names", &ChartDocument::showStarProperNames);
    proper.enabledWhen = names;
    Row greek = SwitchRow("ShowStarBayerLetters", "Greek Symbols", &ChartDocument::showStarBayerLetters);
    greek.enabledWhen = names;
    Row density =
        FractionRow("StarNameDensity", "Name Density", &ChartDocument::starNameDensity, "Label Density: %.0f%%", 1);
    // Double stars are labelled by density too, so the density stays useful without names.
    density.enabledWhen = [this](const Page& page) {
        // The double star flag has no row on this page, so it is read from the live chart; without
        // a chart only the names switch counts.
        const CSkyChart* chart = liveChart();
        return page.checked("ShowStars") &&
               (page.checked("ShowStarNames") || (chart && chart->document().showDoubleStars));
    };

    Row size = FractionRow("StarScale", "Symbol Size", &ChartDocument::starScale, "Symbol Size: %.0f%%", 2);
    size.enabledWhen = stars;
    // Replaces the row's change handler so that the size goes through the model's setStarScale. A
    // value of 1.5 gives the text "Symbol Size: 150%".
    size.changed = [](app::ChartModel& model, LiveAdjustPanel&, float value) {
        model.setStarScale(value);
        return FormatText("Symbol Size: %.0f%%", value * 100.0);
    };
    Row color = FractionRow("StarColorIntensity", "Color Intensity", &ChartDocument::starColorIntensity,
                            "Color Intensity: %.0f%%", 1);
    color.enabledWhen = stars;

    build("Stars.html", "ShowStars",
          {{"Star Display", {show, limit}},
           {"Star Label Display", {showNames, proper, greek, density}},
           {"Star Symbol Options", {size, color}}});
    setWindowTitle(L("Stars"));
}

}  // namespace settings
